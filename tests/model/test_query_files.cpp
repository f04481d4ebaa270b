/*
 * Covers saved queries from file to menu: the text format and its reader, the naming of files, the
 * list of saved queries, validation against a project, and the window menus built from the list.
 * SaveQueryFile writes a query and sets its Pathname, and ReadQueryFile builds a new query from
 * such a file or reports why it cannot. AddToQueryList and ReplaceQuery build on these, keeping
 * list, files, start-up query and menus in step. The list and the start-up name are global, so the
 * order in which a test sets them matters. Expected messages are read from prompt.asked, which
 * loops clear before each case that counts them.
 */
#include "SavedQueryFixtures.h"

#include <QFileInfo>

#include <functional>

using namespace fixtures;

namespace {

class QueryFiles : public SavedQueryTest {
protected:
    // A sample query whose first rule value has brackets of its own, the case in which the
    // bracketed file format must not be confused by nesting.
    std::shared_ptr<clsQuery> mine()
    {
        auto q = query("Mine", "Short list");
        q->Condition = "A AND B";
        addRule(*q, "A", "Status Abbreviation", "like", "[NAI]");
        addRule(*q, "B", "Assigned To", "equals", "pat");
        return q;
    }

    // The names in list order, which is also the order of the menu slots.
    QStringList names() const
    {
        QStringList out;
        for (const auto& q : QRY().gcolSavedQueries)
            out << q->Name;
        return out;
    }
};

TEST(BracketFields, TopLevelGroups)
{
    // Groups are counted from 1 at the outermost level, and inner brackets stay part of the
    // content, so "[[NAI]]" yields "[NAI]". Text between groups is skipped, and an empty group
    // still takes a number. In "[a]b]" the group closes at the first bracket that balances it,
    // leaving "a"; in "[a[b]" the outer bracket is never closed, so there is no third group. A
    // number past the last group gives an empty string.
    struct Case { const char* text; int n; const char* want; } cases[] = {
        {"[Status Abbreviation] [like] [[NAI]]", 1, "Status Abbreviation"},
        {"[Status Abbreviation] [like] [[NAI]]", 2, "like"},
        {"[Status Abbreviation] [like] [[NAI]]", 3, "[NAI]"},
        {"[Status Abbreviation] [like] [[NAI]]", 4, ""},
        {"[Title] [contains] [a]b]", 3, "a"},
        {"[Title] [contains] [a[b]", 3, ""},
        {"x[a]y [b]", 2, "b"},
        {"[] [x]", 1, ""},
        {"[] [x]", 2, "x"},
        {"no groups", 1, ""},
        {"[a [b] c]", 1, "a [b] c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Query::BracketField(QString::fromLatin1(c.text), c.n), QString::fromLatin1(c.want))
            << c.text << " " << c.n;
}

TEST_F(QueryFiles, WrittenAsTheFileFormatSaysAndReadBack)
{
    auto q = mine();
    // Saving also sets the Pathname, from which the query is read back below.
    ASSERT_TRUE(Query::SaveQueryFile(*q));
    EXPECT_EQ(q->Pathname, file("Queries/Mine.qxq"));
    EXPECT_EQ(readFile("Queries/Mine.qxq"), "name=Mine\r\nview=Short list\r\ncondition=A AND B\r\n"
                                            "A=[Status Abbreviation] [like] [[NAI]]\r\nB=[Assigned To] [equals] [pat]\r\n");
    auto back = Query::ReadQueryFile(q->Pathname);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Name, "Mine");
    EXPECT_EQ(back->View, "Short list");
    EXPECT_EQ(back->Condition, "A AND B");
    EXPECT_EQ(back->Pathname, q->Pathname);
    ASSERT_EQ(back->Rules.Count(), 2);
    EXPECT_EQ(back->Rules.Item("A")->FieldValue, "[NAI]");
    // Rules are found by letter whatever its case, while the rule itself keeps the capital letter.
    EXPECT_EQ(back->Rules.Item("b")->FieldName, "Assigned To");
    EXPECT_EQ(back->Rules.Item("B")->Letter, "B");
}

TEST_F(QueryFiles, ReaderKeepsOnlyRecognisedLines)
{
    writeFile("q.qxq", "name=First\r\nname=Second\r\na=[Title] [equals] [x]\r\nI=[Title] [equals] [y]\r\n"
                       "junk\r\n C =[Title] [contains] [z=1]\r\nView=ignored\r\n");
    auto q = Query::ReadQueryFile(file("q.qxq"));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->Name, "Second");
    EXPECT_EQ(q->View, "");
    ASSERT_EQ(q->Rules.Count(), 1);
    EXPECT_EQ(q->Rules.Item("C")->FieldValue, "z=1");

    // A hand-made value with a lone bracket reads back cut short, as it always did.
    writeFile("cut.qxq", "B=[Title] [contains] [a]b]\r\n");
    EXPECT_EQ(Query::ReadQueryFile(file("cut.qxq"))->Rules.Item("B")->FieldValue, "a");
    EXPECT_TRUE(prompt.asked.isEmpty());
}

TEST_F(QueryFiles, UnreadableFilesAreReportedAndSkipped)
{
    // An empty file fails on reading past its end, and a repeated rule letter fails as a duplicate
    // key. Both give a null query and a single message carrying the error number and the name of
    // the reading method.
    struct Case { const char* name; QByteArray content; qint32 error; } cases[] = {
        {"empty.qxq", "", VbErr::InputPastEndOfFile},
        {"twice.qxq", "B=[Title] [equals] [x]\r\nB=[Title] [equals] [y]\r\n", VbErr::DuplicateKey},
    };
    for (const auto& c : cases) {
        writeFile(c.name, c.content);
        prompt.asked.clear();
        EXPECT_EQ(Query::ReadQueryFile(file(c.name)), nullptr);
        ASSERT_EQ(prompt.asked.size(), 1);
        EXPECT_EQ(prompt.asked[0].title, Local::ResolveLocString(7306));
        EXPECT_EQ(prompt.asked[0].icon, Vb::vbExclamation);
        EXPECT_TRUE(prompt.asked[0].text.contains(QString(" %1: ").arg(c.error))) << prompt.asked[0].text;
        EXPECT_TRUE(prompt.asked[0].text.contains("clsQuery:ReadFromFile ")) << prompt.asked[0].text;
    }
    EXPECT_EQ(Query::ReadQueryFile(file("missing.qxq")), nullptr);
}

TEST_F(QueryFiles, ValuesThatWouldNotReadBackAreRefused)
{
    // A value can be stored when its brackets balance. "a]b" would be written as "[a]b]" and read
    // back as "a", so the save is refused instead of losing text.
    struct Case { const char* value; bool stored; } cases[] = {
        {"[NAI]", true}, {"[!x]", true}, {"a]b", false}, {"a[b", false}, {"]", false}, {"plain", true},
    };
    for (const auto& c : cases) {
        auto q = query("V");
        addRule(*q, "B", "Title", "contains", c.value);
        prompt.asked.clear();
        // The file from an earlier accepted case is removed first; otherwise its presence would be
        // mistaken for a save of this value.
        QFile::remove(file("Queries/V.qxq"));
        EXPECT_EQ(Query::SaveQueryFile(*q), c.stored) << c.value;
        EXPECT_EQ(QFile::exists(file("Queries/V.qxq")), c.stored) << c.value;
        if (c.stored) {
            EXPECT_EQ(Query::ReadQueryFile(q->Pathname)->Rules.Item("B")->FieldValue, c.value);
        } else {
            ASSERT_EQ(prompt.asked.size(), 1);
            EXPECT_EQ(prompt.asked[0].title, Local::ResolveLocString(7304));
            EXPECT_TRUE(prompt.asked[0].text.contains(c.value)) << prompt.asked[0].text;
        }
    }
    // A line break in the name would split the name line in two, so FileProblem reports it before
    // anything is written.
    auto broken = query("Two\r\nlines");
    EXPECT_FALSE(broken->FileProblem().isEmpty());
    auto lettered = query("L");
    addRule(*lettered, "I", "Title", "equals", "x");
    EXPECT_FALSE(lettered->FileProblem().isEmpty());
}

TEST_F(QueryFiles, NamesStayInsideTheQueriesFolder)
{
    // Names holding path separators, a drive-like colon or a line break. Whether or not the save
    // succeeds, the Pathname must lie directly in the Queries folder.
    for (const char* name : {"../../../etc/evil", "..\\up", "a:b", "new\nline"}) {
        auto q = query(name);
        Query::SaveQueryFile(*q);
        EXPECT_TRUE(q->Pathname.startsWith(file("Queries/"))) << q->Pathname;
        EXPECT_FALSE(q->Pathname.mid(file("Queries/").size()).contains(u'/')) << q->Pathname;
    }
    // Nothing but the Queries folder may have appeared in the temporary directory.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"Queries"}));
}

TEST_F(QueryFiles, BuiltInsAndTheStartUpQuery)
{
    QRY().gcolSavedQueries.Add(query("Other"), "Other");
    QRY().gcolSavedQueries.Add(query("Mine"), "Mine");
    // No start-up name is set yet, so the start-up query falls back to the built-in that lists all
    // problems, even though two saved queries exist.
    Query::InitQuerySettings();
    EXPECT_EQ(QRY().gobjStartupQuery, QRY().gobjListAllProblemsQuery);
    const auto& all = *QRY().gobjListAllProblemsQuery;
    EXPECT_EQ(all.Name, "List All Problems");
    EXPECT_EQ(all.Condition, "");
    EXPECT_EQ(all.Rules.Count(), 0);
    EXPECT_EQ(all.View, Local::ResolveLocString(4808));
    const auto& waiting = *QRY().gobjWaitingForMeQuery;
    EXPECT_EQ(waiting.Name, "Problems waiting for my attention");
    EXPECT_EQ(waiting.SqlWhereCondition(project), "([Assigned To] = 'pat')");

    // The user name was put into the rule when the settings were initialised, so a later change
    // does not reach the existing query object.
    Settings().gstrUserName = "lee"; // the built-in keeps the start-up user
    EXPECT_EQ(waiting.SqlWhereCondition(project), "([Assigned To] = 'pat')");

    // "mine" differs from the saved "Mine" in case, so the built-in is used. The configured name
    // is left as it stands and not overwritten by the fallback.
    QRY().gstrStartupQueryName = "mine";
    Query::InitQuerySettings();
    EXPECT_EQ(QRY().gobjStartupQuery->Name, "List All Problems"); // exact names only
    EXPECT_EQ(QRY().gstrStartupQueryName, "mine");
    QRY().gstrStartupQueryName = "Mine";
    Query::InitQuerySettings();
    EXPECT_EQ(QRY().gobjStartupQuery, QRY().gcolSavedQueries.Item("Mine"));
}

TEST_F(QueryFiles, AddToQueryListPutsTheStartUpQueryFirst)
{
    FakeListWindow w;
    FORMS().gcolForms.Add(&w, "w");
    Query::AddToQueryList(query("One"));
    Query::AddToQueryList(query("Two"));
    // The start-up name is set before that query is added, because the adding call compares the
    // names and puts a match at the head of the list.
    QRY().gstrStartupQueryName = "Three";
    Query::AddToQueryList(query("Three"));
    EXPECT_EQ(names(), QStringList({"Three", "One", "Two"}));
    EXPECT_TRUE(QFile::exists(file("Queries/Two.qxq")));
    // The menu is up to date without a call to SetQueryMenu, so adding a query refreshes the open
    // windows itself.
    EXPECT_EQ(w.visibleSlots(w.querySaved), QStringList({"1:Three", "2:One", "3:Two"}));
}

TEST_F(QueryFiles, ReplaceQueryKeepsThePlaceAndMovesTheStartUpName)
{
    for (const char* n : {"Q1", "Q2", "Q3", "Q4", "Q5"})
        Query::AddToQueryList(query(n));
    QRY().gstrStartupQueryName = "Q1";

    // A query in the middle of the list shows that the replacement takes over the old place
    // instead of going to the end. The file under the old name is removed and one under the new
    // name written.
    Query::ReplaceQuery("Q3", query("New3"));
    EXPECT_EQ(names(), QStringList({"Q1", "Q2", "New3", "Q4", "Q5"}));
    EXPECT_FALSE(QFile::exists(file("Queries/Q3.qxq")));
    EXPECT_TRUE(QFile::exists(file("Queries/New3.qxq")));

    // Renaming the start-up query must carry the configured start-up name along, or the next start
    // would not find it and would fall back to the built-in.
    Query::ReplaceQuery("Q1", query("New1"));
    EXPECT_EQ(names(), QStringList({"New1", "Q2", "New3", "Q4", "Q5"}));
    EXPECT_EQ(QRY().gstrStartupQueryName, "New1");
    EXPECT_EQ(QRY().gobjStartupQuery->Name, "New1");

    Query::ReplaceQuery("Q5", query("Q5")); // same name: the file is rewritten, not lost
    EXPECT_TRUE(QFile::exists(file("Queries/Q5.qxq")));
    // Replacing a name that is not in the list is an error, not a way to add a query.
    EXPECT_THROW(Query::ReplaceQuery("Nope", query("X")), VanError);
}

TEST_F(QueryFiles, AFailedReplaceKeepsTheOldFile)
{
    auto old = query("Keep");
    addRule(*old, "B", "Title", "equals", "x");
    old->Condition = "B";
    Query::AddToQueryList(old);
    Query::AddToQueryList(query("After"));
    QRY().gstrStartupQueryName = "Keep";
    const QString before = readFile("Queries/Keep.qxq");

    // One case writes to the same file name, the other would create a new file. In both, the
    // failure must leave the list, the old file and the start-up name untouched.
    for (const char* newName : {"Keep", "Renamed"}) {
        auto edited = query(newName);
        addRule(*edited, "B", "Title", "contains", "a]b"); // cannot be written
        prompt.asked.clear();
        EXPECT_FALSE(Query::ReplaceQuery("Keep", edited)) << newName;
        EXPECT_EQ(prompt.asked.size(), 1) << newName; // the write's own message
        // The old query stays in its place, under its own name and file.
        EXPECT_EQ(names(), QStringList({"Keep", "After"})) << newName;
        // The same object must still be in the list, not an equal copy of it.
        EXPECT_EQ(QRY().gcolSavedQueries.Item(1), old) << newName;
        EXPECT_EQ(old->Pathname, file("Queries/Keep.qxq")) << newName;
        EXPECT_EQ(readFile("Queries/Keep.qxq"), before) << newName;
        EXPECT_FALSE(QFile::exists(file("Queries/Renamed.qxq")));
        EXPECT_EQ(QRY().gstrStartupQueryName, "Keep");
    }
}

// Names that differ only where a file name cannot hold them, and queries kept
// in files named otherwise, never share a file: each saved, replaced or
// renamed query takes a file no other listed query has.
TEST_F(QueryFiles, EveryListedQueryTakesAFileOfItsOwn)
{
    struct Case {
        const char* what;
        std::function<void()> steps;
        QStringList files; // of the listed queries, in list order, below the Queries folder
    };
    // Puts a query in the list under a file name of the test's choosing, writing the file directly
    // and bypassing the rules that would normally pick the name.
    const auto listed = [this](const char* name, const char* fileName) {
        auto q = query(name);
        QDir().mkpath(file("Queries"));
        q->Pathname = file(QStringLiteral("Queries/%1").arg(QLatin1String(fileName)));
        q->SaveToFile(q->Pathname);
        QRY().gcolSavedQueries.Add(q, q->Name);
    };
    const Case cases[] = {
        {"a name with a slash and its file name", [] {
             // The slash becomes an underscore, so "a/b" takes a_b.qxq and the query "a_b" must
             // move on to a_b(2).qxq. "A_B(2)" then collides with that one, since file names are
             // compared without case, and gets a further "(2)".
             Query::AddToQueryList(query("a/b"));
             Query::AddToQueryList(query("a_b"));
             Query::AddToQueryList(query("A_B(2)"));
         }, {"a_b.qxq", "a_b(2).qxq", "A_B(2)(2).qxq"}},
        {"a rename onto the file of a query kept under another name", [&] {
             // Q2.qxq already belongs to the query "Other", so the renamed query takes Q2(2).qxq
             // and the other file is not overwritten.
             listed("Other", "Q2.qxq");
             Query::AddToQueryList(query("Q1"));
             Query::ReplaceQuery("Q1", query("Q2"));
         }, {"Q2.qxq", "Q2(2).qxq"}},
        {"an edit keeps its own numbered file", [&] {
             // The plain file name belongs to "Other". An edited query's own file does not count
             // as taken, so "Mine" stays in its numbered file and does not move on to a third
             // name.
             listed("Other", "Mine.qxq");
             listed("Mine", "Mine(2).qxq");
             Query::ReplaceQuery("Mine", query("Mine"));
         }, {"Mine.qxq", "Mine(2).qxq"}},
        {"a rename gives its old file free", [&] {
             // The rename frees Old.qxq, so a new query of that name gets it without a number.
             Query::AddToQueryList(query("Old"));
             Query::ReplaceQuery("Old", query("New"));
             Query::AddToQueryList(query("Old"));
         }, {"New.qxq", "Old.qxq"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no files and an empty list, as a leftover of either would change
        // the numbers chosen.
        QDir(file("Queries")).removeRecursively();
        QRY().gcolSavedQueries.Clear();
        c.steps();
        QStringList files;
        for (const auto& q : QRY().gcolSavedQueries) {
            files << QFileInfo(q->Pathname).fileName();
            // Each file holds its own query.
            const auto back = Query::ReadQueryFile(q->Pathname);
            ASSERT_TRUE(back);
            EXPECT_EQ(back->Name, q->Name);
        }
        EXPECT_EQ(files, c.files);
        EXPECT_TRUE(prompt.asked.isEmpty());
    }
}

TEST_F(QueryFiles, EnsureUniqueQueryName)
{
    QRY().gcolSavedQueries.Add(query("Mine"), "Mine");
    QRY().gcolSavedQueries.Add(query("mine(1)"), "mine(1)");
    // The suffix counts up from 1 until the name is free, ignoring case: "Mine" is taken,
    // "Mine(1)" is taken by "mine(1)", so "Mine(2)" results. An existing suffix is not counted
    // further but gets another behind it. The spelling of the given name is kept.
    struct Case { const char* name; const char* want; } cases[] = {
        {"Mine", "Mine(2)"}, {"MINE", "MINE(2)"}, {"Other", "Other"}, {"mine(1)", "mine(1)(1)"},
    };
    for (const auto& c : cases) {
        clsQuery q;
        q.Name = c.name;
        Query::EnsureUniqueQueryName(q);
        EXPECT_EQ(q.Name, QString::fromLatin1(c.want));
    }
    EXPECT_TRUE(Query::QueryExists("MINE"));
    // EnsureUniqueQueryName changes the name and does not add the query to the list, so the name
    // it found remains free.
    EXPECT_FALSE(Query::QueryExists("Mine(2)"));
}

TEST_F(QueryFiles, QueryIsValidTellsWhy)
{
    auto shortList = view("Short list", {"Number", "Title"});
    // This view names a column "Gone" that the project lacks, which makes a query using the view
    // invalid although its own rule is fine.
    auto costView = view("Costs", {"Cost", "Gone"});
    VIEW().gcolSavedViews.Add(shortList, "Short list");
    VIEW().gcolSavedViews.Add(costView, "Costs");

    struct Case { const char* what; std::shared_ptr<clsQuery> q; bool valid; QString message; };
    auto withRule = [](const char* name, const QString& viewName, const char* fieldName, const char* rel,
                       const char* value) {
        auto q = query(name, viewName);
        addRule(*q, "B", fieldName, rel, value);
        q->Condition = "B";
        return q;
    };
    // This text as the view name stands for the view currently shown, so no saved view has to
    // exist for it.
    const QString current = Local::ResolveLocString(4808);
    // Each refusal has its own message, so the cases tell apart which check failed. Field names
    // match with case: "cost" is refused though "Cost" exists. For an unusable view the message
    // about the query is followed by the view's name and its own reason.
    const Case cases[] = {
        {"fine with the current view", withRule("Q", current, "Title", "equals", "x"), true, ""},
        {"fine with a saved view", withRule("Q", "Short list", "Cost", "less than", "3"), true, ""},
        {"missing field", withRule("Q", current, "Nope", "equals", "x"), false,
         Local::ResolveLocString(8401, {"$QueryName", "Q", "$CustomFieldName", "Nope"})},
        {"field in other case", withRule("Q", current, "cost", "equals", "1"), false,
         Local::ResolveLocString(8401, {"$QueryName", "Q", "$CustomFieldName", "cost"})},
        {"missing view", withRule("Q", "Gone view", "Title", "equals", "x"), false, Local::ResolveLocString(8403)},
        {"view with a missing column", withRule("Q", "Costs", "Title", "equals", "x"), false,
         Local::ResolveLocString(8402, {"$QueryName", "Q", "$ViewName", "Costs"}) + "\r\n\r\nCosts\r\r" +
             Local::ResolveLocString(8404, {"$CustomFieldName", "Gone"})},
        {"no number", withRule("Q", current, "Priority", "equals", "high"), false,
         Local::ResolveLocString(8412, {"$FieldName", "Priority", "$Value", "high"})},
        {"old relation", withRule("Q", current, "Title", "=", "x"), false,
         Local::ResolveLocString(8411, {"$FieldName", "Title", "$Relation", "="})},
    };
    for (const auto& c : cases) {
        QString message;
        EXPECT_EQ(Query::QueryIsValid(*c.q, project, message), c.valid) << c.what;
        EXPECT_EQ(message, c.message) << c.what;
    }
    auto badLetter = withRule("Q", current, "Title", "equals", "x");
    // The condition uses the letter C, for which there is no rule.
    badLetter->Condition = "B AND C";
    QString message;
    EXPECT_FALSE(Query::QueryIsValid(*badLetter, project, message));
}

TEST_F(QueryFiles, SetQueryMenuPerProject)
{
    FakeListWindow plain, withCost;
    // The project of one window gets an extra Cost field, so a query on Cost is valid in that
    // window and not in the other.
    add(*withCost.project, field("Cost", FieldTypes::Number, "1"));
    FORMS().gcolForms.Add(&plain, "plain");
    FORMS().gcolForms.Add(&withCost, "cost");

    Query::SetQueryMenu();
    for (auto* w : {&plain, &withCost}) {
        // With no saved queries there is nothing to manage and nothing to set apart, so the manage
        // item is disabled and the separator hidden.
        EXPECT_FALSE(w->queryManage.enabled);
        EXPECT_FALSE(w->querySep.visible);
        EXPECT_TRUE(w->visibleSlots(w->querySaved).isEmpty());
    }

    auto costly = query("Costly");
    addRule(*costly, "B", "Cost", "greater than", "10");
    costly->Condition = "B";
    QRY().gcolSavedQueries.Add(costly, "Costly");
    QRY().gcolSavedQueries.Add(query("All"), "All");
    Query::SetQueryMenu();
    EXPECT_TRUE(plain.queryManage.enabled);
    // A query that does not fit the window's project is hidden, but the slots keep their list
    // positions: "All" stays at slot 2 instead of moving up, so the slot number still finds the
    // right query.
    EXPECT_EQ(plain.visibleSlots(plain.querySaved), QStringList({"2:All"}));
    EXPECT_TRUE(plain.querySep.visible);
    EXPECT_EQ(withCost.visibleSlots(withCost.querySaved), QStringList({"1:Costly", "2:All"}));

    QRY().gcolSavedQueries.Remove("All");
    Query::SetQueryMenu();
    // Manage depends on whether saved queries exist at all, the separator on whether this window
    // shows one. With just "Costly" left, the first is enabled and the second hidden.
    EXPECT_TRUE(plain.queryManage.enabled);
    EXPECT_FALSE(plain.querySep.visible);
    EXPECT_TRUE(plain.visibleSlots(plain.querySaved).isEmpty());

    // The list now holds 32 queries, more than the menu can show; the surplus must be left out
    // without an error. The 29 visible ones are slots 2 to 30, as slot 1 is "Costly", hidden in
    // this window.
    for (int i = 1; i <= 31; ++i)
        QRY().gcolSavedQueries.Add(query(QString("Q%1").arg(i)), QString("Q%1").arg(i));
    ASSERT_NO_THROW(Query::SetQueryMenu());
    EXPECT_EQ(plain.visibleSlots(plain.querySaved).size(), 29);
}

} // namespace
