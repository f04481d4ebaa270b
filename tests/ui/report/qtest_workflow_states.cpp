// Which workflow commands the windows offer, as tables: the list window's
// toolbar, Edit menu and pop-up by the selected row's status, AllowWork, the
// rows and the connection; the report window's view toolbar and workflow
// menu by the status shown. Also that each item reaches its command.
#include "../ListFixture.h"
#include "tests/support/Texts.h"

#include "ScriptedPrompt.h"
#include "core/ConnectionStates.h"
#include "core/UTIL.h"
#include "core/gui/ComboBox.h"
#include "model/ClientSubs_Forms.h"
#include "model/system/KEY.h"
#include "model/system/clsUser.h"
#include "tests/ui/report/ReportWindowInternals.h"
#include "ui/list/rules/ProblemListRows.h"
#include "ui/list/frmProblemList.h"
#include "ui/report/frmProblemReport.h"

#include <QAction>
#include <QMenu>
#include <QtTest>

using namespace fixtures;

using Internals = ReportWindowInternals;

namespace {

// Runs the real list and report windows over a project with generated reports and compares the set
// of enabled commands with data tables. Each case goes the same way: change a status, a setting,
// the user or the connection, call the window's update method or emit the menu's signal, then read
// back which keys are on. The order matters, because the states are read as the last update left
// them. The fixture is rebuilt around every case, since the tests change shared global state such
// as the user name and the connection. These seven keys are the common part of button and item
// names, so one list serves toolbar, menus and pop-up.
const QStringList WorkflowKeys{"Assign", "Postpone", "Investigate", "Resolve", "Verify", "Fail", "Close"};

// Takes the list by value, so the caller's copy keeps its order. QCOMPARE on string lists is
// sensitive to order, so expected and collected keys both pass through here and the tables may
// list keys freely.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

} // namespace

// QtTest runs the private slots as tests, feeds a slot from the one of the same name ending in
// _data, and calls init and cleanup around each data row. The helpers above the slots section are
// therefore not run as tests.
class WorkflowStatesTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ListProject> p;
    std::unique_ptr<ScriptedPrompt> prompt;
    // Not owned here: cleanup deletes the window through the global list of forms and then clears
    // this pointer.
    frmProblemList* w = nullptr;

    // The toolbar buttons, Edit menu items and pop-up items that are on.
    QStringList toolbarOn() const
    {
        QStringList on;
        // The toolbar is checked with both print keys and without Delete; itemsOn does the
        // reverse.
        for (const QString& key : WorkflowKeys + QStringList{"Append", "Modify", "PrintProblemReport", "PrintList"})
            if (w->Buttons(key)->isEnabled())
                on << key;
        return sorted(on);
    }

    // The prefix picks the menu: "mnu" with "Assign" reads the Edit menu's mnuAssign,
    // "mnuEditPopUp" reads the pop-up's item for the same key.
    QStringList itemsOn(const QString& prefix) const
    {
        QStringList on;
        for (const QString& key : WorkflowKeys + QStringList{"Append", "Modify", "Delete"})
            if (w->itemNamed(prefix + key)->isEnabled())
                on << key;
        return sorted(on);
    }

    // Emits the signal directly, so the handler that sets the item states runs without a menu
    // being shown on screen.
    void openEditMenu() { emit w->menuNamed(QStringLiteral("mnuEditQx"))->aboutToShow(); }

    // The first row selected, showing the status.
    void selectWithStatus(int status)
    {
        w->lstProblems()->SetRow(1);
        // The status goes into the list's cell, not into a saved report, so a test can also use an
        // id such as 12. The update has to follow, or the buttons would still show the earlier
        // status.
        w->lstProblems()->SetTextMatrix(1, ProblemListRows::StatusIdColumn, QString::number(status));
        w->EnableDisableButtons();
    }

