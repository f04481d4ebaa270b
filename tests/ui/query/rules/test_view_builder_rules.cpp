// The view builder's widths and sort keys, the replacement of a saved view
// with the queries that name it, and what the manage dialogs do to the saved
// queries and views.
#include "QueryRulesFixture.h"
#include "tests/support/Texts.h"

#include "core/Local.h"
#include "model/SharedSubs.h"
#include "ui/query/rules/SavedListRules.h"
#include "ui/query/rules/ViewBuilderRules.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace fixtures;
namespace V = ViewBuilderRules;

namespace {

QStringList viewNames()
{
    QStringList out;
    for (const auto& v : VIEW().gcolSavedViews)
        out << v->Name;
    return out;
}

QStringList queryNames()
{
    QStringList out;
    for (const auto& q : QRY().gcolSavedQueries)
        out << q->Name;
    return out;
}

TEST(ViewWidths, HalfEvenRounding)
{
    const struct { double value; qint32 want; } cases[] = {
        {1187.5, 1188}, {1188.5, 1188}, {5937.5, 5938}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {2.5001, 3}, {-0.5, 0},
        {-1.5, -2}, {1055.5555, 1056},
    };
    for (const auto& c : cases)
        EXPECT_EQ(V::RoundHalfEven(c.value), c.want) << c.value;
}

TEST(ViewWidths, TitleTakesFiveShares)
{
    using L = QList<qint32>;
    const struct { double width; bool single; QStringList fields; L want; } cases[] = {
        // the default view's five fields: units 9, share 1055.56, Title 5277.78
        {9600, false, {"Number", "Status", "Priority", "Title", "Assigned To"}, L{1056, 1056, 1056, 5278, 1056}},
        // units 8: 1187.5 and 5937.5 go to the even neighbours
        {9600, false, {"Number", "Title", "Status", "Priority"}, L{1188, 5938, 1188, 1188}},
        {9600, false, {"Number", "Status", "Priority", "Assigned To", "Originator"}, L{1900, 1900, 1900, 1900, 1900}},
        {9600, false, {"Title"}, L{9500}},
        {100, false, {"Title", "Number"}, L{0, 0}},
        // a window's width is single precision: Title's 7418.5 comes out as 7418.5005
        {9002.2, true, {"Number", "Title"}, L{1484, 7419}},
        {9002.2, false, {"Number", "Title"}, L{1484, 7418}},
        {0, false, {}, L{}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(V::ColumnWidths(c.width, c.single, c.fields), c.want) << c.fields.join(',').toStdString();
}

TEST(ViewWidths, WindowStateDecidesTheWidth)
{
    EXPECT_EQ(V::ViewWidth(false, 15000), 9600);
    EXPECT_EQ(V::ViewWidth(true, 15000.3), double(float(15000.3)));
}

class ViewBuilderRulesTest : public QueryWindowTest {};

TEST_F(ViewBuilderRulesTest, OfferedFields)
{
    const QStringList names = V::OfferedFieldNames(*cfg);
    EXPECT_EQ(names.size(), 17 + 8);
    for (const char* hidden : {"Details", "StatusId", "Status Abbreviation", "Legacy"})
        EXPECT_FALSE(names.contains(QString::fromLatin1(hidden))) << hidden;
    EXPECT_TRUE(names.contains("Assigned To"));
    EXPECT_TRUE(names.contains("Urgent"));
}

TEST_F(ViewBuilderRulesTest, BuildsSortKeysAndColumnsFromLabels)
{
    const struct {
        std::array<QString, 3> labels;
        std::array<bool, 3> descending;
        std::array<const char*, 3> fields;
        std::array<const char*, 3> directions;
    } cases[] = {
        {{text(4235), "", ""}, {false, false, false}, {"Number", "", ""}, {"Ascending", "Ascending", "Ascending"}},
        {{text(5565), "Cost", text(5562)}, {true, false, true}, {"OrigDate", "Cost", "Title"},
         {"Descending", "Ascending", "Descending"}},
        // an empty box records no field but still its direction
        {{"Severity", "", "Due"}, {false, true, false}, {"Severity", "", "Due"}, {"Ascending", "Descending", "Ascending"}},
    };
    for (const auto& c : cases) {
        V::Input in;
        in.Name = "v";
        in.InView = {text(4235), text(5562), "Cost"};
        in.SortLabels = c.labels;
        in.Descending = c.descending;
        const auto v = V::BuildView(in, *cfg);
        const QString got[] = {v->SortField1, v->SortField2, v->SortField3};
        const QString dirs[] = {v->SortDirection1, v->SortDirection2, v->SortDirection3};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(got[i], c.fields[i]) << i;
            EXPECT_EQ(dirs[i], c.directions[i]) << i;
        }
        ASSERT_EQ(v->ViewFields.Count(), 3);
        EXPECT_EQ(v->ViewFields.Item(1)->Name, "Number");
        EXPECT_EQ(v->ViewFields.Item(2)->Name, "Title");
        EXPECT_EQ(v->ViewFields.Item(2)->Width, 6786); // units 7: 9500 / 7 x 5
        EXPECT_EQ(v->ViewFields.Item(3)->Width, 1357);
        EXPECT_EQ(std::get<double>(v->Width), 9600);
        QString message;
        EXPECT_TRUE(SharedSubs::ViewIsValid(*v, *cfg, message)) << message.toStdString();
    }
}

TEST_F(ViewBuilderRulesTest, CustomFieldLabelledLikeAStandardFieldMapsToTheStandardField)
{
    auto twin = field("TitleTwin", FieldTypes::Text, "9", 0, text(5562));
    add(*cfg, twin);
    V::Input in;
    in.Name = "v";
    in.InView = {text(5562), text(5562), text(4235)};
    const auto v = V::BuildView(in, *cfg);
    ASSERT_EQ(v->ViewFields.Count(), 2);
    EXPECT_EQ(v->ViewFields.Item(1)->Name, "Title");
}

TEST_F(ViewBuilderRulesTest, EditNames)
{
    View::AddToViewList(view("Wide", {"Number"}));
    View::AddToViewList(view("Narrow", {"Number"}));
    EXPECT_EQ(V::EditNameRefusal("", "Wide"), 6006);
    EXPECT_EQ(V::EditNameRefusal("   ", "Wide"), 6006);
    EXPECT_EQ(V::EditNameRefusal("narrow", "Wide"), 6005);
    EXPECT_EQ(V::EditNameRefusal("WIDE", "Wide"), std::nullopt);
    EXPECT_EQ(V::EditNameRefusal("Wide", "Wide"), std::nullopt);
    EXPECT_EQ(V::EditNameRefusal("Tall", "Wide"), std::nullopt);
    // The last used view's file is written over at every end of the program.
    for (const char* name : {"Current View", "current view", "CURRENT VIEW ", "Current View"})
        EXPECT_EQ(V::EditNameRefusal(QString::fromLatin1(name), "Wide"), 6007) << name;
    EXPECT_EQ(V::EditNameRefusal("current view", "Current View"), 6007);
    EXPECT_EQ(V::EditNameRefusal("Current Views", "Wide"), std::nullopt);
}

class ReplaceViewTest : public QueryWindowTest {
protected:
    void SetUp() override
    {
        QueryWindowTest::SetUp();
        for (const char* n : {"First", "Wide", "Last"})
            View::AddToViewList(view(QString::fromLatin1(n), {"Number", "Title"}));
        for (const char* n : {"UsesWide", "AlsoWide"}) {
            auto q = query(QString::fromLatin1(n), "Wide");
            Query::AddToQueryList(q);
        }
        Query::AddToQueryList(query("Other", "First"));
    }
};

TEST_F(ReplaceViewTest, RenameKeepsThePlaceAndCarriesQueriesAndStartup)
{
    VIEW().gstrStartupViewName = "Wide";
    VIEW().gobjStartupView = VIEW().gcolSavedViews.Item("Wide");
    auto wider = view("Wider", {"Number"});
    ASSERT_TRUE(V::ReplaceView("Wide", wider));
    EXPECT_EQ(viewNames(), QStringList({"First", "Wider", "Last"}));
    EXPECT_EQ(readFile("Views/Wide.qxv"), "<missing>");
    EXPECT_TRUE(readFile("Views/Wider.qxv").contains("name=Wider"));
    EXPECT_EQ(VIEW().gstrStartupViewName, "Wider");
    EXPECT_EQ(VIEW().gobjStartupView, wider);
    for (const char* n : {"UsesWide", "AlsoWide"}) {
        EXPECT_EQ(QRY().gcolSavedQueries.Item(n)->View, "Wider") << n;
        EXPECT_TRUE(readFile(QStringLiteral("Queries/%1.qxq").arg(n)).contains("view=Wider\r\n")) << n;
    }
    EXPECT_EQ(QRY().gcolSavedQueries.Item("Other")->View, "First");
    // The renamed view stays valid for the queries, so the menus keep them.
    QString message;
    EXPECT_TRUE(Query::QueryIsValid(*QRY().gcolSavedQueries.Item("UsesWide"), *cfg, message)) << message.toStdString();
}

TEST_F(ReplaceViewTest, ReplacingTheFirstAndTheOnlyView)
{
    ASSERT_TRUE(V::ReplaceView("First", view("Front", {"Number"})));
    EXPECT_EQ(viewNames(), QStringList({"Front", "Wide", "Last"}));
    ASSERT_TRUE(V::ReplaceView("Wide", view("Wide", {"Title"})));
    EXPECT_EQ(viewNames(), QStringList({"Front", "Wide", "Last"}));
    EXPECT_TRUE(readFile("Views/Wide.qxv").contains("Title"));
    EXPECT_EQ(QRY().gcolSavedQueries.Item("UsesWide")->View, "Wide");
}

TEST_F(ReplaceViewTest, ATakenNameChangesNothing)
{
    const auto before = VIEW().gcolSavedViews.Item("Wide");
    EXPECT_THROW(V::ReplaceView("Wide", view("last", {"Number"})), VanError);
    EXPECT_EQ(viewNames(), QStringList({"First", "Wide", "Last"}));
    EXPECT_EQ(VIEW().gcolSavedViews.Item("Wide"), before);
    EXPECT_NE(readFile("Views/Wide.qxv"), "<missing>");
    EXPECT_EQ(QRY().gcolSavedQueries.Item("UsesWide")->View, "Wide");
}

TEST_F(ReplaceViewTest, AFailedWriteKeepsTheOldView)
{
    // A folder where the new file should go makes the write fail.
    QDir().mkpath(file("Views/Blocked.qxv"));
    const auto before = VIEW().gcolSavedViews.Item("Wide");
    EXPECT_FALSE(V::ReplaceView("Wide", view("Blocked", {"Number"})));
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0].title, text(7305));
    EXPECT_EQ(viewNames(), QStringList({"First", "Wide", "Last"}));
    EXPECT_EQ(VIEW().gcolSavedViews.Item("Wide"), before);
    EXPECT_TRUE(readFile("Views/Wide.qxv").contains("name=Wide"));
    EXPECT_EQ(QRY().gcolSavedQueries.Item("UsesWide")->View, "Wide");
}

