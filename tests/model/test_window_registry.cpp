// The open-window registry, window placement and the procedures that switch
// every problem list window's menus and stop panel.
#include "SavedQueryFixtures.h"

#include "model/ClientSubs_Forms.h"
#include "tests/support/RaisedError.h"

using namespace fixtures;

namespace {

class WindowRegistry : public SavedQueryTest {
protected:
    void SetUp() override
    {
        SavedQueryTest::SetUp();
        // Replaces the real program end with a counter, so a test can tell whether removing a
        // window asked to quit, and how often.
        FORMS().QuitProgram = [this] { ++quits; };
    }
    int quits = 0;
};

TEST_F(WindowRegistry, TagsCountUpAndAreNeverReused)
{
    FakeListWindow a, b, c;
    ClientSubs::AddForm(a);
    ClientSubs::AddForm(b);
    EXPECT_EQ(a.Tag, "Tag1");
    EXPECT_EQ(b.Tag, "Tag2");
    // Removing the first window must not free its number: the next one gets Tag3 although only one
    // window is left.
    ClientSubs::DeleteForm(a);
    ClientSubs::AddForm(c);
    EXPECT_EQ(c.Tag, "Tag3");
    ASSERT_EQ(FORMS().gcolForms.Count(), 2);
    EXPECT_EQ(FORMS().gcolForms.Item(1), &b);
    // The lower-case key still finds the window tagged "Tag3".
    EXPECT_EQ(FORMS().gcolForms.Item("tag3"), &c);
    EXPECT_EQ(quits, 0);
}

TEST_F(WindowRegistry, CounterOverflowLeavesTheWindowUnregistered)
{
    FakeListWindow a;
    // One below the largest signed 16-bit value, so the first window still gets 32767 and the
    // second has no number left.
    FORMS().FormCounter = 32766;
    ClientSubs::AddForm(a);
    EXPECT_EQ(a.Tag, "Tag32767");
    FakeListWindow b;
    const VanError e = raisedBy([&] { ClientSubs::AddForm(b); });
    EXPECT_EQ(e.Number, VbErr::Overflow);
    EXPECT_EQ(e.Source, "ClientSubs:AddForm ");
    // The error has to come before the tag is set and the window is added, or a half-registered
    // window would stay behind.
    EXPECT_TRUE(b.Tag.isEmpty());
    EXPECT_EQ(FORMS().gcolForms.Count(), 1);
}

TEST_F(WindowRegistry, RemovingAWindowThatIsNotRegisteredIsAnError)
{
    FakeListWindow a, stranger;
    ClientSubs::AddForm(a);
    // The failed removal must leave the registered window in place and must not be taken for the
    // last window leaving.
    const VanError e = raisedBy([&] { ClientSubs::DeleteForm(stranger); });
    EXPECT_EQ(e.Number, VbErr::InvalidProcedureCall);
    EXPECT_EQ(e.Source, "ClientSubs:DeleteForm ");
    EXPECT_EQ(FORMS().gcolForms.Count(), 1);
    EXPECT_EQ(quits, 0);
}

TEST_F(WindowRegistry, TheLastWindowToLeaveSavesTheCurrentViewAndEndsTheProgram)
{
    // Runs once without the Views folder, which saving then has to create, and once with an old
    // view file, which saving has to replace.
    for (const bool folderExists : {false, true}) {
        SCOPED_TRACE(folderExists);
        quits = 0;
        QDir(dir.path() + "/Views").removeRecursively();
        if (folderExists)
            writeFile("Views/Current View.qxv", "old\r\n");
        auto shown = view("Wide", {"Number", "Title"});
        VIEW().gobjLastUsedView = shown;

        FakeListWindow list;
        FakeReportWindow report;
        ClientSubs::AddForm(list);
        ClientSubs::AddForm(report);
        FORMS().gfrmProblemList = &list;
        // A report window that outlives its list keeps the program running.
        ClientSubs::DeleteForm(list);
        EXPECT_EQ(quits, 0);
        EXPECT_EQ(FORMS().gfrmProblemList, nullptr);
        ClientSubs::DeleteForm(report);
        EXPECT_EQ(quits, 1);
        // Saving renames the view object itself, not just the name written to the file.
        EXPECT_EQ(shown->Name, Local::ResolveLocString(4808));
        const QString saved = readFile("Views/Current View.qxv");
        EXPECT_TRUE(saved.contains("name=" + Local::ResolveLocString(4808))) << saved.toStdString();
        EXPECT_TRUE(saved.contains("Title")) << saved.toStdString();
    }
}

TEST_F(WindowRegistry, AViewThatCannotBeWrittenStillEndsTheProgram)
{
    // A plain file takes the folder's name, so the folder cannot be created and the save fails.
    // That failure must neither escape DeleteForm nor hold up the quit.
    writeFile("Views", "a file where the folder should be");
    VIEW().gobjLastUsedView = view("Wide", {"Title"});
    FakeListWindow list;
    ClientSubs::AddForm(list);
    ClientSubs::DeleteForm(list);
    EXPECT_EQ(quits, 1);
}

TEST_F(WindowRegistry, CascadeAndPositionCheck)
{
    struct Case {
        const char* name;
        QList<std::pair<double, double>> others; // top, left of registered windows
        double top, left;                        // where the new window opens
    };
    // The child starts 300 twips below and right of its parent, at 1300, 2300. A registered window
    // less than 150 away on both axes pushes it on by another 300 each way: 1449, 2151 is 149 off
    // on both and gives 1600, 2600, while 1450, 2300 is 150 off on one and changes nothing. The
    // registry is walked once, in order.
    const Case cases[] = {
        {"alone with its parent", {}, 1300, 2300},
        {"another window within 149 twips", {{1449, 2151}}, 1600, 2600},
        {"exactly 150 apart on one axis", {{1450, 2300}}, 1300, 2300},
        {"moved on, then met again further down the registry", {{1300, 2300}, {1600, 2600}}, 1900, 2900},
        {"a window passed before is not looked at again", {{1600, 2600}, {1300, 2300}}, 1600, 2600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The registry holds pointers to windows local to the previous round, so it is emptied
        // before new ones are added.
        ResetFormsState();
        FakeListWindow parent;
        parent.top = 1000;
        parent.left = 2000;
        ClientSubs::AddForm(parent);
        // A list keeps its elements where they are as it grows; the registered pointers would
        // dangle if a growing vector moved them.
        std::list<FakeReportWindow> others;
        for (const auto& [top, left] : c.others) {
            auto& w = others.emplace_back();
            w.top = top;
            w.left = left;
            ClientSubs::AddForm(w);
        }
        FakeReportWindow child;
        ClientSubs::CascadeForm(child, parent);
        EXPECT_EQ(child.top, c.top);
        EXPECT_EQ(child.left, c.left);
    }
}

TEST_F(WindowRegistry, MenusAndStopPanelOfEveryListWindow)
{
    FakeListWindow a, b;
    FakeReportWindow report;
    ClientSubs::AddForm(a);
    // Registered between the two list windows, so each procedure has to step over a window of
    // another kind and still reach the second list.
    ClientSubs::AddForm(report);
    ClientSubs::AddForm(b);
    // Collects pointers to the nine items that are switched together, the toolbar among them, so
    // the checks read the live state.
    auto bar = [](FakeListWindow& w) {
        return std::vector<FakeItem*>{&w.file, &w.editQx, &w.viewMenu, &w.queryMenu, &w.reports,
                                      &w.tools, &w.setup, &w.help, &w.toolbar};
    };

    ClientSubs::disableProblemListMenus();
    for (FakeListWindow* w : {&a, &b})
        for (FakeItem* item : bar(*w))
            EXPECT_FALSE(item->enabled);

    // Working offline the Edit menu stays off; connected it comes back.
    RunState().gstrConnectionState = "Offline";
    ClientSubs::EnableProblemListMenus();
    for (FakeListWindow* w : {&a, &b})
        for (FakeItem* item : bar(*w))
            EXPECT_EQ(item->enabled, item != &w->editQx);
    RunState().gstrConnectionState = "Connected";
    ClientSubs::EnableProblemListMenus();
    EXPECT_TRUE(a.editQx.enabled);
    EXPECT_TRUE(b.editQx.enabled);
    EXPECT_TRUE(a.queryRefresh.enabled); // items inside the menus are not touched

    // Hidden first, so that the check after ShowStopButton cannot pass on a leftover state.
    a.stopPanel.visible = b.stopPanel.visible = false;
    ClientSubs::ShowStopButton();
    for (FakeListWindow* w : {&a, &b})
        EXPECT_TRUE(w->stopPanel.visible && w->stopPanel.enabled);
    // Disabling greys the panel but leaves it on screen; only HideStopButton takes it away.
    ClientSubs::DisableStopButton();
    for (FakeListWindow* w : {&a, &b})
        EXPECT_TRUE(w->stopPanel.visible && !w->stopPanel.enabled);
    ClientSubs::HideStopButton();
    for (FakeListWindow* w : {&a, &b})
        EXPECT_FALSE(w->stopPanel.visible);
}

TEST_F(WindowRegistry, TheActiveMainWindowIsTheOneThatSaysSo)
{
    FakeListWindow list;
    FakeReportWindow report;
    ClientSubs::AddForm(list);
    ClientSubs::AddForm(report);
    // Being registered is not enough: with no window reporting itself active the answer is null. A
    // report window can be the active one as well as a list.
    EXPECT_EQ(ActiveMainWindow(), nullptr);
    report.active = true;
    EXPECT_EQ(ActiveMainWindow(), &report);
}

} // namespace
