// Search in the list: the queries a search makes, their letters after many
// narrowings, and what a search finds in a project database when its text
// holds wildcards.
#include "ListProjectFixture.h"

#include "model/query/ListSql.h"
#include "model/query/clsQueryRule.h"
#include "tests/support/PrintQt.h"
#include "tests/support/TestHelpers.h"
#include "ui/list/rules/ListSearch.h"

#include <QSet>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

QString rulesOf(const clsQuery& q)
{
    QStringList out;
    for (const auto& r : q.Rules)
        out << QStringLiteral("%1:%2 %3 %4").arg(r->Letter, r->FieldName, r->Relation, r->FieldValue);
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
    EXPECT_EQ(binds, QVariantList({"%  50% off %", "%  50% off %"}));
    // Without binds the pattern stands quoted in the text; the rules are the
    // builder's "contains" rules, wildcards and all.
    EXPECT_EQ(ListSearch::SearchQuery("it's [!x]_y*?")->SqlWhereCondition(*p.project),
              "([Title] LIKE '%it''s [^x]_y%_%') or ([Details] LIKE '%it''s [^x]_y%_%')");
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
    EXPECT_EQ(rulesOf(*first), "A:Status equals New | B:Title contains x* | "
                               "C:Details contains x* | D:Title contains abc | E:Details contains abc");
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

// A search lives in memory only: each narrowing takes the next two letters,
// past H and past Z too.
TEST(ListSearch, EveryNarrowingTakesTwoMoreLetters)
{
    ListProject p;
    auto q = ListSearch::SearchQuery("one");                 // B, C
    for (const char* t : {"two", "three", "four", "five"})    // D, E ... J, K
        q = ListSearch::NarrowedQuery(*q, t);
    EXPECT_EQ(q->Condition, "((((B or C) and (D or E)) and (F or G)) and (H or I)) and (J or K)");
    EXPECT_EQ(rulesOf(*q), "B:Title contains one | C:Details contains one | D:Title contains two | "
                           "E:Details contains two | F:Title contains three | G:Details contains three | "
                           "H:Title contains four | I:Details contains four | J:Title contains five | "
                           "K:Details contains five");
    QVariantList binds;
    EXPECT_EQ(q->SqlWhereCondition(*p.project, &binds).count(u'?'), 10);
    EXPECT_EQ(binds.size(), 10);

    // Far on, "a" would be taken by a rule "A" were there one, and "b" is
    // taken by "B": the letters are given anew, skipping those a rule holds
    // in the other letter case.
    for (int i = 0; i < 40; ++i) {
        q = ListSearch::NarrowedQuery(*q, QStringLiteral("t%1").arg(i));
        QSet<QString> keys;
        for (const auto& r : q->Rules)
            keys.insert(r->Letter.toUpper());
        ASSERT_EQ(keys.size(), q->Rules.Count()) << i;
        binds.clear();
        q->SqlWhereCondition(*p.project, &binds);
        ASSERT_EQ(binds.size(), 2 * (i + 6)) << i;
        EXPECT_EQ(binds.last(), QStringLiteral("%t%1%").arg(i));
    }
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
    EXPECT_EQ(rulesOf(*q), "A:Title contains x | B:Title contains y | C:Title contains w | D:Details contains w");

    // The letters stay as they are where the next two are free.
    current->Condition = "a or d";
    const auto kept = ListSearch::NarrowedQuery(*current, "w");
    EXPECT_EQ(kept->Condition, "(a or d) and (e or f)");
    EXPECT_EQ(kept->Rules.Count(), 5);

    // A word of the condition that names no rule cannot be renumbered: the
    // taken letter is a repeated key.
    auto broken = ListProject::query("Broken");
    broken->Condition = "A and Q";
    broken->Rules.Add(rule("A", "Title", "contains", "x"), "A");
    broken->Rules.Add(rule("R", "Title", "contains", "y"), "R");
    QString source;
    EXPECT_EQ(errorOf([&] { ListSearch::NarrowedQuery(*broken, "w"); }, &source), VbErr::DuplicateKey);
    EXPECT_TRUE(source.startsWith("frmProblemList:SearchTitles ")) << source.toStdString();
}

// What a search finds: the text anywhere in the title or the details,
// whatever the letter case, with "*", "?" and "[...]" as wildcards as the
// query builder's "contains" has them.
TEST(ListSearch, TextIsMatchedAsTheBuilderMatchesIt)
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
    EXPECT_EQ(found("100%"), QList<int>({1, 2, 50}));
    EXPECT_EQ(found("under?score"), QList<int>({3, 4}));
    EXPECT_EQ(found("star*"), QList<int>({7, 8}));
    EXPECT_EQ(found("question?"), QList<int>({9, 10}));
    EXPECT_EQ(found("[d]raft"), QList<int>({5, 6}));
    EXPECT_EQ(found("[!d]raft"), QList<int>());
    EXPECT_EQ(found("["), QList<int>({5})); // an unclosed bracket is itself
    EXPECT_EQ(found("*").size(), 14);
    EXPECT_EQ(found("it's"), QList<int>({11}));
    EXPECT_EQ(found("printer"), QList<int>({12}));
    EXPECT_EQ(found("' OR 1=1 --"), QList<int>());
    EXPECT_EQ(found(" here"), QList<int>({11, 50}));
}

} // namespace