TEST_F(ReplaceViewTest, AMissingOldFileIsNoFailure)
{
    ASSERT_TRUE(QFile::remove(file("Views/Wide.qxv")));
    EXPECT_TRUE(V::ReplaceView("Wide", view("Wide2", {"Number"})));
    EXPECT_EQ(viewNames(), QStringList({"First", "Wide2", "Last"}));
}

TEST_F(ReplaceViewTest, DeletingAUsedViewMovesItsQueriesToTheCurrentView)
{
    const QString path = SavedListRules::RemoveView("Wide");
    EXPECT_EQ(viewNames(), QStringList({"First", "Last"}));
    EXPECT_TRUE(path.endsWith("Views/Wide.qxv"));
    for (const char* n : {"UsesWide", "AlsoWide"}) {
        EXPECT_EQ(QRY().gcolSavedQueries.Item(n)->View, text(4808)) << n;
        EXPECT_TRUE(readFile(QStringLiteral("Queries/%1.qxq").arg(n)).contains("view=" + text(4808) + "\r\n")) << n;
    }
    SavedListRules::DeleteSavedFile(path);
    EXPECT_EQ(readFile("Views/Wide.qxv"), "<missing>");
    EXPECT_NO_THROW(SavedListRules::DeleteSavedFile(path));
}

