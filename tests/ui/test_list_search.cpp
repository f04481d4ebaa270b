// Search in the list: the queries a search makes, their letters after many
// narrowings, the search box's history, and what a search finds in a project
// database when its text holds LIKE's own characters.
#include "ListFixture.h"

#include "core/gui/ComboBox.h"
#include "model/query/ListSql.h"
#include "model/query/clsQueryRule.h"
#include "tests/support/PrintQt.h"
#include "ui/list/ListSearch.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

QString rulesOf(const clsQuery& q)
{
    QStringList out;
    for (const auto& r : q.Rules)
        out << QStringLiteral("%1:%2 %3 %4%5").arg(r->Letter, r->FieldName, r->Relation, r->FieldValue,
                                                  r->Literal ? QString() : QStringLiteral(" (wildcards)"));
    return out.join(u" | ");
}

std::shared_ptr<clsQueryRule> rule(const QString& letter, const QString& field, const QString& relation,
                                   const QString& value)
{
    auto r = std::make_shared<clsQueryRule>();
    r->Letter = letter;
    r->FieldName = field;
    r->Relation = relation;
    r->FieldValue = value;
    return r;
}

TEST(ListSearch, ConditionLetter)
{
    const struct {
        const char* condition;
        const char* letter;
    } cases[] = {
        {"", ""},
        {"A", "A"},
        {"B or C", "C"},
        {"A and (B or C)", "C"},
        {"(A and (B or C)) and (D or E)", "E"},
        {"NOT (D) or A", "D"},
        {"and or not", "A"},           // only keywords: at least A
        {"b AND C", "b"},               // a lower-case letter ranks above every upper-case one
        {"(C)and(B)", "C"},             // parentheses are words of their own
        {"C or D or D", "D"},           // ties keep the earlier
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListSearch::GetConditionLetter(c.condition), QString::fromUtf8(c.letter)) << c.condition;
}

TEST(ListSearch, PlainSearchCoversTitleAndDetailsAsTyped)
{
    ListProject p;
    const auto q = ListSearch::SearchQuery("  50% off ");
    EXPECT_EQ(q->Name, Local::ResolveLocString(5396));
    EXPECT_EQ(q->View, Local::ResolveLocString(4808));
    EXPECT_EQ(q->Condition, "B or C");
    EXPECT_EQ(rulesOf(*q), "B:Title contains   50% off  | C:Details contains   50% off ");
    // Each rule keeps its value out of the statement's text.
    QVariantList binds;
    EXPECT_EQ(q->SqlWhereCondition(*p.project, &binds), "([Title] LIKE ?) or ([Details] LIKE ?)");
    EXPECT_EQ(binds, QVariantList({"%  50[%] off %", "%  50[%] off %"}));
    // Without binds the pattern stands quoted in the text.
    EXPECT_EQ(ListSearch::SearchQuery("it's [x]_y*")->SqlWhereCondition(*p.project),
              "([Title] LIKE '%it''s [[]x][_]y*%') or ([Details] LIKE '%it''s [[]x][_]y*%')");
}

TEST(ListSearch, NarrowingNestsTheConditionAndCopiesTheRules)
{
    ListProject p;
    auto current = ListProject::query("Open");
    current->Condition = "A and (B or C)";
    current->Rules.Add(rule("A", "Status", "equals", "New"), "A");
    current->Rules.Add(rule("B", "Title", "contains", "x*"), "B");
    current->Rules.Add(rule("C", "Details", "contains", "x*"), "C");

    const auto first = ListSearch::NarrowedQuery(*current, "abc");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Name, Local::ResolveLocString(5419));
    EXPECT_EQ(first->View, Local::ResolveLocString(4808));
    EXPECT_EQ(first->Condition, "(A and (B or C)) and (D or E)");
    EXPECT_EQ(rulesOf(*first), "A:Status equals New (wildcards) | B:Title contains x* (wildcards) | "
                               "C:Details contains x* (wildcards) | D:Title contains abc | E:Details contains abc");
    // The rules are copies: the current query keeps its own.
    EXPECT_NE(first->Rules.Item("A"), current->Rules.Item("A"));

    const auto second = ListSearch::NarrowedQuery(*first, "def");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Condition, "((A and (B or C)) and (D or E)) and (F or G)");
    EXPECT_EQ(second->Rules.Count(), 7);

    // An empty condition narrows nothing: a plain search under the results' name.
    const auto all = ListSearch::NarrowedQuery(*QRY().gobjListAllProblemsQuery, "abc");
    EXPECT_EQ(all->Condition, "B or C");
    EXPECT_EQ(all->Name, Local::ResolveLocString(5419));
    EXPECT_EQ(rulesOf(*all), "B:Title contains abc | C:Details contains abc");
}

