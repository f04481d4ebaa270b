/*
 * Tests how a problem list window turns a saved query and a view into an SQL statement, and what
 * its query and view menus do when a slot is chosen. The fixture registers a fake window in the
 * global form collection; the tests call the ProblemList functions and then read what the fake
 * recorded in queried, shown and viewSettingsSaved. Messages to the user land in prompt.asked, so
 * its size tells whether a query was refused with a message or passed in silence. The saved
 * queries, saved views and forms are global collections that the menu functions walk.
 */
#include "SavedQueryFixtures.h"

using namespace fixtures;

namespace {

class ListWindowLogic : public SavedQueryTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the rest relies on the project and globals it
        // prepares. InitQuerySettings creates the built-in queries that the tests compare against.
        // The window then gets its own copies of project and view, so a test that changes the
        // window leaves the shared ones alone.
        SavedQueryTest::SetUp();
        Query::InitQuerySettings();
        window.project = std::make_shared<clsProjectConfiguration>(project);
        window.view = VIEW().gobjDefaultView->Copy();
        FORMS().gcolForms.Add(&window, "list1");
    }
    FakeListWindow window;
};

TEST_F(ListWindowLogic, StatementOfAQueryAndAView)
{
    // The view names Title before Number, yet the statement selects Number and StatusId first and
    // then Title, without repeating Number. Sorting by Status becomes an order on StatusId.
    auto v = view("Short", {"Title", "Number"});
    v->SortField1 = "Status";
    v->SortDirection1 = "Descending";
    auto q = query("Q");
    addRule(*q, "B", "Priority", "less or equal", "2");
    q->Condition = "B";
    // The view argument works both ways: a usable view comes back unchanged, an unusable one is
    // replaced by the default view.
    auto shown = v;
    EXPECT_EQ(ProblemList::QueryViewStatement(*q, shown, project).value_or("<refused>"),
              "SELECT [Number], [Problem Reports].StatusId, [Title] FROM [Problem Reports] INNER JOIN StatusLookup ON "
              "[Problem Reports].StatusId = StatusLookup.StatusId  WHERE ([Priority] <= 2) ORDER BY "
              "[Problem Reports].[StatusId]DESC;");
    EXPECT_EQ(shown, v);

    // No condition: no WHERE; a view the project cannot show: the default view.
    auto bad = view("Bad", {"Nope"});
    EXPECT_EQ(ProblemList::QueryViewStatement(*QRY().gobjListAllProblemsQuery, bad, project).value_or("").toStdString(),
              "SELECT [Number], [Problem Reports].StatusId, [Status], [Priority], [Title], [Assigned To] FROM "
              "[Problem Reports] INNER JOIN StatusLookup ON [Problem Reports].StatusId = StatusLookup.StatusId  "
              "ORDER BY [Number];");
    EXPECT_EQ(bad, VIEW().gobjDefaultView);
    EXPECT_TRUE(prompt.asked.isEmpty());
}

TEST_F(ListWindowLogic, InvalidQueriesAreRefusedButWaitingForMeRuns)
{
    auto q = query("Broken");
    addRule(*q, "B", "Nope", "equals", "x");
    q->Condition = "B";
    auto v = window.view;
    EXPECT_FALSE(ProblemList::QueryViewStatement(*q, v, project).has_value());
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0].title, Local::ResolveLocString(4519));
    EXPECT_EQ(prompt.asked[0].icon, Vb::vbExclamation);
    EXPECT_TRUE(prompt.asked[0].text.endsWith("\r\r"));

    // The built-in runs even when its view is no saved view of this project.
    auto waiting = std::make_shared<clsQuery>(*QRY().gobjWaitingForMeQuery);
    // Changed on a copy, because the built-in object is shared through the global settings.
    waiting->View = "No such view";
    EXPECT_TRUE(ProblemList::QueryViewStatement(*waiting, v, project).has_value());
    EXPECT_EQ(prompt.asked.size(), 1);
}

TEST_F(ListWindowLogic, ChoosingASavedQueryRunsItWithItsView)
{
    auto shortView = view("Short", {"Title"});
    VIEW().gcolSavedViews.Add(shortView, "Short");
    auto withView = query("WithView", "Short");
    auto broken = query("Broken");
    addRule(*broken, "B", "Nope", "equals", "x");
    auto current = query("Current");
    QRY().gcolSavedQueries.Add(withView, "WithView");
    QRY().gcolSavedQueries.Add(broken, "Broken");
    QRY().gcolSavedQueries.Add(current, "Current");

    // The list's DoQuery runs it in the view it names and makes it current once shown.
    ProblemList::QuerySavedChosen(window, 1);
    // Slots count from 1 in the order of the saved queries, so slot 1 is WithView.
    ASSERT_EQ(window.queried.size(), 1);
    EXPECT_EQ(window.queried[0], withView);
    EXPECT_EQ(ProblemList::ViewOfQuery(*withView, window.view), shortView);

    // The refused query leaves queried at one entry. The icon here is critical, while the same
    // kind of refusal from QueryViewStatement shows an exclamation.
    ProblemList::QuerySavedChosen(window, 2);
    EXPECT_EQ(window.queried.size(), 1);
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0].icon, Vb::vbCritical);

    ProblemList::QuerySavedChosen(window, 3);
    EXPECT_EQ(window.queried.last(), current);
    // This query names no saved view, so ViewOfQuery hands back the view passed in as its
    // fallback.
    EXPECT_EQ(ProblemList::ViewOfQuery(*current, window.view), window.view);

    ProblemList::QuerySavedChosen(window, 30); // an empty slot does nothing
    EXPECT_EQ(window.queried.size(), 2);
    EXPECT_TRUE(window.shown.isEmpty());
}

TEST_F(ListWindowLogic, ChoosingASavedViewStoresTheShownOneFirst)
{
    auto v = view("Short", {"Title"});
    VIEW().gcolSavedViews.Add(v, "Short");
    window.query = QRY().gobjListAllProblemsQuery;
    ProblemList::ViewSavedChosen(window, 1);
    // Choosing a view saves the settings of the shown one once, then shows the window's current
    // query in the chosen view.
    EXPECT_EQ(window.viewSettingsSaved, 1);
    ASSERT_EQ(window.shown.size(), 1);
    EXPECT_EQ(window.shown[0].first, QRY().gobjListAllProblemsQuery);
    EXPECT_EQ(window.shown[0].second, v);
}

TEST_F(ListWindowLogic, MenusWalkOnlyProblemListWindows)
{
    // A report window sits in the same form collection, so the walk must tell the kinds apart: two
    // forms are registered, one is counted.
    FakeReportWindow report;
    FORMS().gcolForms.Add(&report, "report1");
    QRY().gcolSavedQueries.Add(query("Q"), "Q");
    VIEW().gcolSavedViews.Add(view("V", {"Title"}), "V");
    EXPECT_EQ(ProblemListWindows().size(), 1);
    Query::SetQueryMenu();
    View::SetViewMenus();
    EXPECT_EQ(window.visibleSlots(window.querySaved), QStringList({"1:Q"}));
    EXPECT_EQ(window.visibleSlots(window.viewSaved), QStringList({"1:V"}));
}

} // namespace