// Two views whose names share one file name ("/" cannot be in a file name):
// each has a file of its own, and a rename, a save and a delete each act on
// the view's own file.
TEST_F(ReplaceViewTest, ViewsWhoseNamesShareAFileNameKeepTheirOwnFiles)
{
    ASSERT_TRUE(View::AddToViewList(view("a/b", {"Number"})));
    ASSERT_TRUE(View::AddToViewList(view("a_b", {"Title"})));
    EXPECT_EQ(VIEW().gcolSavedViews.Item("a/b")->Pathname, file("Views/a_b.qxv"));
    EXPECT_EQ(VIEW().gcolSavedViews.Item("a_b")->Pathname, file("Views/a_b(2).qxv"));
    EXPECT_TRUE(readFile("Views/a_b.qxv").contains("name=a/b\r\n"));
    EXPECT_TRUE(readFile("Views/a_b(2).qxv").contains("name=a_b\r\n"));

    // Edited under its own name, a view keeps its own file.
    ASSERT_TRUE(V::ReplaceView("a_b", view("a_b", {"Number", "Title"})));
    EXPECT_EQ(VIEW().gcolSavedViews.Item("a_b")->Pathname, file("Views/a_b(2).qxv"));
    EXPECT_TRUE(readFile("Views/a_b.qxv").contains("name=a/b\r\n"));

    const QString path = SavedListRules::RemoveView("a_b");
    EXPECT_EQ(path, file("Views/a_b(2).qxv"));
    SavedListRules::DeleteSavedFile(path);
    EXPECT_TRUE(readFile("Views/a_b.qxv").contains("name=a/b\r\n"));
    EXPECT_EQ(readFile("Views/a_b(2).qxv"), "<missing>");
    // A name no longer listed names no file.
    EXPECT_EQ(SavedListRules::RemoveView("a_b"), QString());

    // Renamed to a name whose file another view has, a view gets a file of its own.
    ASSERT_TRUE(View::AddToViewList(view("c_d", {"Title"})));
    ASSERT_TRUE(V::ReplaceView("a/b", view("c/d", {"Number"})));
    EXPECT_EQ(VIEW().gcolSavedViews.Item("c/d")->Pathname, file("Views/c_d(2).qxv"));
    EXPECT_EQ(readFile("Views/a_b.qxv"), "<missing>");
    EXPECT_TRUE(readFile("Views/c_d.qxv").contains("name=c_d\r\n"));
    EXPECT_TRUE(prompt.asked.isEmpty());
}

