// The problem list window: load, running queries and views into the grid,
// single-row updates, view widths, activation, closing and File > Exit.
#include "ListFixture.h"
#include "tests/support/Texts.h"

#include "ScriptedPrompt.h"
#include "core/gui/ActiveForm.h"
#include "core/gui/ComboBox.h"
#include "core/gui/FormUtil.h"
#include "core/gui/MenuItems.h"
#include "model/ClientSubs_Forms.h"
#include "model/query/SavedFiles.h"
#include "model/query/clsQueryRule.h"
#include "model/report/clsProblemReport.h"
#include "startup/INIT.h"
#include "ui/list/frmProblemList.h"
#include "ui/query/rules/ViewBuilderRules.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace fixtures;

namespace {

// Lets windows closed with Qt::WA_DeleteOnClose go.

} // namespace

// Qt Test runs each private slot as a test, apart from init, cleanup and the _data tables. The
// tests drive real windows against the program's global state (Settings, RunState, VIEW, FORMS,
// QRY), so a setting a window reads while opening has to be written before open(), and a later
// change needs the call that applies it.
class ProblemListTest : public QObject {
    Q_OBJECT
private:
    // Destroyed last in cleanup, because the windows hold its project and the tests read its files
    // and its count of quits up to the end.
    std::unique_ptr<ListProject> p;
    // Stands in for the user's message boxes: questions pile up in asked and errors in errors. A
    // test that counts only the messages of a later step clears asked first.
    std::unique_ptr<ScriptedPrompt> prompt;

    // Opens a list window on the fixture's project and lays out its view, without showing it. The
    // caller need not delete it, since cleanup closes what is still open. As the window stays
    // hidden, tests ask isVisibleTo(w) rather than isVisible(), which would be false for every
    // child.
    frmProblemList* open()
    {
        auto* w = static_cast<frmProblemList*>(frmProblemList::NewProblemList(p->project));
        w->Init_ProbListView_Settings();
        return w;
    }

    QList<ScriptedPrompt::ShownError> errors() const { return prompt->errors; }

private slots:
    // Runs before every test function and before every row of a data-driven one, so no row sees
    // the project or the messages of the row before.
    void init()
    {
        p = std::make_unique<ListProject>();
        prompt = std::make_unique<ScriptedPrompt>();
    }

    void cleanup()
    {
        // The windows go first, while the project and the prompt they may still use exist.
        deleteOpenWindows();
        prompt.reset();
        p.reset();
    }

    void loadOffline()
    {
        // Set before open(), so that the window starts out offline rather than being switched over
        // later.
        RunState().gstrConnectionState = "Offline";
        Settings().gstrShowToolbar = "Yes";
        // Two report files give two menu entries. The second is checked below to read "Open
        // items", without its extension, and the third entry to stay hidden.
        p->writeFile("VANTRELDB/reports.cfg", "Weekly.rpt\r\nOpen items.rpt\r\n");
        frmProblemList* w = open();
        QCOMPARE(w->Tag, QString("Tag1"));
        QCOMPARE(FORMS().gcolForms.Count(), 1);
        QVERIFY(!w->menuNamed("mnuEditQx")->menuAction()->isEnabled());
        QVERIFY(!w->itemNamed("mnuQueryRefresh")->isEnabled());
        QVERIFY(!w->itemNamed("mnuManageReports")->isEnabled());
        QVERIFY(w->menuNamed("mnuView")->menuAction()->isEnabled());
        // "Yes" is not "yes": no toolbar.
        QVERIFY(!w->toolbar()->isVisibleTo(w));
        // The hidden item still gets its text, so the text is checked apart from the visibility.
        QVERIFY(!w->itemNamed("mnuDatabaseRepairUtility")->isVisible());
        QCOMPARE(w->itemNamed("mnuDatabaseRepairUtility")->text(), text(5324));
        QCOMPARE(w->CurrentView(), VIEW().gobjLastUsedView);
        QCOMPARE(w->stopPanel()->text(), QString(" Stop Update "));
        // The panel exists with its caption from the start but is hidden until an update runs; see
        // stopPanel for its life after that.
        QVERIFY(!w->stopPanel()->isVisibleTo(w));
        QCOMPARE(w->findChild<QAction*>("mnuReportSaved2")->text(), QString("Open items"));
        QVERIFY(w->findChild<QAction*>("mnuReportSaved2")->isVisible());
        QVERIFY(!w->findChild<QAction*>("mnuReportSaved3")->isVisible());
        QVERIFY(errors().isEmpty());
    }