private slots:
    void init()
    {
        p = std::make_unique<ListProject>();
        prompt = std::make_unique<ScriptedPrompt>();
        KEY::State().gcolUsers = std::make_shared<UserList>();
        // bob's string has dots where pat's has A, P, F, C, M, D and S. itemsReachTheirCommands
        // relies on that: it signs in as bob and expects refusals.
        for (const auto& [name, privileges] : {std::pair{"pat", "OAPIRVFC  AMDS"}, std::pair{"bob", "O..IRV..  A..."}}) {
            auto u = std::make_shared<clsUser>();
            u->Name = QString::fromLatin1(name);
            u->setPrivileges(QString::fromLatin1(privileges));
            KEY::State().gcolUsers->Add(u, u->Name);
        }
        ReportRows::InsertGenerated(p->project->MdbPathname(), *p->project, 6);
        // Saved before the window is used, because the Edit menu reads the configuration from its
        // file.
        p->project->SaveProjectConfiguration();
        w = static_cast<frmProblemList*>(frmProblemList::NewProblemList(p->project));
        w->Init_ProbListView_Settings();
        w->ShowForm();
        w->DoQuery(QRY().gobjListAllProblemsQuery);
        // The tests select the first row, so an empty list would make them meaningless. A failure
        // in init makes QtTest skip the test function.
        QVERIFY(w->lstProblems()->Model().RowCount() > 0);
    }

    void cleanup()
    {
        // The pointers are collected first, so the loop over the forms is over before a window is
        // deleted. Report windows opened by a test are in that list too.
        QList<QWidget*> windows;
        for (IMainWindow* f : FORMS().gcolForms)
            windows << dynamic_cast<QWidget*>(f);
        qDeleteAll(windows);
        // Carries out deletions queued with deleteLater now, while the project and the global
        // state still exist. That is also why the project is released last.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        w = nullptr;
        KEY::ResetState();
        prompt.reset();
        p.reset();
    }

    void listStatesByStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("allowWork");
        QTest::addColumn<QStringList>("workflow");
        QTest::newRow("New") << 1 << 0 << QStringList{"Assign", "Postpone"};
        // Only the value 1 adds Investigate and Resolve to a new report; 2 gives the same result
        // as 0. The Resolved, Closed and unexpected rows also use 1, to show that it adds nothing
        // there.
        QTest::newRow("New, AllowWork 1") << 1 << 1 << QStringList{"Assign", "Postpone", "Investigate", "Resolve"};
        QTest::newRow("New, AllowWork 2") << 1 << 2 << QStringList{"Assign", "Postpone"};
        QTest::newRow("Assigned") << 2 << 0 << QStringList{"Postpone", "Investigate", "Resolve"};
        QTest::newRow("Investigated") << 3 << 0 << QStringList{"Postpone", "Resolve"};
        QTest::newRow("Resolved") << 4 << 1 << QStringList{"Verify", "Fail"};
        QTest::newRow("Failed") << 5 << 0 << QStringList{"Resolve"};
        QTest::newRow("Verified") << 6 << 0 << QStringList{"Close"};
        QTest::newRow("Postponed") << 7 << 0 << QStringList{"Assign"};
        QTest::newRow("Closed") << 8 << 1 << QStringList{};
        QTest::newRow("unexpected") << 12 << 1 << QStringList{};
    }

    // Takes each row through three connection states in the same window, so it also shows that
    // buttons switched off offline come back. For Assigned the toolbar has 3 workflow keys plus 4
    // others, 7 in all, then only the 2 prints, then 7 again.
    void listStatesByStatus()
    {
        QFETCH(int, status);
        QFETCH(int, allowWork);
        QFETCH(QStringList, workflow);
        p->project->AllowWork = qint16(allowWork);
        // Saved as well as set in memory, so the Edit menu finds the same value when it reads the
        // file.
        p->project->SaveProjectConfiguration();
        selectWithStatus(status);
        QCOMPARE(toolbarOn(), sorted(workflow + QStringList{"Append", "Modify", "PrintProblemReport", "PrintList"}));
        openEditMenu();
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(itemsOn("mnu"), sorted(workflow + QStringList{"Append", "Modify", "Delete"}));
        QCOMPARE(itemsOn("mnuEditPopUp"), itemsOn("mnu"));
        // Buttons and items outside the rule are left as they are.
        QVERIFY(w->itemNamed("mnuNew")->isEnabled());
        QVERIFY(w->itemNamed("mnuViewGoto")->isEnabled());

        // Offline: no workflow button, no Append or Modify, both prints; the
        // pop-up all off while the Edit menu keeps its states.
        RunState().gstrConnectionState = ConnectionStates::Offline;
        w->EnableDisableButtons();
        QCOMPARE(toolbarOn(), sorted({"PrintProblemReport", "PrintList"}));
        openEditMenu();
        QCOMPARE(itemsOn("mnu"), sorted(workflow + QStringList{"Append", "Modify", "Delete"}));
        QCOMPARE(itemsOn("mnuEditPopUp"), QStringList());

        // Disconnected takes nothing away.
        RunState().gstrConnectionState = ConnectionStates::Disconnected;
        w->EnableDisableButtons();
        QCOMPARE(toolbarOn(), sorted(workflow + QStringList{"Append", "Modify", "PrintProblemReport", "PrintList"}));
    }

    // The Edit menu reads the configuration file again as it opens; the
    // toolbar follows at its next update.
    void editMenuSeesAChangedAllowWork()
    {
        selectWithStatus(1);
        // The change is made on a copy, so the project object the window was given keeps its old
        // value and only the file carries the new one.
        clsProjectConfiguration changed = *p->project;
        changed.AllowWork = 1;
        changed.SaveProjectConfiguration();
        QVERIFY(!w->Buttons("Investigate")->isEnabled());
        openEditMenu();
        QVERIFY(w->itemNamed("mnuInvestigate")->isEnabled());
        QVERIFY(w->itemNamed("mnuResolve")->isEnabled());
        // Repeats the check made before the menu opened: opening it must not switch the toolbar
        // button on by itself.
        QVERIFY(!w->Buttons("Investigate")->isEnabled());
        w->EnableDisableButtons();
        QVERIFY(w->Buttons("Investigate")->isEnabled());
    }

    void emptyListAndNoSelection()
    {
        w->lstProblems()->SetRow(-1);
        w->EnableDisableButtons();
        // Without a selected row only the list can be printed; once the list is empty, further
        // down, that button goes off too.
        QCOMPARE(toolbarOn(), QStringList{"PrintList"});
        openEditMenu();
        QCOMPARE(itemsOn("mnu"), sorted({"Append", "Modify", "Delete"}));

        // An empty list: nothing in the menu; the pop-up, which never opens
        // over an empty list, keeps its states.
        selectWithStatus(4);
        openEditMenu();
        // Status 4 leaves Verify and Fail on in the pop-up, so states that are kept can be told
        // from states that were cleared.
        const QStringList popupBefore = itemsOn("mnuEditPopUp");
        auto none = std::make_shared<clsQuery>(*QRY().gobjListAllProblemsQuery);
        auto rule = std::make_shared<clsQueryRule>();
        rule->Letter = "A";
        rule->FieldName = "Number";
        rule->Relation = "equals";
        rule->FieldValue = "99999";
        none->Rules.Add(rule, "A");
        // The condition refers to the rule by its letter. No generated report should have the
        // number 99999, and the row count below confirms it.
        none->Condition = "A";
        w->DoQuery(none);
        QCOMPARE(w->lstProblems()->Model().RowCount(), 0);
        QCOMPARE(toolbarOn(), QStringList());
        openEditMenu();
        QCOMPARE(itemsOn("mnu"), QStringList());
        QCOMPARE(itemsOn("mnuEditPopUp"), popupBefore);
    }

    // Each menu and pop-up item reaches its command: a user without the
    // privilege gets that command's refusal and no window opens.
    void itemsReachTheirCommands_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("refusal");
        QTest::addColumn<int>("title");
        // In each row the title's text number is the refusal's plus one.
        QTest::newRow("Assign") << "Assign" << 5336 << 5337;
        QTest::newRow("Postpone") << "Postpone" << 5346 << 5347;
        QTest::newRow("Fail") << "Fail" << 5342 << 5343;
        QTest::newRow("Close") << "Close" << 5338 << 5339;
        QTest::newRow("Modify") << "Modify" << 5352 << 5353;
    }

    void itemsReachTheirCommands()
    {
        QFETCH(QString, key);
        QFETCH(int, refusal);
        QFETCH(int, title);
        Settings().gstrUserName = "bob";
        selectWithStatus(1);
        for (const QString& item : {"mnu" + key, "mnuEditPopUp" + key}) {
            // Cleared for each item, so that the count of 1 belongs to this trigger alone.
            prompt->asked.clear();
            // A disabled QAction ignores trigger(), and with status 1 Fail and Close are off, so
            // the item is switched on by hand to reach its command.
            w->itemNamed(item)->setEnabled(true);
            w->itemNamed(item)->trigger();
            QCOMPARE(prompt->asked.size(), 1);
            QCOMPARE(prompt->asked[0].text, text(refusal));
            QCOMPARE(prompt->asked[0].title, text(title));
            QCOMPARE(prompt->asked[0].icon, Vb::vbCritical);
            // The one form left is the list window itself.
            QCOMPARE(FORMS().gcolForms.Count(), 1);
        }
    }

    void newReportByPrivilege()
    {
        auto& users = *KEY::State().gcolUsers;
        // The first place loses the O that bob had from init. pat's string still has it, and the
        // same menu item then opens a window.
        users.Item("bob")->setPrivileges(".AP.......A...");
        Settings().gstrUserName = "bob";
        w->itemNamed("mnuNew")->trigger();
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(5354));
        QCOMPARE(prompt->asked[0].title, text(5355));
        QCOMPARE(FORMS().gcolForms.Count(), 1);

        Settings().gstrUserName = "pat";
        w->itemNamed("mnuNew")->trigger();
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(FORMS().gcolForms.Count(), 2);
        // The collection counts from 1: the list window is item 1 and the new report window item
        // 2.
        auto* r = dynamic_cast<frmProblemReport*>(FORMS().gcolForms.Item(2));
        QVERIFY(r && r->isVisible());
        QCOMPARE(Internals::mintTransaction(*r), qint16(1));
        QCOMPARE(r->ParentForm.data(), w);
    }

    // Both Edit menus of the report window carry the access key Alt+E; only
    // the one on the menu bar keeps it, so the key opens the menu shown.
    void oneAccessKeyPerEditMenu()
    {
        qint32 number = w->lstProblems()->Model().Number(0);
        w->ViewQX(number);
        auto* view = dynamic_cast<frmProblemReport*>(FORMS().gcolForms.Item(2));
        QVERIFY(view);
        // In Qt an ampersand marks the access key. Two visible menus sharing one would make the
        // shortcut ambiguous, so the viewing window marks mnuEditProblem and the editing window
        // below marks mnuEdit.
        QCOMPARE(view->menuNamed("mnuEditProblem")->menuAction()->text(), QStringLiteral("&Edit"));
        QCOMPARE(view->menuNamed("mnuEdit")->menuAction()->text(), QStringLiteral("Edit"));
        w->mnuNew_Click();
        auto* edit = dynamic_cast<frmProblemReport*>(FORMS().gcolForms.Item(3));
        QVERIFY(edit && edit->isVisible());
        QCOMPARE(edit->menuNamed("mnuEdit")->menuAction()->text(), QStringLiteral("&Edit"));
        QCOMPARE(edit->menuNamed("mnuEditProblem")->menuAction()->text(), QStringLiteral("Edit"));
        QVERIFY(!edit->menuNamed("mnuEditProblem")->menuAction()->isVisible());
    }

    // The report window: its view toolbar and workflow menu by the status shown.
    void reportWindowStatesByStatus_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("allowWork");
        QTest::addColumn<QStringList>("workflow");
        // The report window is given the status as text, not as an id, so the table holds the
        // texts; "Reopened" stands for one outside the known set.
        QTest::newRow("New") << text(3528) << 0 << QStringList{"Assign", "Postpone"};
        QTest::newRow("New, AllowWork 1") << text(3528) << 1 << QStringList{"Assign", "Postpone", "Investigate", "Resolve"};
        QTest::newRow("Assigned") << text(4503) << 0 << QStringList{"Postpone", "Investigate", "Resolve"};
        QTest::newRow("Investigated") << text(4504) << 0 << QStringList{"Postpone", "Resolve"};
        QTest::newRow("Resolved") << text(4505) << 0 << QStringList{"Verify", "Fail"};
        QTest::newRow("Failed") << text(4507) << 0 << QStringList{"Resolve"};
        QTest::newRow("Verified") << text(4506) << 0 << QStringList{"Close"};
        QTest::newRow("Postponed") << text(4508) << 0 << QStringList{"Assign"};
        QTest::newRow("Closed") << text(4509) << 1 << QStringList{};
        QTest::newRow("unknown text") << QString("Reopened") << 1 << QStringList{};
    }

    void reportWindowStatesByStatus()
    {
        QFETCH(QString, shown);
        QFETCH(int, allowWork);
        QFETCH(QStringList, workflow);
        // Set before the report window opens, and in memory only, unlike in the list test.
        p->project->AllowWork = qint16(allowWork);
        qint32 number = w->lstProblems()->Model().Number(0);
        w->ViewQX(number);
        auto* r = dynamic_cast<frmProblemReport*>(FORMS().gcolForms.Item(2));
        QVERIFY(r);
        // Changes what the window's status box shows, not the report itself. Toolbar and menu have
        // separate update methods, so both are called before the states are read.
        UTIL::SelectOrAddListItem(shown, *r->cmbStatus);
        r->EnableToolbarButtons();
        r->ViewModeMenus();
        // Collects from the workflow menu when true and from the view toolbar when false. Both use
        // the same keys, so one expected list covers them.
        const auto on = [&](bool menu) {
            QStringList keys;
            for (const QString& key : WorkflowKeys + QStringList{"Append", "Modify"})
                if ((menu ? r->itemNamed("mnuEdit" + key) : r->tlbViewButton(key))->isEnabled())
                    keys << key;
            return sorted(keys);
        };
        const QStringList expected = sorted(workflow + QStringList{"Append", "Modify"});
        QCOMPARE(on(false), expected);
        QCOMPARE(on(true), expected);
        // Offline nothing at all.
        RunState().gstrConnectionState = ConnectionStates::Offline;
        // Unlike the list window's Edit menu, which keeps its states offline, this window must
        // switch off its menu items as well as its buttons.
        r->EnableToolbarButtons();
        r->ViewModeMenus();
        QCOMPARE(on(false), QStringList());
        QCOMPARE(on(true), QStringList());
        QVERIFY(prompt->errors.isEmpty());
    }
};

// Supplies main with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(WorkflowStatesTest)
#include "qtest_workflow_states.moc"