TEST_F(ReplaceViewTest, StartupViewAndStartupQueryExcludeEachOther)
{
    auto startup = QRY().gcolSavedQueries.Item("Other"); // shows its results with "First"
    QRY().gstrStartupQueryName = "Other";
    QRY().gobjStartupQuery = startup;

    SavedListRules::CloseViews({"First", "Wide", "Last"}, "First");
    EXPECT_EQ(startup->View, "First"); // it names the start-up view itself
    SavedListRules::CloseViews({"First", "Wide", "Last"}, "Wide");
    EXPECT_EQ(viewNames(), QStringList({"Wide", "First", "Last"}));
    EXPECT_EQ(VIEW().gstrStartupViewName, "Wide");
    EXPECT_EQ(startup->View, text(4808));
    EXPECT_TRUE(readFile("Queries/Other.qxq").contains("view=" + text(4808) + "\r\n"));

    // The other way round: a start-up query with a view of its own clears the start-up view.
    auto own = QRY().gcolSavedQueries.Item("UsesWide");
    SavedListRules::CloseQueries({"Other", "UsesWide", "AlsoWide"}, "UsesWide");
    EXPECT_EQ(QRY().gobjStartupQuery, own);
    EXPECT_TRUE(VIEW().gstrStartupViewName.isEmpty());
    EXPECT_FALSE(VIEW().gobjStartupView);
}