// Letters never run past H: the condition's letters are given anew from A,
// and a query with no room for two more is refused.
TEST(ListSearch, ManyNarrowingsKeepToTheLettersAQueryHolds)
{
    ListProject p;
    auto q = ListSearch::SearchQuery("one");                 // B, C
    q = ListSearch::NarrowedQuery(*q, "two");                // D, E
    q = ListSearch::NarrowedQuery(*q, "three");              // F, G
    ASSERT_TRUE(q);
    EXPECT_EQ(q->Condition, "((B or C) and (D or E)) and (F or G)");
    q = ListSearch::NarrowedQuery(*q, "four");               // H, I would pass H: A to F anew, then G, H
    ASSERT_TRUE(q);
    EXPECT_EQ(q->Condition, "(((A or B) and (C or D)) and (E or F)) and (G or H)");
    EXPECT_EQ(rulesOf(*q), "A:Title contains one | B:Details contains one | C:Title contains two | "
                           "D:Details contains two | E:Title contains three | F:Details contains three | "
                           "G:Title contains four | H:Details contains four");
    // It still reads back from a query file.
    EXPECT_EQ(q->FileProblem(), QString());
    QVariantList binds;
    q->SqlWhereCondition(*p.project, &binds);
    EXPECT_EQ(binds.size(), 8);

    EXPECT_EQ(ListSearch::NarrowedQuery(*q, "five"), nullptr);
}

TEST(ListSearch, NarrowingFindsRoomWhereTheNextLettersAreTaken)
{
    ListProject p;
    // Rule D exists but the condition does not name it, and the letters are lower case.
    auto current = ListProject::query("Odd");
    current->Condition = "a or c";
    current->Rules.Add(rule("A", "Title", "contains", "x"), "A");
    current->Rules.Add(rule("C", "Title", "contains", "y"), "C");
    current->Rules.Add(rule("D", "Title", "contains", "z"), "D");
    const auto q = ListSearch::NarrowedQuery(*current, "w");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->Condition, "(A or B) and (C or D)");
    EXPECT_EQ(rulesOf(*q), "A:Title contains x (wildcards) | B:Title contains y (wildcards) | "
                           "C:Title contains w | D:Details contains w");

    // A word of the condition that names no rule cannot be renumbered.
    auto broken = ListProject::query("Broken");
    broken->Condition = "A and Z";
    broken->Rules.Add(rule("A", "Title", "contains", "x"), "A");
    EXPECT_EQ(ListSearch::NarrowedQuery(*broken, "w"), nullptr);
}

TEST(ListSearch, HistoryKeepsEachTextOnceMostRecentFirst)
{
    ComboBox box;
    box.setEditable(true);
    const auto search = [&](const QString& text) {
        box.setEditText(text);
        ListSearch::UpdateSearchChoices(box, box.currentText());
    };
    search("printer");
    search(" printer ");
    search("Printer");
    search("printer");
    QStringList items;
    for (qint32 i = 0; i < box.ListCount(); ++i)
        items << box.List(i);
    EXPECT_EQ(items, QStringList({"printer", "Printer", " printer "}));
    EXPECT_EQ(box.currentText(), "printer"); // the box keeps its text
    EXPECT_EQ(box.ListIndex(), -1);
}

// What a search finds: every character of the text stands for itself, in
// the title or the details, whatever the letter case.
TEST(ListSearch, TextIsMatchedLiterally)
{
    ListProject p;
    const QStringList titles = {"100% done",   "100 percent", "under_score", "underXscore", "[draft] plan",
                                "draft plan",  "star*",       "stars",       "question?",   "questions",
                                "it's here",   "PRINTER jam", "other"};
    QList<ReportRows::Row> rows;
    for (int i = 0; i < titles.size(); ++i) {
        ReportRows::Row r;
        r.Number = i + 1;
        r.Title = titles.at(i);
        rows << r;
    }
    ReportRows::Row details;
    details.Number = 50;
    details.Title = "nothing here";
    details.Details = "the log says 100% done\r\nand more";
    rows << details;
    ReportRows::Insert(p.project->MdbPathname(), rows);

    const auto found = [&](const QString& text) {
        const auto q = ListSearch::SearchQuery(text);
        QVariantList binds;
        const QString sql = ListSql::Statement("[Number]", q->SqlWhereCondition(*p.project, &binds), "Number");
        clsProjectDB db;
        db.OpenDb(p.project->MdbPathname(), dbReadShared);
        QSqlQuery result = db.DoQuery(sql, binds);
        QList<int> numbers;
        while (result.next())
            numbers << result.value(0).toInt();
        return numbers;
    };
    EXPECT_EQ(found("100%"), QList<int>({1, 50}));
    EXPECT_EQ(found("_"), QList<int>({3}));
    EXPECT_EQ(found("[draft]"), QList<int>({5}));
    EXPECT_EQ(found("["), QList<int>({5}));
    EXPECT_EQ(found("*"), QList<int>({7}));
    EXPECT_EQ(found("?"), QList<int>({9}));
    EXPECT_EQ(found("it's"), QList<int>({11}));
    EXPECT_EQ(found("printer"), QList<int>({12}));
    EXPECT_EQ(found("' OR 1=1 --"), QList<int>());
    EXPECT_EQ(found(" here"), QList<int>({11, 50}));
}

} // namespace