    void loadConnected()
    {
        // The fixture's own settings are used as they are, so this is the counterpart of
        // loadOffline: the same menus and the toolbar, now available.
        frmProblemList* w = open();
        QVERIFY(w->menuNamed("mnuEditQx")->menuAction()->isEnabled());
        QVERIFY(w->toolbar()->isVisibleTo(w));
        QCOMPARE(w->cmbSearchText()->currentText(), QString());
        // Every keyed button has its picture; the workflow buttons wait for a selected report.
        for (const char* key : {"NewProject", "Assign", "Goto", "RefreshQuery"})
            QVERIFY2(!w->Buttons(key)->icon().isNull(), key);
        // No query has run yet, so there is no selected report for Assign to work on, while Goto
        // and RefreshQuery need none.
        QVERIFY(!w->Buttons("Assign")->isEnabled());
        QVERIFY(w->Buttons("Goto")->isEnabled());
        QVERIFY(w->Buttons("RefreshQuery")->isEnabled());
        QVERIFY(w->itemNamed("mnuExit")->isEnabled());
        QCOMPARE(w->itemNamed("mnuExit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
        QVERIFY(w->itemNamed("mnuNewProject")->isEnabled());
        QVERIFY(errors().isEmpty());
    }

    void textsOfMenusAndButtons()
    {
        frmProblemList* w = open();
        QCOMPARE(w->menuNamed("mnuFile")->title(), text(5301));
        QCOMPARE(w->menuNamed("mnuHelp")->title(), text(3902));
        QCOMPARE(w->itemNamed("mnuExit")->text(), text(9214));
        // The Edit menu's and the pop-up menu's same commands read the same.
        QCOMPARE(w->itemNamed("mnuDelete")->text(), text(5312));
        // The pop-up items are objects of their own with names of their own, so a text changed for
        // one menu has to be changed for the other too.
        QCOMPARE(w->itemNamed("mnuEditPopUpDelete")->text(), text(5312));
        QCOMPARE(w->itemNamed("mnuEditPopUpAssign")->text(), w->itemNamed("mnuAssign")->text());
        // Close: menu item 3113, toolbar button 3536.
        QCOMPARE(w->itemNamed("mnuClose")->text(), text(3113));
        QCOMPARE(w->Buttons("Close")->toolTip(), text(3536));
        // Guards the two checks above: if both texts were equal, a mix-up of menu text and tool
        // tip would pass unseen.
        QVERIFY(text(3113) != text(3536));
        QCOMPARE(w->Buttons("StartupQuery")->toolTip(), text(4807));
        QCOMPARE(w->cmbSearchText()->toolTip(), text(5398));
        // Saved-item and report entries, separators and the caption keep theirs.
        QCOMPARE(w->windowTitle(), QString("Problem List"));
    }

    // Every item of the menus, the pop-up and the toolbar runs a command when
    // it is chosen, or is disabled; with rows listed and a row selected, and
    // with none.
    void everyEnabledItemRunsACommand()
    {
        // The menus read the configuration file again as they open; the
        // editors and report windows are there, as in the program.
        p->project->SaveProjectConfiguration();
        frmProblemList* w = open();
        // The signal is looked up as a QMetaMethod because isSignalConnected takes one.
        const QMetaMethod triggered = QMetaMethod::fromSignal(&QAction::triggered);
        // Asks an item, legally, whether anything listens to it.
        struct Listened : QAction {
            using QAction::isSignalConnected;
        };
        // isSignalConnected is protected in QObject. The using declaration makes its name
        // reachable here, and the resulting pointer has the type of a QObject member, so it can be
        // called on any QAction without a cast.
        const auto connected = &Listened::isSignalConnected;
        // The empty list goes first, so in both passes the expected row count is just the number
        // of reports inserted in that pass.
        for (const int rows : {0, 5}) {
            ReportRows::InsertGenerated(p->project->MdbPathname(), *p->project, rows);
            w->DoQuery(QRY().gobjListAllProblemsQuery);
            QCOMPARE(w->lstProblems()->Model().RowCount(), rows);
            // No menu is really popped up, so the signal is sent by hand. Whatever the menus fill
            // in or enable on opening is then up to date before the items are checked.
            for (QMenu* menu : w->findChildren<QMenu*>())
                emit menu->aboutToShow();
            for (QAction* item : w->findChildren<QAction*>()) {
                // Left out are separators, actions that only open a submenu, actions without a
                // name and disabled ones. The rest must have a listener, or choosing them would do
                // nothing.
                if (item->isSeparator() || item->menu() || item->objectName().isEmpty() || !item->isEnabled())
                    continue;
                QVERIFY2((item->*connected)(triggered), qPrintable(item->objectName()));
            }
        }
        QVERIFY(errors().isEmpty());
    }

    // Only the exact text "last" selects the last of the 30 rows. "Last" and an unknown word both
    // fall back to row 1, so the comparison is case-sensitive.
    void queryFillsTheList_data()
    {
        QTest::addColumn<QString>("selectedAfterQuery");
        QTest::addColumn<qint32>("row");
        QTest::newRow("last") << "last" << 30;
        QTest::newRow("first") << "first" << 1;
        QTest::newRow("Last") << "Last" << 1;
        QTest::newRow("other") << "middle" << 1;
    }

    void queryFillsTheList()
    {
        QFETCH(QString, selectedAfterQuery);
        QFETCH(qint32, row);
        // Read when the query has filled the grid, so it must be set before DoQuery.
        Settings().gstrProblemSelectedAfterQuery = selectedAfterQuery;
        ReportRows::InsertGenerated(p->project->MdbPathname(), *p->project, 30);
        frmProblemList* w = open();
        // The window is really shown here because isVisible() on the grid is checked below, and
        // that needs a visible parent.
        w->ShowForm();
        w->DoQuery(QRY().gobjListAllProblemsQuery);
        QVERIFY(errors().isEmpty());
        QCOMPARE(w->windowTitle(), "Demo Project: " + text(4809) + " [30]");
        // Row 0 is the header, so 30 reports make 31 rows, and the valid rows for a report are 1
        // to 30.
        QCOMPARE(w->lstProblems()->Rows(), 31);
        QCOMPARE(w->lstProblems()->Row(), row);
        // The generated reports are numbered from 1 in list order, so the selected report's number
        // equals its row.
        QCOMPARE(w->mlngQxNumber, row);
        QVERIFY(w->lstProblems()->isVisible());
        QCOMPARE(w->CurrentQuery(), QRY().gobjListAllProblemsQuery);
        QCOMPARE(w->CurrentView(), VIEW().gobjDefaultView);
        // A run also makes its view the last used one, which is what a window opened later starts
        // with.
        QCOMPARE(VIEW().gobjLastUsedView, VIEW().gobjDefaultView);
        // Columns: number and status id hidden, then the view's fields.
        QCOMPARE(w->lstProblems()->Model().columnCount(), 2 + VIEW().gobjDefaultView->ViewFields.Count());
        QVERIFY(w->lstProblems()->isColumnHidden(0));
        QVERIFY(w->lstProblems()->isColumnHidden(1));
        // Grid column 2 is the view's first field, because columns 0 and 1 are the hidden number
        // and status id. Row 0 holds the column labels.
        QCOMPARE(w->lstProblems()->TextMatrix(row, 2), QString::number(row));
        QCOMPARE(w->lstProblems()->TextMatrix(0, 3), text(5511));
        // Every wait state begun during the run has been ended again, otherwise the pointer would
        // stay an hourglass.
        QCOMPARE(prompt->waitDepth, 0);
        // The lock can be taken only because the run gave it back. A run that kept it would make
        // the next query report a busy database.
        QVERIFY(Mutex::MutexTryLock(p->project->MdbPathname()));
    }

    void queryThatSelectsNothing()
    {
        ReportRows::InsertGenerated(p->project->MdbPathname(), *p->project, 5);
        frmProblemList* w = open();
        auto q = ListProject::query("Nothing");
        auto r = std::make_shared<clsQueryRule>();
        r->Letter = "A";
        r->FieldName = "Title";
        r->Relation = "equals";
        r->FieldValue = "no such title";
        // The rule is stored under its letter, and the condition names rules by that letter.
        // Condition "A" therefore means this one rule, which no generated title meets.
        q->Rules.Add(r, QStringLiteral("A"));
        q->Condition = "A";
        w->DoQuery(q);
        QVERIFY(errors().isEmpty());
        QCOMPARE(w->windowTitle(), QString("Demo Project: Nothing [0]"));
        // Only the header row is left. Row -1 and report number 0 together stand for "nothing
        // selected", and code that uses either must expect them.
        QCOMPARE(w->lstProblems()->Rows(), 1);
        QCOMPARE(w->lstProblems()->Row(), -1);
        QCOMPARE(w->mlngQxNumber, 0);
        QVERIFY(w->lstProblems()->isVisibleTo(w));
    }

    void refusedRunsLeaveTheList()
    {
        // Four reports make five grid rows with the header; the row counts below show that a
        // refused run left them alone.
        ReportRows::InsertGenerated(p->project->MdbPathname(), *p->project, 4);
        frmProblemList* w = open();
        w->DoQuery(QRY().gobjListAllProblemsQuery);
        const QString caption = w->windowTitle();

        // The database is busy: one warning, the update asked to stop.
        QVERIFY(Mutex::MutexTryLock(p->project->MdbPathname()));
        // The test itself holds the database's lock now, so the run below meets it as if another
        // update were going on.
        auto other = ListProject::query("Other");
        w->DoQuery(other);
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].title, text(5415));
        // The path may be shown with the platform's separators or with forward slashes, and either
        // form is accepted.
        QVERIFY(prompt->asked[0].text.contains(QDir::toNativeSeparators(p->project->MdbPathname()))
                || prompt->asked[0].text.contains(p->project->MdbPathname()));
        // The refused run sets the stop flag, so that the update holding the database can end.
        QVERIFY(RunState().gblnStopUpdate);
        QCOMPARE(w->windowTitle(), caption);
        QCOMPARE(w->lstProblems()->Rows(), 5);
        // The refused query is the current one all the same: the next run of
        // the current query is its run.
        QCOMPARE(w->CurrentQuery(), other);
        // The refused run must not release a lock it never got. If it did, this attempt would
        // succeed, and two updates could work on the database at once.
        QVERIFY(!Mutex::MutexTryLock(p->project->MdbPathname())); // still its owner's
        // The test gives its lock back here; without that the run below would be refused as well.
        Mutex::MutexUnlock(p->project->MdbPathname());
        w->DoQuery(w->CurrentQuery());
        QCOMPARE(w->windowTitle(), QString("Demo Project: Other [4]"));
        // Puts the first query's caption and rows back, so that the comparisons with caption after
        // the next refusal mean something.
        w->DoQuery(QRY().gobjListAllProblemsQuery);

        // A query the project cannot run: the reason, the list as it was.
        auto broken = ListProject::query("Broken", "No such view");
        // Drops the busy warning, so that the size checked below counts the messages of this run
        // alone.
        prompt->asked.clear();
        w->DoQuery(broken);
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].title, text(4519));
        // The reasons come as lines ended by carriage returns, and the last one is followed by an
        // empty line.
        QVERIFY(prompt->asked[0].text.endsWith("\r\r"));
        QCOMPARE(w->windowTitle(), caption);
        QCOMPARE(w->lstProblems()->Rows(), 5);
        QCOMPARE(w->CurrentQuery(), broken);

        // The built-in waiting query runs even when refused.
        auto waiting = std::make_shared<clsQuery>(*QRY().gobjWaitingForMeQuery);
        waiting->View = "No such view";
        prompt->asked.clear();
        w->DoQuery(waiting);
        QVERIFY(prompt->asked.isEmpty());
        QVERIFY(w->windowTitle().startsWith("Demo Project: " + text(8100)));
    }

    void viewsOfARun()
    {
        ReportRows::InsertGenerated(p->project->MdbPathname(), *p->project, 3);
        frmProblemList* w = open();
        // A view with a field the project no longer has: the default view.
        auto gone = ListProject::view("Gone", {"Title", "Removed"});
        w->DoQueryView(QRY().gobjListAllProblemsQuery, gone);
        // A view that no longer fits the project is replaced without a message, unlike a query
        // that names an unknown view, which is refused.
        QVERIFY(prompt->asked.isEmpty());
        QCOMPARE(w->CurrentView(), VIEW().gobjDefaultView);

        // A saved view named by the query, and the start-up view.
        auto saved = ListProject::view("Dates", {"Number", "OrigDate", "Due", "Urgent"});
        VIEW().gcolSavedViews.Add(saved, "Dates");
        // The query says "dates" and the view is stored as "Dates": the lookup of a saved view
        // ignores case.
        auto q = ListProject::query("By dates", "dates");
        w->DoQuery(q);
        QCOMPARE(w->CurrentView(), saved);
        // Two hidden columns and the view's four fields make six.
        QCOMPARE(w->lstProblems()->Model().columnCount(), 6);
        // Urgent is the fourth field, so it sits in grid column 5. A yes/no field shows a single
        // space as text and keeps its state as a check mark, so its value must be read with
        // CellChecked and not with TextMatrix.
        QCOMPARE(w->lstProblems()->TextMatrix(3, 5), QString(" "));
        QVERIFY(w->lstProblems()->CellChecked(3, 5));
        QVERIFY(!w->lstProblems()->CellChecked(2, 5));

        auto startup = ListProject::view("Start", {"Title"});
        VIEW().gobjStartupView = startup;
        // Only the built-in waiting query may name it: no other query passes the check with it.
        auto viaStartup = std::make_shared<clsQuery>(*QRY().gobjWaitingForMeQuery);
        viaStartup->View = "Startup View";
        w->DoQuery(viaStartup);
        QCOMPARE(w->CurrentView(), startup);
        // The start-up view is used as an object, not copied, and becomes the last used view as
        // any other would.
        QCOMPARE(VIEW().gobjLastUsedView, startup);
        // The two hidden columns and the view's only field.
        QCOMPARE(w->lstProblems()->Model().columnCount(), 3);
    }

    void singleRowUpdates()
    {
        ReportRows::InsertGenerated(p->project->MdbPathname(), *p->project, 5);
        frmProblemList* w = open();
        QCOMPARE(w->FindQxListIndex(3), -1); // an empty list
        // With this view the grid columns are 0 number, 1 status id, 2 Number, 3 Title and 4
        // Urgent; the cell checks below count on that.
        auto v = ListProject::view("Mine", {"Number", "Title", "Urgent"});
        w->DoQueryView(QRY().gobjListAllProblemsQuery, v);
        QCOMPARE(w->lstProblems()->Row(), 5);
        QCOMPARE(w->FindQxListIndex(5), 5); // the selected row, without a scan
        QCOMPARE(w->FindQxListIndex(2), 2);
        // A number that is not listed gives -1, the same answer as an empty list, so a caller has
        // to test for it before using the result as a row.
        QCOMPARE(w->FindQxListIndex(77), -1);

        clsProblemReport r;
        r.Number = 2;
        r.Status = 6;
        // The tab is there on purpose: list items separate their columns by tabs, so one left in a
        // title would push the later fields a column to the right.
        r.Title = "Changed\ttitle";
        auto urgent = std::make_shared<clsCustomFieldSetting>();
        urgent->Name = "Urgent";
        urgent->Value = "1";
        r.Fields.Add(urgent, "Urgent");
        // The order is number, status id, then the view's fields. The title's tab has become two
        // spaces, and Urgent is a lone space because its check mark is set apart from the text.
        QCOMPARE(w->MakeListItem(r), QString("2\t6\t2\tChanged  title\t "));
        w->AddQxToList(r);
        QCOMPARE(w->lstProblems()->Rows(), 6); // rewritten in its place
        // Updating a report also selects its row: the selection moves from row 5 to row 2.
        QCOMPARE(w->lstProblems()->Row(), 2);
        QCOMPARE(w->lstProblems()->TextMatrix(2, 3), QString("Changed  title"));
        QCOMPARE(w->lstProblems()->TextMatrix(2, 1), QString("6"));
        QVERIFY(w->lstProblems()->CellChecked(2, 4));

        r.Number = 40;
        // Changed through the shared pointer, so the report carries "0" from here on and the new
        // row must come out unchecked.
        urgent->Value = "0";
        w->AddQxToList(r);
        // Report 40 is not listed, so it is added instead of rewritten: six rows become seven, and
        // the new row is 6.
        QCOMPARE(w->lstProblems()->Rows(), 7); // appended at the end
        QCOMPARE(w->lstProblems()->Row(), 6);
        QCOMPARE(w->mlngQxNumber, 40);
        QCOMPARE(w->FindQxListIndex(40), 6);
        QVERIFY(!w->lstProblems()->CellChecked(6, 4));
        QVERIFY(errors().isEmpty());
    }

    void columnWidthsGoBackIntoTheView()
    {
        ReportRows::InsertGenerated(p->project->MdbPathname(), *p->project, 2);
        frmProblemList* w = open();
        auto v = ListProject::view("Wide", {"Number", "Title"});
        // A view with a file name has its widths written to that file by SaveViewSettings; the
        // default view further down has none.
        v->Pathname = p->path("Views/Wide.qxv");
        w->DoQueryView(QRY().gobjListAllProblemsQuery, v);
        // Grid column 3 is the view's second field: two hidden columns come first, the grid counts
        // from 0 and ViewFields from 1. Field n is therefore column n + 1.
        w->lstProblems()->SetColWidth(3, 3000);
        w->SaveViewSettings();
        QCOMPARE(v->ViewFields.Item(2)->Width, 3000);
        // The column that was not touched keeps the width it had.
        QCOMPARE(v->ViewFields.Item(1)->Width, 1005);
        QVERIFY(p->readFile("Views/Wide.qxv").contains("Title"));
        // The default view has no file: the widths change in memory only.
        w->DoQueryView(QRY().gobjListAllProblemsQuery, VIEW().gobjDefaultView);
        w->lstProblems()->SetColWidth(2, 1500);
        w->SaveViewSettings();
        QCOMPARE(VIEW().gobjDefaultView->ViewFields.Item(1)->Width, 1500);
        QVERIFY(!QFile::exists(p->path("Views/Default View.qxv")));
    }

    // Every column shows its label whole in the list font, however narrow
    // the view has it, also after the font grows; the view keeps its own
    // widths until the user drags a column's edge, and then takes that one.
    void columnsShowTheirLabelsWhole()
    {
        Settings().gstrShowColumnHeaders = QStringLiteral("yes");
        auto saved = ListProject::view("Narrow", {"Number", "Title", "Assigned To"});
        // Widths are in twips, 15 to the pixel here, so 600 is 40 pixels, too narrow for the label
        // "Assigned To".
        saved->ViewFields.Item(3)->Width = 600;
        saved->Pathname = p->path("Views/Narrow.qxv");
        QDir().mkpath(p->path("Views"));
        // Saved before any window uses the view, so that the file's text can be compared whole
        // after the window has widened its columns.
        saved->SaveToFile(saved->Pathname);
        const QString savedFile = p->readFile("Views/Narrow.qxv");
        // Kept because one case enlarges the global list font, and each case has to start from the
        // same size.
        const QString fontSize = Settings().gvntProblemListFontSize;
        // The cases share view objects: the last two use the same saved view, and the first uses
        // the program's default view. Each pass must therefore undo what it changes in them.
        struct Case {
            const char* name;
            std::shared_ptr<clsView> view;
            QString grownFontSize; // the list font after View Options' OK; empty: unchanged
        } cases[] = {
            {"default view", VIEW().gobjDefaultView, {}},
            {"saved view", saved, {}},
            {"saved view, a larger list font", saved, QStringLiteral("14")},
        };
        for (const Case& c : cases) {
            const QString name = QString::fromLatin1(c.name);
            QList<qint32> widths;
            // Taken before the window lays out the view, so these are the view's own widths and
            // not the wider ones on screen. The list counts from 0 while ViewFields counts from 1.
            for (const auto& f : c.view->ViewFields)
                widths << f->Width;
            frmProblemList* w = openListWindow(p->project);
            w->DoQueryView(QRY().gobjListAllProblemsQuery, c.view);
            if (!c.grownFontSize.isEmpty()) {
                Settings().gvntProblemListFontSize = c.grownFontSize;
                // Called after the query, so the columns have to be widened again in a grid that
                // is already filled.
                w->AdjustFormSize();
            }
            ProblemListGrid* grid = w->lstProblems();
            QHeaderView* header = grid->horizontalHeader();
            // Starts at 2 because the number and status id columns are hidden and have no label to
            // show. The size hint is the room Qt's header wants for the whole label.
            for (int column = 2; column < grid->Model().columnCount(); ++column)
                QVERIFY2(header->sectionSizeHint(column) <= grid->columnWidth(column),
                         qPrintable(name + ": " + grid->TextMatrix(0, column)));
            // Shown wider, stored as they were.
            w->SaveViewSettings();
            // Saving must tell a column widened for its label from one the user has set. If it
            // stored the width on screen, every view would grow just by being opened.
            for (int i = 1; i <= c.view->ViewFields.Count(); ++i)
                QCOMPARE(c.view->ViewFields.Item(i)->Width, widths.at(i - 1));
            if (c.view == saved)
                QCOMPARE(p->readFile("Views/Narrow.qxv"), savedFile);
            // The user drags the first column's right edge 40 pixels on.
            const int edge = header->sectionViewportPosition(2) + header->sectionSize(2) - 1;
            // Half the header's height, well inside the header, where only the distance to the
            // edge decides whether a press starts a resize.
            const int y = header->height() / 2;
            // The events go to the header's viewport, because a scroll area gets its mouse input
            // there. The press lands on the last pixel of the section, inside the zone where Qt
            // resizes the column.
            QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
            QTest::mouseMove(header->viewport(), QPoint(edge + 40, y));
            QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 40, y));
            // The drag alone puts the new width into the view, without a call to SaveViewSettings.
            // It is the width on screen, in twips, rounded to a whole number.
            QCOMPARE(c.view->ViewFields.Item(1)->Width, qint32(std::lround(grid->ColWidth(2))));
            QVERIFY2(c.view->ViewFields.Item(1)->Width > widths.at(0), qPrintable(name));
            // The other columns may be shown wider than stored, and the drag must not carry those
            // widths into the view along with its own.
            for (int i = 2; i <= c.view->ViewFields.Count(); ++i)
                QCOMPARE(c.view->ViewFields.Item(i)->Width, widths.at(i - 1));
            // The view object lives on in the next case, so the dragged width is taken back before
            // the window goes.
            c.view->ViewFields.Item(1)->Width = widths.at(0);
            Settings().gvntProblemListFontSize = fontSize;
            deleteOpenWindows();
        }
        QVERIFY(errors().isEmpty());
    }

    // Only the exact text "yes" shows the toolbar and the column headers. "Yes" and an empty
    // setting hide them just as "no" does.
    void layoutFollowsTheListOptions_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("shown");
        QTest::newRow("yes") << "yes" << true;
        QTest::newRow("no") << "no" << false;
        QTest::newRow("Yes") << "Yes" << false;
        QTest::newRow("empty") << "" << false;
    }

    void layoutFollowsTheListOptions()
    {
        QFETCH(QString, setting);
        QFETCH(bool, shown);
        frmProblemList* w = open();
        // The window has to be shown, since the toolbar's isVisible() and the grid's place in the
        // layout are checked.
        w->show();
        QTRY_VERIFY(w->toolbar()->isVisible());
        // The grid's top in window coordinates while the toolbar is there, the measure for both
        // outcomes below. Those comparisons wait with QTRY because the layout settles in the event
        // loop.
        const int withToolbar = w->lstProblems()->mapTo(w, QPoint(0, 0)).y();
        Settings().gstrShowToolbar = setting;
        Settings().gstrShowColumnHeaders = setting;
        // Changing the settings does nothing by itself; this call applies them to an open window.
        w->AdjustFormSize();
        QCOMPARE(w->toolbar()->isVisible(), shown);
        QCOMPARE(w->lstProblems()->HeaderRowVisible(), shown);
        // Without the toolbar the grid moves up to the top of the window's inside.
        if (shown)
            QTRY_COMPARE(w->lstProblems()->mapTo(w, QPoint(0, 0)).y(), withToolbar);
        else
            QTRY_VERIFY(w->lstProblems()->mapTo(w, QPoint(0, 0)).y() < withToolbar);
    }

    void storedGeometry()
    {
        // The four numbers are top, left, height and width, in twips. The negative place is moved
        // to 0, the height of 6000 is kept, and the width of 8000 gives way to the view's 9600.
        Settings().gstrListViewDimensions = "-300;-15;6000;8000;";
        frmProblemList* a = open();
        QCOMPARE(a->Top(), 0.0);
        QCOMPARE(a->Left(), 0.0);
        QCOMPARE(qRound(a->height() * 15.0), 6000);
        // Laying out the view gives the window the view's width.
        QCOMPARE(qRound(a->width() * 15.0), 9600);
        frmProblemList* b = open();
        // The first window is at 0, and the second opens 300 twips further down and to the right,
        // so it does not cover the first exactly.
        QCOMPARE(b->Top(), 300.0);
        QCOMPARE(b->Left(), 300.0);

        // Move takes left before top, the other way round from the stored text. With 480 by 640
        // pixels at 15 twips each, the text becomes 1395;1710;7200;9600.
        b->Move(1710, 1395);
        b->resize(640, 480);
        b->UpdateListViewDimensions();
        QCOMPARE(Settings().gstrListViewDimensions, QString("1395;1710;7200;9600;"));
        b->show();
        b->showMaximized();
        QTRY_VERIFY(b->windowState() & Qt::WindowMaximized);
        // A maximized window leaves the stored geometry as it is; otherwise the next window would
        // open with the size of the whole screen as its normal size.
        b->UpdateListViewDimensions();
        QCOMPARE(Settings().gstrListViewDimensions, QString("1395;1710;7200;9600;"));
    }

    // A stored value is read as it stands, but the window shown is never
    // smaller than its minimum nor larger than its screen, and what is
    // written back is the window's real geometry.
    void storedGeometryOutOfBounds()
    {
        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
        // The three texts are one with a word and empty fields, one with too few fields, and one
        // far larger than a screen.
        for (const char* stored : {"-5;abc;99999999;;", "100;200;", "0;0;99999999;99999999;"}) {
            Settings().gstrListViewDimensions = QString::fromLatin1(stored);
            frmProblemList* w = open();
            // The larger of the size set on the window and the one its contents ask for, taken
            // separately for each direction.
            const QSize minimum = w->minimumSize().expandedTo(w->minimumSizeHint());
            QVERIFY2(w->height() <= screen.height() && w->width() <= screen.width(), stored);
            QVERIFY2(w->height() >= minimum.height() && w->width() >= minimum.width(), stored);
            w->UpdateListViewDimensions();
            const QString written = Settings().gstrListViewDimensions;
            // Large numbers must not be written in exponent form, as in 1E+08; the fields are
            // expected as plain decimals.
            QVERIFY2(!written.contains(u'E'), qPrintable(written));
            const QStringList fields = written.split(u';');
            QCOMPARE(fields.at(0).toDouble(), w->Top());
            QCOMPARE(fields.at(1).toDouble(), w->Left());
            // Height and width are compared as whole twips, so a fraction from the conversion of
            // pixels does not matter.
            QCOMPARE(qRound(fields.at(2).toDouble()), qRound(Twips::FromY(w, w->height())));
            QCOMPARE(qRound(fields.at(3).toDouble()), qRound(Twips::FromX(w, w->width())));
            // Deleted before the next pass, because a window opened beside another takes a shifted
            // place instead of the stored one.
            delete w;
        }
    }

    // A view's window width that is no finite number leaves the window as
    // wide as it is; one wider than the screen fits it to the screen, for
    // the current view read at start and for a saved view chosen later.
    void aViewWidthBeyondRangeLeavesOrFitsTheWindow_data()
    {
        // The width is a text, as the view keeps it, which is why values that are no number can
        // reach the window at all.
        QTest::addColumn<QString>("width");
        QTest::addColumn<bool>("fitted");
        // 1e400 is beyond the range of a double, about 1.8e308, so it does not read as a finite
        // number. 1e38 further down is finite, so it counts as a real wish for a very wide window
        // and is cut to the screen.
        QTest::newRow("too large to hold") << "1e400" << false;
        QTest::newRow("too small to hold") << "-1e400" << false;
        QTest::newRow("no number") << "wide" << false;
        QTest::newRow("wider than any screen") << "1e38" << true;
        QTest::newRow("wider than the screen") << "99999999" << true;
    }

    void aViewWidthBeyondRangeLeavesOrFitsTheWindow()
    {
        QFETCH(QString, width);
        QFETCH(bool, fitted);
        // Builds a view with the width under test and writes it to the Views folder. The folder is
        // made first, as the view's file goes into it.
        const auto fileView = [&](const QString& name) {
            auto v = ListProject::view(name, {"Title", "Priority"});
            v->Width = width;
            const QString file = SavedFiles::PathOf(QStringLiteral("Views"), name, QStringLiteral(".qxv"));
            QDir().mkpath(QFileInfo(file).absolutePath());
            v->SaveToFile(file);
            return v;
        };
        // Fitted means that window and frame together fill the width available on the screen.
        // Otherwise the window must still have the 8000 twips it started with.
        const auto expectWidth = [&](frmProblemList* w, const char* how) {
            const int screen = w->screen()->availableGeometry().width();
            // A window not shown yet has no frame: room is left for the one it will get.
            const int frame = w->isVisible() ? w->frameGeometry().width() - w->geometry().width()
                                             : Twips::X(w, Twips::FrameWidth);
            QCOMPARE(w->width(), fitted ? screen - frame : Twips::X(w, 8000));
            QVERIFY2(errors().isEmpty(), how);
        };
        Settings().gstrListViewDimensions = "0;0;6000;8000;";
        // The view must be on disk under the current view's name before InitViewSetting reads it,
        // and both must come before the window opens.
        fileView(View::CurrentViewFileName);
        View::InitViewSetting();
        frmProblemList* w = open();
        expectWidth(w, "the current view at start");
        // Running the query lays the view out a second time, which must give the same width as at
        // the start.
        w->DoQuery(QRY().gobjListAllProblemsQuery);
        QCOMPARE(w->CurrentView()->Name, View::CurrentViewFileName);
        expectWidth(w, "the start's query");

        // Back to 8000 twips, so that a fitted width at the end can only come from choosing the
        // saved view.
        w->resize(Twips::X(w, 8000), w->height());
        View::AddToViewList(fileView(QStringLiteral("Chosen")));
        View::SetViewMenus();
        // The item is triggered as a click in the menu would do it. The entry exists only after
        // the view was added to the list and SetViewMenus has filled the menus.
        static_cast<ActionMenuItem&>(w->mnuViewSaved(1)).action()->trigger();
        QCOMPARE(w->CurrentView()->Name, QString("Chosen"));
        expectWidth(w, "a saved view chosen from the menu");
    }

    // A stored place off the screen, or one so large that it was written in
    // exponent form, still opens the window where the user sees it, and the
    // place written back reads as the window's own.
    void storedPlaceOffTheScreen()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // At 15 twips to the pixel the first place is 2000 pixels down and about 2667 to the
        // right. The second has a moderate place with a huge size, and the third is written in
        // exponent form.
        for (const char* stored : {"30000;40000;7200;9600;", "9000;19000;99999999;99999999;", "3e10;3e10;7200;9600;"}) {
            Settings().gstrListViewDimensions = QString::fromLatin1(stored);
            frmProblemList* w = open();
            QVERIFY2(screen.contains(QRect(w->pos(), w->size())), stored);
            w->UpdateListViewDimensions();
            const QString written = Settings().gstrListViewDimensions;
            QVERIFY2(!written.contains(u'E'), qPrintable(written));
            // Remembered before the window goes, so that the reopened one can be compared with it.
            const QPoint place = w->pos();
            delete w;
            frmProblemList* again = open();
            // What was written back must be a fixed point: reading it again gives the same place,
            // so the window does not wander from one start to the next.
            QCOMPARE(again->pos(), place);
            delete again;
        }
        QVERIFY(errors().isEmpty());
    }

    void activation()
    {
        frmProblemList* a = open();
        frmProblemList* b = open();
        // Gives the second window a view of its own, so that the last used view shows which window
        // was activated.
        auto v = ListProject::view("B's", {"Title"});
        b->DoQueryView(QRY().gobjListAllProblemsQuery, v);
        // Called directly, so the test does not depend on the platform handing the focus from
        // window to window.
        a->Form_Activate();
        // The window is cast to the interface so that two pointers of the same type are compared;
        // the same goes for the checks below.
        QCOMPARE(FORMS().gfrmProblemList, static_cast<IProblemListWindow*>(a));
        QCOMPARE(gfrmActiveForm().data(), static_cast<QWidget*>(a));
        QVERIFY(a->IsActiveForm());
        QCOMPARE(ActiveMainWindow(), static_cast<IMainWindow*>(a));
        QVERIFY(FORMS().gblnProblemListActive);
        QCOMPARE(VIEW().gobjLastUsedView, a->CurrentView());
        a->Form_Deactivate();
        // Deactivation clears only the flag that is checked here; which window's view was used
        // last is settled by the next activation.
        QVERIFY(!FORMS().gblnProblemListActive);
        b->Form_Activate();
        QCOMPARE(VIEW().gobjLastUsedView, v);
        // A window opened now starts with the view of the one activated last.
        frmProblemList* c = open();
        QCOMPARE(c->CurrentView(), v);
    }

    void stopPanel()
    {
        frmProblemList* a = open();
        frmProblemList* b = open();
        // The button is shown in all open list windows, not just in the active one.
        ClientSubs::ShowStopButton();
        QVERIFY(a->stopPanel()->isVisibleTo(a) && b->stopPanel()->isEnabled());
        // A click on the status bar's message panel is no stop request and must leave the flag
        // alone.
        a->StatusBar_PanelClick("message");
        QVERIFY(!RunState().gblnStopUpdate);
        QTest::mouseClick(a->stopPanel(), Qt::LeftButton);
        QVERIFY(RunState().gblnStopUpdate);
        // One click disables the button in both windows, since the stop flag is shared. It stays
        // visible, so the user sees that the request was taken.
        QVERIFY(!a->stopPanel()->isEnabled());
        QVERIFY(!b->stopPanel()->isEnabled());
        QVERIFY(b->stopPanel()->isVisibleTo(b));
    }

    void closingWhileBusyIsAStopRequest()
    {
        frmProblemList* w = open();
        // Becomes null when the window is deleted, so the test can ask about the window without
        // touching a dead pointer.
        QPointer<frmProblemList> guard(w);
        ClientSubs::ShowStopButton();
        // The disabled menus mark the program as busy. Closing is then refused, the window stays
        // in the collection, and the update is asked to stop.
        ClientSubs::disableProblemListMenus();
        QVERIFY(!w->close());
        QVERIFY(RunState().gblnStopUpdate);
        QVERIFY(!w->stopPanel()->isEnabled());
        QCOMPARE(FORMS().gcolForms.Count(), 1);
        ClientSubs::EnableProblemListMenus();
        QVERIFY(w->close());
        // close() only schedules the deletion, so the closed window has to be let go before guard
        // is asked.
        deleteClosed();
        QVERIFY(guard.isNull());
        // It was the last list window, so closing it ends the program, once.
        QCOMPARE(p->quits, 1);
    }

    void closingStoresTheWindowsSettings()
    {
        ReportRows::InsertGenerated(p->project->MdbPathname(), *p->project, 2);
        frmProblemList* a = open();
        // The copy differs from the fixture's project in its path alone, which is enough for a
        // second window whose project is remembered as OTHER.
        auto other = std::make_shared<clsProjectConfiguration>(*p->project);
        other->SetPathname(Settings().gstrDatabaseHome + "/OTHER/OTHER.cfg");
        auto* b = static_cast<frmProblemList*>(frmProblemList::NewProblemList(other));
        a->DoQuery(QRY().gobjListAllProblemsQuery);
        // Left 1980 and top 990, stored the other way round as "990;1980;".
        a->Move(1980, 990);
        QVERIFY(a->close());
        deleteClosed();
        QCOMPARE(Settings().gstrProjectSubdir, QString("DEMO"));
        QVERIFY(Settings().gstrListViewDimensions.startsWith("990;1980;"));
        QVERIFY(p->readFile("VANTERM.INI").contains("project=DEMO"));
        QCOMPARE(FORMS().gcolForms.Count(), 1);
        // Another list window is still open, so the program goes on, and the current view's file
        // is not written yet either.
        QCOMPARE(p->quits, 0);
        QVERIFY(!QFile::exists(p->path("Views/Current View.qxv")));

        QVERIFY(b->close());
        deleteClosed();
        // Each closing window stores its own project, so the last one closed is the one
        // remembered.
        QCOMPARE(Settings().gstrProjectSubdir, QString("OTHER"));
        QCOMPARE(p->quits, 1);
        QVERIFY(p->readFile("Views/Current View.qxv").contains("name=" + text(4808)));
        QVERIFY(errors().isEmpty());
    }

    void exitClosesEveryWindow()
    {
        frmProblemList* a = open();
        auto other = std::make_shared<clsProjectConfiguration>(*p->project);
        other->SetPathname(Settings().gstrDatabaseHome + "/OTHER/OTHER.cfg");
        auto* b = static_cast<frmProblemList*>(frmProblemList::NewProblemList(other));
        QPointer<frmProblemList> ga(a), gb(b);
        b->show();
        // Exit is chosen in the second window, and the first must close with it although it was
        // never shown.
        b->itemNamed("mnuExit")->trigger();
        deleteClosed();
        QVERIFY(ga.isNull());
        QVERIFY(gb.isNull());
        QCOMPARE(FORMS().gcolForms.Count(), 0);
        // Two windows close, but the program ends only once.
        QCOMPARE(p->quits, 1);
        // The project remembered is the one of the window Exit was chosen in.
        QCOMPARE(Settings().gstrProjectSubdir, QString("OTHER"));
        QVERIFY(errors().isEmpty());
    }

    // Two windows show the start-up view "Short B"; it is renamed "Short C"
    // and a new "Short B" without the Status column is saved. Closing the
    // windows leaves both views' files as saved: the widths of the old one
    // stay in memory.
    void aWindowShowingARenamedViewLeavesTheNewViewsFile()
    {
        auto shortB = ListProject::view("Short B", {"Number", "Status", "Title"});
        QVERIFY(View::AddToViewList(shortB));
        // The view is in the saved list first; then its name is set, and InitViewSetting makes it
        // the start-up view both windows open with.
        VIEW().gstrStartupViewName = "Short B";
        View::InitViewSetting();
        frmProblemList* a = open();
        auto other = std::make_shared<clsProjectConfiguration>(*p->project);
        other->SetPathname(Settings().gstrDatabaseHome + "/OTHER/OTHER.cfg");
        auto* b = static_cast<frmProblemList*>(frmProblemList::NewProblemList(other));
        QCOMPARE(a->CurrentView(), VIEW().gobjLastUsedView);
        QCOMPARE(b->CurrentView(), VIEW().gobjLastUsedView);
        QCOMPARE(a->CurrentView()->Pathname, shortB->Pathname);

        // The rename works on a copy, so the view object the two windows share still has the old
        // name and the old file path.
        auto renamed = shortB->Copy();
        renamed->Name = "Short C";
        QVERIFY(ViewBuilderRules::ReplaceView("Short B", renamed));
        QVERIFY(View::AddToViewList(ListProject::view("Short B", {"Number", "Title"})));
        // Both files are read after the rename and the new save, and must still read the same when
        // the windows are gone.
        const QString newB = p->readFile("Views/Short B.qxv");
        const QString shortC = p->readFile("Views/Short C.qxv");
        QVERIFY(!newB.contains("Status"));
        QVERIFY(shortC.contains("field=Status;"));

        a->DoQuery(QRY().gobjListAllProblemsQuery);
        // Column 3 is Status in the old view. Its changed width gives the window a reason to save,
        // and saving to the old path would overwrite the new "Short B" and bring Status back.
        a->lstProblems()->SetColWidth(3, 2500);
        QVERIFY(a->close());
        deleteClosed();
        QCOMPARE(p->readFile("Views/Short B.qxv"), newB);
        // Now the last window goes, which does more on closing than the first, so the file is
        // compared again.
        QVERIFY(b->close());
        deleteClosed();
        QCOMPARE(p->readFile("Views/Short B.qxv"), newB);
        QCOMPARE(p->readFile("Views/Short C.qxv"), shortC);
        QVERIFY(errors().isEmpty());
    }

    // The menu item and its shortcut must end the program alike, even if the failure comes up
    // inside the handling of a key press.
    void exitEndsWhenTheSettingsCannotBeWritten_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("menu item") << false;
        QTest::newRow("Ctrl+X") << true;
    }

    // The settings file's folder is a file: the write is refused whoever runs
    // the test, root included.
    void exitEndsWhenTheSettingsCannotBeWritten()
    {
        QFETCH(bool, byKey);
        RunState().gstrConnectionState = "Offline";
        p->writeFile("blocker", "a file, not a folder");
        // A path below a plain file cannot be created, so writing the settings is bound to fail
        // without any change of permissions.
        Settings().gstrCmdIniFile = p->path("blocker/VANTERM.INI");
        frmProblemList* w = open();
        QPointer<frmProblemList> guard(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        if (byKey) {
            // A shortcut works only in the active window, so the window is made active before the
            // keys are sent.
            QApplication::setActiveWindow(w);
            QTest::keySequence(w, QKeySequence(Qt::CTRL | Qt::Key_X));
        } else {
            w->itemNamed("mnuExit")->trigger();
        }
        deleteClosed();
        // The user is told once, and the program ends all the same.
        QCOMPARE(errors().size(), 1);
        // The source names the chain of procedures, from the command to the write that failed.
        QVERIFY(errors()[0].source.startsWith("frmProblemList:mnuExit_Click Init:WriteVanterm "));
        QVERIFY(guard.isNull());
        // The failed write must not stop the closing: the window is gone from the collection and
        // the program has ended once.
        QCOMPARE(FORMS().gcolForms.Count(), 0);
        QCOMPARE(p->quits, 1);
    }

    void aDatabaseThatCannotBeOpenedClosesItsWindow()
    {
        frmProblemList* broken = open();
        QPointer<frmProblemList> guard(broken);
        // A second window is kept open, so that closing the broken one does not end the program.
        auto other = std::make_shared<clsProjectConfiguration>(*p->project);
        other->SetPathname(Settings().gstrDatabaseHome + "/OTHER/OTHER.cfg");
        frmProblemList::NewProblemList(other);
        // Opening the windows may have left another project here. DEMO is set so that the check at
        // the end shows it being forgotten.
        Settings().gstrProjectSubdir = "DEMO";
        // The database is replaced by a text file while its window is open, so the failure comes
        // when the query opens it.
        QFile::remove(p->project->MdbPathname());
        p->writeFile("VANTRELDB/DEMO/DEMO.mdb", "not a database");
        broken->DoQuery(QRY().gobjListAllProblemsQuery);
        QCOMPARE(errors().size(), 1);
        QVERIFY(errors()[0].source.startsWith("QXBASE:OpenProjectDb "));
        // The failed run must have given its lock back. The next line releases the one taken by
        // this check.
        QVERIFY(Mutex::MutexTryLock(p->project->MdbPathname()));
        Mutex::MutexUnlock(p->project->MdbPathname());
        // The window goes once its caller is done; the other one stays.
        QVERIFY(!guard.isNull());
        // Waits in the event loop, where the scheduled closing takes place.
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(FORMS().gcolForms.Count(), 1);
        QCOMPARE(p->quits, 0);
        // A project whose database cannot be opened is not remembered, neither in the settings nor
        // in their file, so the next start does not go straight back to it.
        QCOMPARE(Settings().gstrProjectSubdir, QString());
        QVERIFY(!p->readFile("VANTERM.INI").contains("project=DEMO"));
    }
};

// Supplies main with an application object and runs the slots. The .moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ProblemListTest)
#include "qtest_problem_list.moc"