TEST_F(ReplaceViewTest, RemovingAQueryTakesOnlyItOffAndGivesItsFile)
{
    const QString written = QRY().gcolSavedQueries.Item("UsesWide")->Pathname;
    const QString path = SavedListRules::RemoveQuery("UsesWide");
    EXPECT_EQ(queryNames(), QStringList({"AlsoWide", "Other"}));
    EXPECT_EQ(path, written);
    // The file goes when the dialog closes; the views and the other queries stay.
    EXPECT_TRUE(readFile("Queries/UsesWide.qxq").contains("view=Wide\r\n"));
    EXPECT_EQ(viewNames(), QStringList({"First", "Wide", "Last"}));
    EXPECT_EQ(QRY().gcolSavedQueries.Item("AlsoWide")->View, "Wide");
    SavedListRules::DeleteSavedFile(path);
    EXPECT_EQ(readFile("Queries/UsesWide.qxq"), "<missing>");

    // A name no longer listed removes nothing and names no file.
    EXPECT_EQ(SavedListRules::RemoveQuery("UsesWide"), QString());
    EXPECT_EQ(queryNames(), QStringList({"AlsoWide", "Other"}));

    // A name that is no file name gives the file its save wrote, in the folder.
    auto odd = query("Open: mine/yours");
    Query::AddToQueryList(odd);
    const QString oddPath = SavedListRules::RemoveQuery(odd->Name);
    EXPECT_EQ(oddPath, odd->Pathname);
    EXPECT_TRUE(QFileInfo::exists(oddPath));
    EXPECT_EQ(QFileInfo(oddPath).absolutePath(), QFileInfo(file("Queries")).absoluteFilePath());
    EXPECT_EQ(queryNames(), QStringList({"AlsoWide", "Other"}));
}

TEST_F(ReplaceViewTest, ChoosingAStartupViewMovesOnlyAStartupQueryOfAnotherView)
{
    const QString current = text(4808);
    auto startup = QRY().gcolSavedQueries.Item("UsesWide");
    QRY().gstrStartupQueryName = "UsesWide";
    QRY().gobjStartupQuery = startup;

    // It shows its results with the chosen view: nothing moves.
    SavedListRules::StartupViewChosen("Wide");
    EXPECT_EQ(startup->View, "Wide");
    EXPECT_TRUE(readFile("Queries/UsesWide.qxq").contains("view=Wide\r\n"));

    // Another view: the start-up query moves to the current view, file and all;
    // the other queries keep theirs.
    SavedListRules::StartupViewChosen("First");
    EXPECT_EQ(startup->View, current);
    EXPECT_TRUE(readFile("Queries/UsesWide.qxq").contains("view=" + current + "\r\n"));
    EXPECT_EQ(QRY().gcolSavedQueries.Item("AlsoWide")->View, "Wide");
    EXPECT_TRUE(readFile("Queries/AlsoWide.qxq").contains("view=Wide\r\n"));
    EXPECT_EQ(QRY().gcolSavedQueries.Item("Other")->View, "First");
    EXPECT_EQ(QRY().gobjStartupQuery, startup);
    EXPECT_EQ(QRY().gstrStartupQueryName, "UsesWide");
}

TEST_F(ReplaceViewTest, ChoosingAStartupViewWritesNoFileForABuiltInStartupQuery)
{
    // No saved start-up query: the built-in list of all problems starts.
    ASSERT_EQ(QRY().gobjStartupQuery, QRY().gobjListAllProblemsQuery);
    SavedListRules::StartupViewChosen("Wide");
    EXPECT_EQ(QRY().gobjStartupQuery->View, text(4808));
    EXPECT_TRUE(QRY().gobjStartupQuery->Pathname.isEmpty());
    EXPECT_EQ(QDir(file("Queries")).entryList(QDir::Files), QStringList({"AlsoWide.qxq", "Other.qxq", "UsesWide.qxq"}));
    for (const char* n : {"UsesWide", "AlsoWide"})
        EXPECT_EQ(QRY().gcolSavedQueries.Item(n)->View, "Wide") << n;

    QRY().gobjStartupQuery = nullptr;
    EXPECT_NO_THROW(SavedListRules::StartupViewChosen("Wide"));
}

} // namespace
