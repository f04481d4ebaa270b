// The list window's toolbar, File menu opening, File > Connect, the Help
// menu and the HTML report generator, against the stand-in server.
#include "ModalDialogs.h"
#include "ScriptedPrompt.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/ProgramState.h"
#include "core/SaveFile.h"
#include "core/VanError.h"
#include "core/gui/ComboBox.h"
#include "model/ClientSubs_Forms.h"
#include "model/LinkServices.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/Query.h"
#include "model/query/View.h"
#include "model/report/clsProblemReport.h"
#include "model/system/KEY.h"
#include "output/WindowPrinter.h"
#include "startup/ClientSubs_Cache.h"
#include "startup/ConnectWindow.h"
#include "startup/INIT.h"
#include "startup/InetTransfer.h"
#include "startup/KELD.h"
#include "startup/ManageCache.h"
#include "startup/ProgramEnd.h"
#include "startup/gui/frmAbout.h"
#include "startup/gui/frmConnect.h"
#include "startup/gui/frmSupport.h"
#include "tests/model/QueryFixtures.h"
#include "tests/support/DemoListSession.h"
#include "tests/support/ServerListWindow.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/Texts.h"
#include "ui/admin/frmManageProjects.h"
#include "ui/admin/frmSelProj.h"
#include "ui/list/rules/ProblemListRows.h"
#include "ui/list/rules/ToolbarCommands.h"
#include "ui/list/frmProblemList.h"
#include "ui/query/frmMakeQuery.h"

#include <QAction>
#include <QPushButton>
#include <QStatusBar>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The connection window with a user who presses a button.
class ScriptedConnectWindow : public ConnectWindow {
public:
    // Its own Connect and WorkOffline do the work of a press, so the errors and state changes a
    // test sees come from the real form code. Only the window around it is scripted.
    ConnectForm form;
    // Used whenever pressFirst is empty, so it answers every further offering of the window. A
    // text other than "Connect" and "Work Offline", such as "Cancel", is put in form.Tag as it
    // stands.
    QString press = QStringLiteral("Connect");
    // Pressed first, one a showing, before press.
    QStringList pressFirst;
    // These counters are not reset between commands. A test that keeps one window over several
    // commands reads the sum, as connectAfterTheServerComesBack does with its three.
    int unloaded = 0;
    int hidden = 0;
    int shown = 0;

    ConnectForm& Form() override { return form; }
    void ShowForm() override { ++shown; }
    // Presses one button and returns, without an event loop of its own. With pressFirst
    // {"Connect"} and press "Cancel", the first call connects and each later one cancels, so a
    // command that offers the window again comes to an end instead of looping.
    void WaitForTag() override
    {
        // The local name hides the member, hence this->press. takeFirst() uses the entry up, which
        // is what makes pressFirst a queue.
        const QString press = pressFirst.isEmpty() ? this->press : pressFirst.takeFirst();
        if (press == u"Connect")
            form.Connect();
        else if (press == u"Work Offline")
            form.WorkOffline();
        else
            form.Tag = press;
    }
    // Nothing is destroyed here: the window lives on the stack of the test, which reads the
    // counters after the command has unloaded it.
    void Unload() override { ++unloaded; }
    void Hide() override { ++hidden; }
};

// Runs f on the modal dialog of the type once it is up, however many
// requests the command sends before it shows the dialog.
template <class Dialog>
void whenDialogUp(std::function<void(Dialog*)> f)
{
    // Both live on the heap because this function returns before any dialog exists. The handler
    // below owns them and frees them on the one tick that finishes the wait.
    auto* timer = new QTimer;
    auto* waited = new QElapsedTimer;
    waited->start();
    // The ticks are delivered by whatever event loop runs, in the end the dialog's own modal one.
    // The caller must therefore set this up before it starts the command, since the command does
    // not return until the dialog is closed.
    QObject::connect(timer, &QTimer::timeout, [timer, waited, f] {
        // The cast gives null for no dialog and for a dialog of another type, so both keep the
        // timer waiting. After 20000 ms the wait is given up and f never runs; a test notices by
        // the flag or counter that f would have set.
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog && waited->elapsed() < 20000)
            return;
        // Stopped before f runs, since f may handle events and a further tick would use the
        // deleted clock. The timer is freed later, not at once, because this code runs inside its
        // own signal and deleting it would destroy the running lambda.
        timer->stop();
        timer->deleteLater();
        delete waited;
        if (dialog)
            f(dialog);
    });
    timer->start(20);
}

// A prompt whose help viewer cannot be started.
class NoViewerPrompt : public ScriptedPrompt {
public:
    // Raised from inside the help command, so the command itself has to turn it into a message.
    // helpContents checks that by finding one question asked and no error shown.
    void showHelp(const QString&) override { Raise(VbErr::FileNotFound, QStringLiteral("no viewer")); }
};

} // namespace

// One server process serves all the tests, while init() builds a new client and list window for
// each. The window w, the prompt, the server and the program and cache folders come from
// DemoListSession. What a test changes on the server stays for the tests after it, unless the test
// puts it back.
class ListToolbarTest : public QObject, private DemoListSession<> {
    Q_OBJECT
private:
    // Lives as long as the whole run, unlike the client's folders, because the server is started
    // once and keeps writing its request log here.
    std::unique_ptr<QTemporaryDir> work;
    // The rows listed when the test begins. Read anew by init(), since refreshQuery deletes a
    // report from the server the tests share.
    qint32 allRows = 0;

    QString logPath() const { return work->path() + "/requests.log"; }

    // The marker is itself a request in the log. A count of "vantrel.asp?function=" since the
    // marker is therefore 1, not 0, when the client sent nothing.
    QString mark() { return serverlist::mark(*server, logPath()); }
    int requestsSince(const QString& marker, const QString& what)
    {
        return serverlist::requestsSince(*server, logPath(), marker, what);
    }

    // The count of one makes sure that the first list window is the one just opened, and not one
    // left over from before.
    void openDemo()
    {
        serverlist::openDemo();
        QCOMPARE(FORMS().gcolForms.Count(), 1);
        w = serverlist::firstListWindow();
        QVERIFY(w);
    }

    // The size is checked first because the lines below index the list. A failed check leaves only
    // this helper; the calling test runs on, though it is marked as failed.
    void expectAsked(int index, int textNumber, const QString& title, int icon)
    {
        QVERIFY(prompt->asked.size() > index);
        QCOMPARE(prompt->asked[index].text, text(textNumber));
        QCOMPARE(prompt->asked[index].title, title);
        // The mask keeps the icon and drops the button set in the low four bits. An exclamation
        // (48) with Yes and No (4) arrives as 52, and 52 & 0xF0 is 48 again.
        QCOMPARE(prompt->asked[index].buttons.toInt() & 0xF0, icon);
    }

    // A query with one rule, "Number <= number", under the label A that Condition names. upTo(0)
    // matches no report and is how the tests get an empty list; upTo(5) gives a short one that can
    // be told from the full list.
    static std::shared_ptr<clsQuery> upTo(qint32 number)
    {
        auto q = std::make_shared<clsQuery>();
        q->Name = "Up to";
        q->View = Local::ResolveLocString(4808);
        fixtures::addRule(*q, "A", "Number", QueryRelations::LessOrEqual, QString::number(number));
        q->Condition = "A";
        return q;
    }

private slots:
    void initTestCase()
    {
        // Must come before the options are filled, because logPath() reads the folder's path.
        work = std::make_unique<QTemporaryDir>();
        ServerProcess::Options options;
        options.projects = 2;
        options.reports = 30;
        options.serveArgs = {"--log", logPath()};
        startServer(options);
    }

    void cleanupTestCase() { stopServer(); }

    void init()
    {
        // The globals are reset before the client starts, so that nothing from the test before,
        // such as an offline state, is carried into it. The server has to be up before the list is
        // opened.
        ProgramState::Reset();
        ProgramEnd::SetRunning(true);
        // A test may leave the server stopped, as the "server away" row of aFailedConnectEnds
        // does.
        if (!server->running())
            server->start();
        // The blank in the folder name is wanted: each test then runs from a path with a space in
        // it, and a command that passes such a path on as two words shows up.
        startClient(QDir::tempPath() + "/vt program XXXXXX");
        // The print commands write into one PDF file in the program folder.
        WindowPrinter::setPdfPrinter([this](const QString&) { return program->path() + "/out.pdf"; });
        // Without an open list w cannot be used, and the lines below read it.
        if (!openDemoList())
            return;
        allRows = w->lstProblems()->Model().RowCount();
        QVERIFY(allRows > 20); // a test deletes one
        // Set to zero so that a test sees only the effect of its own commands. refreshQuery
        // expects zero again after a refresh, which holds only if each wait begun was also ended.
        prompt->waitDepth = 0;
    }

    void cleanup()
    {
        // The client is taken down first, while the functions it may still call are in place.
        stop();
        WindowPrinter::setPdfPrinter({});
        // A test installs a window from its own stack, and that object is gone by the time this
        // runs. Leaving the pointer in place would let the next connection use a dead object.
        ConnectWindow::install(nullptr);
        ProgramEnd::SetRunning(false);
    }

    // Every button's command, by its key: what it asks or shows, and what it does.
    void everyButtonsCommand()
    {
        // One row of the table. With text above 0 the loop expects exactly one message and
        // compares the whole buttons value with icon, so the message may have no button beyond the
        // plain OK, which counts as 0. With -1 the loop leaves the messages to check. An empty
        // setup or check is skipped.
        struct Case {
            const char* name;
            const char* key;
            std::function<void()> setup;
            int text = 0;  // the one message expected; 0 none, -1 the check looks
            QString title;
            int icon = 0;
            std::function<void()> check;
        };
        // Counted by the NewQuery row only while the toolbar is disabled. A count of 1 shows both
        // that the dialog came up and that the toolbar was locked behind it.
        int newQueries = 0;
        const QString pdf = program->path() + "/out.pdf";
        const auto offline = [] { RunState().gstrConnectionState = "Offline"; };
        // Takes the transport as a running update would. A row that uses this must also release it
        // in its check, as stopAsked does, or the loop's last check and the rows after it would
        // fail.
        const auto busy = [] { QVERIFY(InetComm::ReserveInet()); };
        const auto stopAsked = [] {
            QVERIFY(RunState().gblnStopUpdate);
            InetComm::ReleaseInet();
        };
        // Needs no undoing: the loop runs the query for all reports again before each row.
        const auto empty = [this] {
            w->DoQuery(upTo(0));
            QCOMPARE(w->lstProblems()->Model().RowCount(), 0);
        };
        // Stored under "admin", the user name the loop sets before each row, and the loop clears
        // the collection first, so the key is never added twice. The dot stands in the first place
        // here and in the second in the Assign row; the strings are otherwise alike.
        const auto noOriginate = [this] {
            auto admin = std::make_shared<clsUserPrivileges>();
            admin->Name = "admin";
            admin->setPrivileges(".APIRVFC  AMDS");
            w->ProjectUserPrivileges.Add(admin, "admin");
        };
        // The rows run in this order in one list window. The loop restores connection, user,
        // privileges, stop flag and list between them, but not the search box's entries, the
        // startup query or printed files, so a row that depends on one of these has to set or
        // remove it itself.
        const Case cases[] = {
            {"NewProject without system Setup, even offline", "NewProject",
             [&] {
                 // Two reasons to refuse at once: a user without the right, and no connection.
                 // Expecting 5374 alone, not the 9901 of the offline row, fixes that the right is
                 // checked first.
                 Settings().gstrUserName = "bob";
                 offline();
             },
             5374, text(5361), Vb::vbCritical, {}},
            {"NewProject while the transport is busy", "NewProject", busy, 3143, "", Vb::vbExclamation, stopAsked},
            {"NewProject offline", "NewProject", offline, 9901, text(3100), Vb::vbExclamation, {}},
            {"NewProject", "NewProject",
             [] { whenDialogUp<frmManageProjects>([](frmManageProjects* d) { d->accept(); }); }, 0, {}, 0,
             [] { QVERIFY(!InetComm::InetInUse()); }},
            {"OpenProject while the transport is busy", "OpenProject", busy, 3143, "", Vb::vbExclamation, stopAsked},
            {"OpenProject", "OpenProject", [] { whenDialogUp<frmSelProj>([](frmSelProj* d) { d->reject(); }); }, 0,
             {}, 0, [] { QCOMPARE(FORMS().gcolForms.Count(), 1); }},
            {"PrintList", "PrintList", {}, 0, {}, 0,
             [&] {
                 // Removed after the check because both print rows write to the same path. An old
                 // file would let the next row pass without printing anything.
                 QVERIFY(QFileInfo(pdf).size() > 0);
                 QFile::remove(pdf);
             }},
            {"PrintProblemReport on an empty list", "PrintProblemReport", empty, 7903, text(5411), Vb::vbInformation,
             {}},
            {"PrintProblemReport", "PrintProblemReport",
             [&] { w->lstProblems()->SetRow(2); }, 0, {}, 0,
             [&] {
                 QVERIFY(QFileInfo(pdf).size() > 0);
                 QFile::remove(pdf);
             }},
            {"NewProblemReport without Originate", "NewProblemReport", noOriginate, 5354, text(5355),
             Vb::vbCritical, {}},
            {"NewProblemReport offline: warned, then on", "NewProblemReport",
             [&] {
                 // The missing right is there to end the command. Offline alone only warns, and
                 // the command would go on to open a report window; with both, the warning comes
                 // first and the refusal second.
                 offline();
                 noOriginate();
             },
             -1, {}, 0,
             [&] {
                 QCOMPARE(prompt->asked.size(), 2);
                 expectAsked(0, 9902, text(5543), Vb::vbExclamation);
                 expectAsked(1, 5354, text(5355), Vb::vbCritical);
             }},
            {"Goto", "Goto", [&] { prompt->inputAnswers = {std::nullopt}; }, -1, {}, 0,
             [&] {
                 // The input box was given no answer, so the command stops after this one question
                 // and the list stays as it was.
                 QCOMPARE(prompt->asked.size(), 1);
                 QCOMPARE(prompt->asked[0].kind, QString("inputBox"));
                 QCOMPARE(prompt->asked[0].title, text(5384));
             }},
            {"SearchText with blanks", "SearchText", [this] { w->cmbSearchText()->setEditText("   "); }, 5397,
             text(5398), Vb::vbExclamation, [this] { QCOMPARE(w->lstProblems()->Model().RowCount(), allRows); }},
            {"SearchResults with nothing", "SearchResults", [this] { w->cmbSearchText()->setEditText(""); }, 5397,
             text(5398), Vb::vbExclamation, {}},
            {"SearchText", "SearchText", [this] { w->cmbSearchText()->setEditText("no-such-text-anywhere"); }, 0, {}, 0,
             [this] {
                 // A search that finds nothing still empties the list, and its text is still kept
                 // among the search box's entries.
                 QCOMPARE(w->lstProblems()->Model().RowCount(), 0);
                 QVERIFY(w->cmbSearchText()->findText("no-such-text-anywhere") >= 0);
             }},
            {"SearchResults on an empty list", "SearchResults",
             [&] {
                 // The text "a" must not be remembered, as there was nothing to search in.
                 // findText compares whole entries, so the "no-such-text-anywhere" kept by the row
                 // before does not count as a match.
                 empty();
                 w->cmbSearchText()->setEditText("a");
             },
             0, {}, 0, [this] { QVERIFY(w->cmbSearchText()->findText("a") < 0); }},
            {"SearchResults", "SearchResults",
             [this] {
                 // The first word of the first listed report's title, so that at least one row has
                 // to match whatever the demo data holds. From a title "Printer jams often" it
                 // would take "Printer". Searching the results can only narrow the list, hence the
                 // upper limit of allRows.
                 const auto report = ClientSubs::GetProblemReport(w->lstProblems()->Model().Number(0),
                                                                  *w->ProjectConfiguration());
                 w->cmbSearchText()->setEditText(report->Title.section(' ', 0, 0));
             },
             0, {}, 0,
             [this] {
                 const qint32 rows = w->lstProblems()->Model().RowCount();
                 QVERIFY(rows > 0 && rows <= allRows);
             }},
            {"NewQuery", "NewQuery",
             [&] {
                 // The timer calls this from inside the command, so the captured locals are still
                 // alive. Rejecting the dialog lets the command return, and the loop then checks
                 // that the toolbar is enabled again.
                 whenDialogUp<frmMakeQuery>([&](frmMakeQuery* d) {
                     // No second button while the command runs.
                     if (!w->toolbar()->isEnabled())
                         ++newQueries;
                     static_cast<QDialog*>(d)->reject();
                 });
             },
             0, {}, 0, [&] { QCOMPARE(newQueries, 1); }},
            {"StartupQuery naming a field the project lacks", "StartupQuery",
             [this] {
                 auto q = std::make_shared<clsQuery>();
                 q->Name = "Elsewhere";
                 q->View = text(4808);
                 fixtures::addRule(*q, "A", "NoSuchField", QueryRelations::Equals, "x");
                 q->Condition = "A";
                 // A startup query is global and stays after this row; the next row puts its own
                 // in place.
                 QRY().gobjStartupQuery = q;
                 // Shortens the list beforehand. If the command did nothing, the short list would
                 // remain; allRows rows afterwards show that it really fell back to the query for
                 // all problems, and without a message.
                 w->DoQuery(upTo(3));
             },
             0, {}, 0,
             [this] {
                 QCOMPARE(w->CurrentQuery(), QRY().gobjListAllProblemsQuery);
                 QCOMPARE(w->lstProblems()->Model().RowCount(), allRows);
             }},
            {"StartupQuery", "StartupQuery", [] { QRY().gobjStartupQuery = upTo(5); }, 0, {}, 0,
             [this] {
                 QCOMPARE(w->CurrentQuery(), QRY().gobjStartupQuery);
                 QCOMPARE(w->lstProblems()->Model().RowCount(), 5);
             }},
            {"AssignmentQuery", "AssignmentQuery", {}, 0, {}, 0,
             [this] { QCOMPARE(w->CurrentQuery(), QRY().gobjWaitingForMeQuery); }},
            {"Assign runs the Edit menu's Assign", "Assign",
             [&] {
                 auto admin = std::make_shared<clsUserPrivileges>();
                 admin->Name = "admin";
                 admin->setPrivileges("O.PIRVFC  AMDS");
                 w->ProjectUserPrivileges.Add(admin, "admin");
             },
             5336, text(5337), Vb::vbCritical, {}},
            {"NewProblemReport", "NewProblemReport", {}, 0, {}, 0,
             [this] {
                 // The collection counts from 1, so Item(2) is the report window that was just
                 // opened. Deleting it also takes it out of the collection, and the next row
                 // starts with the list window alone.
                 QCOMPARE(FORMS().gcolForms.Count(), 2);
                 delete dynamic_cast<QWidget*>(FORMS().gcolForms.Item(2));
                 QCOMPARE(FORMS().gcolForms.Count(), 1);
             }},
            {"a key of no button", "Print", {}, 0, {}, 0, {}},
        };
        // Each row starts connected, as "admin", with no project privileges held and all reports
        // listed. The setup runs last, so that it can change any of this.
        for (const Case& c : cases) {
            prompt->asked.clear();
            prompt->errors.clear();
            RunState().gstrConnectionState = "Connected";
            Settings().gstrUserName = "admin";
            RunState().gblnStopUpdate = false;
            w->ProjectUserPrivileges.Clear();
            w->DoQuery(QRY().gobjListAllProblemsQuery);
            if (c.setup)
                c.setup();
            w->Toolbar_ButtonClick(QString::fromLatin1(c.key));
            QVERIFY2(prompt->errors.isEmpty(), c.name);
            if (c.text > 0) {
                QVERIFY2(prompt->asked.size() == 1, c.name);
                QCOMPARE(prompt->asked[0].text, text(c.text));
                QCOMPARE(prompt->asked[0].title, c.title);
                QCOMPARE(prompt->asked[0].buttons.toInt(), c.icon);
            } else if (c.text == 0) {
                QVERIFY2(prompt->asked.isEmpty(), c.name);
            }
            if (c.check)
                c.check();
            // Checked after every command, the refused ones too: a toolbar left disabled or a
            // reservation left held would block whatever the user chooses next.
            QVERIFY2(w->toolbar()->isEnabled(), c.name);
            QVERIFY2(!InetComm::InetInUse(), c.name);
        }
    }

    // Refresh: offline it refuses and touches nothing; otherwise the
    // privilege and configuration files, the database and the list.
    void refreshQuery()
    {
        // As the path appears in the logged request: %5C is the encoded backslash between project
        // and file name.
        const QString privileges = "DEMO%5CUserPrivileges.key";
        // Offline: no request at all.
        RunState().gstrConnectionState = "Offline";
        QString since = mark();
        w->Toolbar_ButtonClick("RefreshQuery");
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(9903));
        QCOMPARE(prompt->asked[0].title, text(9904));
        QCOMPARE(requestsSince(since, "vantrel.asp?function="), 1); // the marker alone

        // A report deleted elsewhere leaves the list with the refresh.
        RunState().gstrConnectionState = "Connected";
        prompt->asked.clear();
        // Remembered before the deletion, since the row index says nothing about the report once
        // the list has changed.
        const qint32 gone = w->lstProblems()->Model().Number(0);
        // Sent by the test straight to the server, past the client. The client's local database
        // still holds the report, so only a real refresh can make it disappear from the list.
        QCOMPARE(server->get("DeleteProblemReport", {{"ProjectSubdir", "DEMO"}, {"QxNumber", QString::number(gone)}}).text(),
                 QString("success"));
        since = mark();
        w->Toolbar_ButtonClick("RefreshQuery");
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(prompt->asked.isEmpty());
        QVERIFY(requestsSince(since, privileges) > 0);
        QCOMPARE(w->FindQxListIndex(gone), -1);
        QCOMPARE(w->lstProblems()->Model().RowCount(), allRows - 1);
        QVERIFY(w->menuNamed("mnuFile")->menuAction()->isEnabled());
        QVERIFY(w->toolbar()->isEnabled());
        QCOMPARE(prompt->waitDepth, 0);

        // A busy transport: told, asked to stop, no file refreshed, the list
        // run again from the local database.
        QVERIFY(InetComm::ReserveInet());
        // The short query makes it visible that the list's own query is run again, not the one for
        // all reports.
        w->DoQuery(upTo(5));
        // Read from the list and not taken to be 5: the report deleted above may be one of the
        // first five numbers, which would leave four.
        const qint32 listedBefore = w->lstProblems()->Model().RowCount();
        since = mark();
        w->Toolbar_ButtonClick("RefreshQuery");
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(3143));
        QCOMPARE(prompt->asked[0].title, text(9915));
        QCOMPARE(requestsSince(since, "vantrel.asp?function="), 1); // the marker alone
        QCOMPARE(w->lstProblems()->Model().RowCount(), listedBefore);
        // The command must leave the reservation alone, as it is not its own; the test that took
        // it gives it back.
        InetComm::ReleaseInet();
        QVERIFY(w->menuNamed("mnuFile")->menuAction()->isEnabled());
        QCOMPARE(prompt->waitDepth, 0);
    }

    // The buttons follow the list, the selection and the connection.
    void buttonStates()
    {
        const auto enabled = [this](const char* key) { return w->Buttons(key)->isEnabled(); };
        // A row has to be selected first, because the buttons that act on a report depend on the
        // selection.
        w->lstProblems()->SetRow(1);
        for (const char* key : {"NewProject", "OpenProject", "PrintList", "PrintProblemReport", "Goto", "SearchText",
                                "SearchResults", "StartupQuery", "AssignmentQuery", "RefreshQuery"})
            QVERIFY2(enabled(key), key);
        // The selected report's status decides the workflow buttons.
        QVERIFY(enabled("NewProblemReport") && enabled("Append") && enabled("Modify"));
        // The expected value is worked out from the status of the selected row, so the check holds
        // whatever state the demo data gives that report.
        QCOMPARE(enabled("Assign"), w->lstProblems()->TextMatrix(1, ProblemListRows::StatusIdColumn) == "1"
                                        || w->lstProblems()->TextMatrix(1, ProblemListRows::StatusIdColumn) == "7");
        // Setting the state alone changes no button, so EnableDisableButtons has to be called
        // after it. The query further down updates the buttons without such a call.
        RunState().gstrConnectionState = "Offline";
        w->EnableDisableButtons();
        QVERIFY(enabled("PrintList") && enabled("PrintProblemReport"));
        w->DoQuery(upTo(0));
        QVERIFY(!enabled("PrintList") && !enabled("PrintProblemReport"));
        QVERIFY(enabled("Goto"));
        // The button runs its command.
        prompt->inputAnswers = {std::nullopt};
        // Goes through the button's own signal, where the other tests call Toolbar_ButtonClick
        // directly, and so covers the connection between the two.
        w->Buttons("Goto")->trigger();
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].kind, QString("inputBox"));
    }

    // The File menu's items by the rows listed and the connection.
    void fileMenuOpening()
    {
        // The items that need at least one listed report. They are checked twice, on an empty and
        // on a full list, so an item that is simply always on or always off fails one of the
        // loops.
        const QStringList rowItems{"mnuSaveProblemAsText", "mnuSaveProblemsAsText", "mnuPrintProblem",
                                   "mnuPrintProblemsInList", "mnuPrintList", "mnuFileCopyProblem",
                                   "mnuFileCopyProblems"};
        const auto state = [this](const QString& item) { return w->itemNamed(item)->isEnabled(); };
        w->DoQuery(upTo(0));
        // The items get their state when the menu opens, so this call has to follow each change of
        // list or connection before they are read.
        w->mnuFile_Click();
        for (const QString& item : rowItems)
            QVERIFY2(!state(item), qPrintable(item));
        w->DoQuery(QRY().gobjListAllProblemsQuery);
        w->mnuFile_Click();
        for (const QString& item : rowItems)
            QVERIFY2(state(item), qPrintable(item));
        for (const char* connection : {"Connected", "Disconnected", "offline", "Offline"}) {
            RunState().gstrConnectionState = connection;
            // Sends the menu's real signal instead of calling the handler, which covers the wiring
            // too. Only the exact text "Offline" enables Connect; the lower-case "offline" must
            // not.
            emit w->menuNamed("mnuFile")->aboutToShow();
            QCOMPARE(state("mnuFileConnect"), QByteArray(connection) == "Offline");
        }
        QVERIFY(prompt->errors.isEmpty());
    }

    // File > Connect while the server is away keeps working offline; once it
    // is back the client connects, refreshes its files and verifies the user.
    void connectAfterTheServerComesBack()
    {
        // Used for three commands in a row: server stopped, server answering wrongly, server
        // working. The counters checked at the end cover all three.
        ScriptedConnectWindow window;
        ConnectWindow::install(&window);
        RunState().gstrConnectionState = "Offline";
        // No server: the failure in one window titled "Connect", and the
        // command ends (were the window offered again, Cancel would close it).
        server->stop();
        // One press of Connect, then Cancel for any second offering. A command that wrongly
        // offered the window again would so still return, and the count of windows shown would
        // give it away.
        window.pressFirst = {"Connect"};
        window.press = "Cancel";
        w->mnuFileConnect_Click();
        window.press = "Connect";
        QCOMPARE(window.shown, 1);
        QCOMPARE(RunState().gstrConnectionState, QString("Offline"));
        QCOMPARE(prompt->errors.size(), 1);
        QCOMPARE(prompt->errors[0].title, QString("Connect"));
        QVERIFY(prompt->errors[0].source.startsWith("frmProbList:mnuFileConnect "));
        QVERIFY(!InetComm::InetInUse());

        // A page that does not answer as the server: the user goes on offline.
        server->start();
        // Taken again after the start, since the restarted server may be reached at another
        // address than before.
        Settings().gstrServerAddress = server->serverAddress();
        // With count=1 only the next probe gets this reply. The third connection below therefore
        // succeeds without the fault having to be cleared.
        server->injectFault("function=Probe&kind=reply&arg=Service%20Unavailable&count=1");
        prompt->errors.clear();
        prompt->msgBoxAnswers = {Vb::vbYes};
        w->mnuFileConnect_Click();
        QCOMPARE(RunState().gstrConnectionState, QString("Offline"));
        QCOMPARE(prompt->asked.size(), 1);
        QVERIFY(prompt->asked[0].text.startsWith(text(7200)));
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(!InetComm::InetInUse());
        w->mnuFile_Click();
        QVERIFY(w->itemNamed("mnuFileConnect")->isEnabled());

        // The cached file and the Edit menu are put in the wrong state on purpose. Finding the
        // file back and the menu enabled then proves that this connection fetched and enabled
        // them, not an earlier step.
        QFile::remove(Paths::Join(cache->path(), "reports.cfg"));
        w->menuNamed("mnuEditQx")->menuAction()->setEnabled(false);
        prompt->asked.clear();
        w->mnuFileConnect_Click();
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(prompt->asked.isEmpty());
        QCOMPARE(RunState().gstrConnectionState, QString("Connected"));
        // Each of the three commands hid and unloaded the window once, the two that failed
        // included.
        QCOMPARE(window.unloaded, 3);
        QCOMPARE(window.hidden, 3);
        QVERIFY(QFile::exists(Paths::Join(cache->path(), "reports.cfg")));
        QVERIFY(prompt->statusTexts.contains(text(9815)));
        QVERIFY(w->menuNamed("mnuEditQx")->menuAction()->isEnabled());
        QVERIFY(!InetComm::InetInUse());
        w->mnuFile_Click();
        QVERIFY(!w->itemNamed("mnuFileConnect")->isEnabled());
    }

    // Enter on a row while Edit > New still waits on the server for the
    // project's privileges: the report opens on the cached privileges, both
    // windows open, and no error is shown.
    void enterWhileNewWaitsOnTheServer()
    {
        // Holds back the answer to one request for 1500 ms, long enough for the 10 ms timer below
        // to fire while the client is still waiting.
        server->injectFault("function=GetFileSize&kind=delay&arg=1500&count=1");
        bool entered = false;
        QTimer user;
        user.setInterval(10);
        // Plays the user from inside the event loop that runs during the wait. It does nothing
        // until a request is really under way, so the key arrives in the middle of the command and
        // not before it.
        connect(&user, &QTimer::timeout, [&] {
            if (entered || !InetComm::Inet().StillExecuting())
                return;
            // Set before the key is pressed, because opening the report can handle events itself,
            // and a tick during that would press Enter a second time.
            entered = true;
            w->lstProblems()->SetRow(2);
            // 13 is the character code of Enter. It opens the selected row's report while
            // mnuNew_Click is still further down the call stack.
            w->lstProblems_KeyPress(13);
        });
        user.start();
        w->mnuNew_Click();
        user.stop();
        QVERIFY(entered);
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        // One window from Edit > New and one from the row; neither command may swallow the other.
        QCOMPARE(reportWindows().size(), 2);
        QVERIFY(!InetComm::InetInUse());
    }

    // File > Connect whose connection fails, the probe itself or a step
    // after it: the error in one window titled "Connect", and the command
    // ends there, offline, its reservation given back, the connection window
    // not offered again. Chosen again, the window comes up usable: its
    // buttons alive and its status line clear.
    void aFailedConnectEnds_data()
    {
        // An empty fault means that the server is stopped; any other text is handed to
        // injectFault.
        QTest::addColumn<QString>("fault");
        QTest::newRow("server away") << QString();
        // The high count keeps dropping probes, so that a repeated attempt within the same command
        // fails as well.
        QTest::newRow("probe dropped") << "function=Probe&kind=drop&count=20";
        // The probe gets through here and the request after it fails, so the command has to step
        // back from a connection that had already been found.
        QTest::newRow("version request dropped after the probe") << "function=GetAspVersion&kind=drop";
    }

    void aFailedConnectEnds()
    {
        QFETCH(QString, fault);
        // The real connection window is used, not the scripted one, so its buttons and status line
        // can be looked at. The timer below takes the user's part.
        frmConnect::installForProgram();
        RunState().gstrConnectionState = "Offline";
        Settings().gstrLoginRequired = "no";
        w->lstProblems()->SetRow(1);
        // Setting the state above does not touch the menus, so they are put in their offline form
        // here. The checks after the failure then show whether the command left something enabled.
        KELD::SetOfflineMenu();
        QVERIFY(!w->Buttons("Append")->isEnabled());
        if (fault.isEmpty())
            server->stop();
        else
            server->injectFault(fault);
        int shown = 0;
        bool usable = false;
        QTimer user;
        user.setInterval(20);
        // Acts only when the window is visible, no press is pending in Tag and Connect is enabled;
        // otherwise one offering would be counted on several ticks. The first offering gets
        // Connect, any later one Cancel, so a window wrongly offered again is counted and closed
        // instead of hanging the test.
        connect(&user, &QTimer::timeout, [&] {
            if (!frmConnect::IsLoaded())
                return;
            frmConnect& f = frmConnect::Instance();
            if (!f.isVisible() || !f.Form().Tag.isEmpty() || !f.cmdConnect->isEnabled())
                return;
            if (++shown == 1) {
                f.cmdConnect->click();
                return;
            }
            // Stored for a check after the command. A failing QVERIFY here would leave the lambda
            // before the click on Cancel, and the window would wait on.
            usable = f.cmdCancel->isEnabled() && f.StatusBar->currentMessage().isEmpty()
                     && !prompt->statusTexts.isEmpty() && prompt->statusTexts.last().isEmpty();
            f.cmdCancel->click();
        });
        user.start();
        // The menu is opened first because that decides whether the item is enabled, and
        // triggering a disabled action does nothing.
        const auto chooseConnect = [&] {
            w->mnuFile_Click();
            QAction* item = w->itemNamed("mnuFileConnect");
            QVERIFY(item->isEnabled());
            item->trigger();
        };
        chooseConnect();
        QCOMPARE(shown, 1);
        QCOMPARE(prompt->errors.size(), 1);
        QCOMPARE(prompt->errors[0].title, QString("Connect"));
        QVERIFY(prompt->errors[0].source.startsWith("frmProbList:mnuFileConnect "));
        QCOMPARE(RunState().gstrConnectionState, QString("Offline"));
        QVERIFY(!InetComm::InetInUse());
        // Either is accepted: the window may be gone altogether or only hidden.
        QVERIFY(!frmConnect::IsLoaded() || !frmConnect::Instance().isVisible());
        // The menus and buttons follow the state: nothing is sent offline.
        QVERIFY(!w->menuNamed("mnuEditQx")->menuAction()->isEnabled());
        QVERIFY(!w->itemNamed("mnuQueryRefresh")->isEnabled());
        for (const char* key : {"Append", "Modify"})
            QVERIFY2(!w->Buttons(key)->isEnabled(), key);

        prompt->errors.clear();
        chooseConnect();
        user.stop();
        // Clearing faults needs a server that answers, and in the "server away" row there is none.
        if (server->running())
            server->clearFaults();
        QCOMPARE(shown, 2);
        QVERIFY(usable);
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(RunState().gstrConnectionState, QString("Offline"));
        QVERIFY(!InetComm::InetInUse());
        if (frmConnect::IsLoaded())
            frmConnect::Instance().Unload();
        // Events still queued for the window are handled now, before cleanup() takes the client
        // down.
        QCoreApplication::processEvents();
    }

    // A user taken off the system's list meanwhile: told, and the program
    // ends at once; no window is asked, so none can call the end off.
    void connectAfterTheUserWasRemoved()
    {
        // All tests share this file on the server. Its bytes are kept and written back unchanged,
        // instead of adding the user again through KEY.
        const QString keyPath = server->dataPath("vantrel.key");
        QFile keyFile(keyPath);
        QVERIFY(keyFile.open(QIODevice::ReadOnly));
        const QByteArray kept = keyFile.readAll();
        keyFile.close();
        {
            // The user is removed through the program's own reading and writing, so the file stays
            // valid in its format and lacks only this one entry.
            KeyState state;
            KEY::ReadSystemConfiguration(keyPath, state);
            state.gcolUsers->Remove("carol");
            KEY::WriteSystemConfiguration(keyPath, state);
        }
        int ended = 0;
        int endedAtOnce = 0;
        int supportShown = 0;
        // The three functions only count, so the test process lives on where the program would
        // end. Together they tell which way of ending was taken.
        Link().EndProgram = [&] { ++ended; };
        Link().EndProgramAtOnce = [&] { ++endedAtOnce; };
        Link().ShowSupportWindow = [&] { ++supportShown; };
        ScriptedConnectWindow window;
        ConnectWindow::install(&window);
        RunState().gstrConnectionState = "Offline";
        Settings().gstrUserName = "carol";
        // Removed so that an earlier copy, which would still list the user, cannot decide the
        // outcome.
        QFile::remove(Settings().gstrKeyFilePath);
        w->mnuFileConnect_Click();
        // Put back right after the command and before the checks: a failing check returns from the
        // test at once, and the tests after it would then work with the shortened list.
        QFile restore(keyPath);
        QVERIFY(restore.open(QIODevice::WriteOnly));
        restore.write(kept);
        restore.close();

        // Connected all the same, as the server was reached; it is the check of the user that ends
        // the program.
        QCOMPARE(RunState().gstrConnectionState, QString("Connected"));
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(6911, {"$Username", "carol"}));
        QCOMPARE(supportShown, 1);
        QCOMPARE(endedAtOnce, 1);
        QCOMPARE(ended, 0);
        QVERIFY(ProgramEnd::Ending());
        QVERIFY(prompt->errors.isEmpty()); // the end is no error for the user
        QVERIFY(!InetComm::InetInUse());
    }

    // "reports.cfg" that cannot be refreshed: one error window titled
    // "Connect", and the rest of the reconnection still runs.
    void connectWithReportListOutOfReach()
    {
        ScriptedConnectWindow window;
        ConnectWindow::install(&window);
        RunState().gstrConnectionState = "Offline";
        QFile::remove(Paths::Join(cache->path(), "reports.cfg"));
        // after=1 lets the first of these requests pass and count=1 fails a single one, so the
        // steps that follow find the server working again.
        server->injectFault("function=GetFileDate&kind=error&arg=9024 Can't access reports.cfg&after=1&count=1");
        // Emptied so that users found afterwards can only come from a new reading, which shows
        // that the command went on past the error.
        KEY::State().gcolUsers->Clear();
        w->mnuFileConnect_Click();
        QCOMPARE(prompt->errors.size(), 1);
        QCOMPARE(prompt->errors[0].title, QString("Connect"));
        QVERIFY(prompt->errors[0].source.startsWith("frmProbList:mnuFileConnect "));
        QCOMPARE(RunState().gstrConnectionState, QString("Connected"));
        // The system configuration was read again.
        QVERIFY(KEY::State().gcolUsers->Count() > 0);
        QVERIFY(prompt->asked.isEmpty());
        QVERIFY(!InetComm::InetInUse());
    }

    // A reservation held by a running update is not given back by Connect.
    void connectLeavesAnotherReservation()
    {
        ScriptedConnectWindow window;
        // Working offline sends nothing, so the command can finish although the transport is
        // taken.
        window.press = "Work Offline";
        ConnectWindow::install(&window);
        RunState().gstrConnectionState = "Offline";
        QVERIFY(InetComm::ReserveInet());
        w->mnuFileConnect_Click();
        QVERIFY(InetComm::InetInUse());
        InetComm::ReleaseInet();
    }

    void helpContents()
    {
        // No help pages: the message names where they were looked for.
        w->mnuHelpContents_Click();
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(5369) + "\r\n" + Paths::Join(program->path(), "help/index.html"));
        QCOMPARE(prompt->asked[0].title, text(5370));
        QVERIFY(prompt->helpTopics.isEmpty());

        // The page's content does not matter, since the scripted prompt only records which topic
        // it was asked to show.
        QDir().mkpath(program->path() + "/help");
        QFile page(program->path() + "/help/index.html");
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html></html>");
        page.close();
        prompt->asked.clear();
        w->mnuHelpContents_Click();
        QVERIFY(prompt->asked.isEmpty());
        QCOMPARE(prompt->helpTopics, QStringList{"index.html"});

        // No program to show them: the message says where the file is, to
        // open it some other way.
        prompt.reset();
        // The old prompt was destroyed before this line on purpose. Assigning straight away would
        // build the new one first and destroy the old one after it, so that two prompts would
        // exist for a moment.
        prompt = std::make_unique<NoViewerPrompt>();
        w->mnuHelpContents_Click();
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(5371) + "\r\n" + Paths::Join(program->path(), "help/index.html"));
        QCOMPARE(prompt->asked[0].title, text(5370));
        QVERIFY(prompt->errors.isEmpty());
    }

    // Both open centred over the list window, as large as they show.
    void supportAndAbout()
    {
        w->show();
        // A fixed place and size gives a known centre to compare with: 60,40 with 640x480 has its
        // centre at about 379,279.
        w->setGeometry(60, 40, 640, 480);
        // Up to four pixels of difference, both directions added, are allowed for rounding and
        // frames. An offset of 1 and -2 gives 3 and passes; 3 and 2 gives 5 and fails.
        const auto centredOverList = [this](QWidget* d) {
            const QPoint offset = d->geometry().center() - w->geometry().center();
            return offset.manhattanLength() <= 4;
        };
        // Only for the failure message, in a form such as "220,140 320x280 over 60,40 640x480". It
        // is taken while the dialog is up, as its geometry cannot be asked for later.
        const auto placement = [this](QWidget* d) {
            const auto text = [](const QRect& r) { return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); };
            return text(d->geometry()) + " over " + text(w->geometry());
        };
        bool supportShown = false, supportCentred = false;
        QWidget* supportParent = nullptr;
        QString supportPlace;
        // Everything is noted while the dialog is open and checked after the command returns. A
        // failing check in here would skip reject() and leave the dialog open.
        whenDialogUp<frmSupport>([&](frmSupport* d) {
            supportShown = true;
            supportParent = d->parentWidget();
            supportCentred = centredOverList(d);
            supportPlace = placement(d);
            d->reject();
        });
        w->itemNamed("mnuSupport")->trigger();
        QVERIFY(supportShown);
        QCOMPARE(supportParent, static_cast<QWidget*>(w));
        QVERIFY2(supportCentred, qPrintable(supportPlace));
        bool aboutShown = false, aboutCentred = false;
        QString aboutPlace;
        whenDialogUp<frmAbout>([&](frmAbout* d) {
            aboutShown = true;
            aboutCentred = centredOverList(d);
            aboutPlace = placement(d);
            d->reject();
        });
        w->itemNamed("mnuAbout")->trigger();
        QVERIFY(aboutShown);
        QVERIFY2(aboutCentred, qPrintable(aboutPlace));
        QVERIFY(prompt->errors.isEmpty());
    }

    // Tools > HTML Report Generator runs the program the settings name as
    // the user: one in a folder every user may write, another user's, or one
    // a group with other members may change never runs; the error names the
    // folder, or the program. Another user's file and group can be given only
    // by root, as CI runs the tests.
    void aGeneratorAnotherUserCouldChangeNeverRuns()
    {
        const QString shared = program->path() + "/shared";
        // The script creates this file when it runs, so its absence shows that the program was not
        // started.
        const QString mark = program->path() + "/ran";
        // A group of -1 tells chown to leave the group as it is. Each row differs from an
        // acceptable program in one respect only, so a refusal can be put down to that respect.
        const struct {
            const char* name;
            bool inShared;
            uid_t owner; // 0: the user's
            gid_t group; // -1: the user's own
            mode_t mode;
        } cases[] = {
            {"in a folder every user may write", true, 0, gid_t(-1), 0755},
            {"another user's", false, 65534, gid_t(-1), 0755},
            {"a group with other members may write", false, 0, 65534, 0775},
        };
        const QString before = Settings().gstrHtmlReportGenerator;
        for (const auto& c : cases) {
            // Without root the chown below would fail, so these rows are left out; the row with
            // the shared folder runs for any user.
            if ((c.owner || c.group != gid_t(-1)) && ::geteuid() != 0)
                continue;
            QDir().mkpath(shared);
            // Set explicitly because the mode given by mkpath depends on the umask. The leading 1
            // is the sticky bit, as on /tmp: it keeps others from removing the user's files, yet
            // the folder must still be refused.
            QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
            const QString generator = (c.inShared ? shared : program->path()) + "/gen";
            QFile script(generator);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write(QString("#!/bin/sh\ntouch '%1'\n").arg(mark).toUtf8());
            script.close();
            QCOMPARE(::chown(QFile::encodeName(generator).constData(), c.owner ? c.owner : ::geteuid(), c.group), 0);
            QCOMPARE(::chmod(QFile::encodeName(generator).constData(), c.mode), 0);
            Settings().gstrHtmlReportGenerator = generator;
            prompt->asked.clear();
            prompt->errors.clear();
            w->itemNamed("mnuHtmlReportGenerator")->trigger();
            QVERIFY2(prompt->asked.isEmpty(), c.name);
            QVERIFY2(prompt->errors.size() == 1, c.name);
            QCOMPARE(prompt->errors[0].number, qint32(VbErr::PermissionDenied));
            QCOMPARE(prompt->errors[0].description,
                     c.inShared ? text(10200, {"$Folder", QDir::toNativeSeparators(shared)})
                                : text(10201, {"$File", QDir::toNativeSeparators(generator)}));
            QVERIFY2(!QFile::exists(mark), c.name);
            // The last two rows use the same path, so each has to start without the file of the
            // row before, which may belong to someone else.
            QFile::remove(generator);
        }
        Settings().gstrHtmlReportGenerator = before;
    }

    // Tools > HTML Report Generator through links: the user's own links,
    // by folders of the user's own, run the user's program, started by the
    // path they lead to. A link in another user's folder on the way is
    // refused, naming the user's link, even while it leads to the user's
    // program: that user could point it at his own script meanwhile, here
    // while the settings file is written (now before the check). Another
    // user's folder can be given only by root, as CI runs the tests.
    void aGeneratorReachedThroughAnotherUsersLinkNeverRuns()
    {
        const QString before = Settings().gstrHtmlReportGenerator;
        const QString base = program->path();
        const QString mine = base + "/mine";
        const QString team = base + "/team";
        const QString ran = base + "/ran";
        const QString theirs = base + "/theirs";
        // The script writes $0, the path it was started by, into the mark. The test can so tell
        // whether the link or the program behind it was run.
        const auto script = [](const QString& path, const QString& mark) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QString("#!/bin/sh\necho \"$0\" > '%1'\n").arg(mark).toUtf8());
            f.close();
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0755), 0);
        };
        QVERIFY(QDir().mkpath(mine));
        QVERIFY(QDir().mkpath(team));
        script(mine + "/gen", ran);
        // The target is relative and is resolved from the folder the link stands in. The whole way
        // is generator, then mine/sc, then mine/gen.
        QVERIFY(QFile::link("gen", mine + "/sc"));
        QVERIFY(QFile::link(mine + "/sc", base + "/generator"));
        Settings().gstrHtmlReportGenerator = base + "/generator";
        prompt->asked.clear();
        prompt->errors.clear();
        w->itemNamed("mnuHtmlReportGenerator")->trigger();
        QVERIFY(prompt->asked.isEmpty());
        QVERIFY(prompt->errors.isEmpty());
        // Waits for content and not just for the file, because the shell creates the file before
        // echo writes into it.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(ran).size() > 0, 30000);
        QFile started(ran);
        QVERIFY(started.open(QIODevice::ReadOnly));
        // Compared with the canonical path, since the temporary folder itself may lie behind a
        // link that the program has resolved too.
        QCOMPARE(QString::fromUtf8(started.readAll()).trimmed(), QFileInfo(mine + "/gen").canonicalFilePath());

        if (::geteuid() == 0) {
            constexpr uid_t other = 65534;
            // Leaves a mark of its own, so a run of this script cannot be confused with a run of
            // the user's program.
            script(team + "/script", theirs);
            QVERIFY(QFile::link(mine + "/gen", team + "/sc"));
            // lchown changes the link itself. A plain chown would follow team/sc and give away the
            // user's own program instead.
            for (const QString& path : {team, team + "/script", team + "/sc"})
                QCOMPARE(::lchown(QFile::encodeName(path).constData(), other, other), 0);
            QFile::remove(base + "/generator");
            QVERIFY(QFile::link(team + "/sc", base + "/generator"));
            bool swapped = false;
            // Runs when the command saves a file, and swaps the link on the first save only. The
            // new link is built beside the old one and renamed over it, so there is no moment
            // without a link that could fail the command for another reason.
            SaveFile::SetFactory([&](const QString& path) {
                if (!swapped) {
                    const QByteArray link = QFile::encodeName(team + "/sc.new");
                    swapped = ::symlink(QFile::encodeName(team + "/script").constData(), link.constData()) == 0
                              && ::lchown(link.constData(), other, other) == 0
                              && ::rename(link.constData(), QFile::encodeName(team + "/sc").constData()) == 0;
                }
                return std::make_unique<QSaveFile>(path);
            });
            prompt->errors.clear();
            w->itemNamed("mnuHtmlReportGenerator")->trigger();
            // Taken back at once, before any check can leave the test, because the function refers
            // to local variables.
            SaveFile::SetFactory({});
            // Shows that the swap did take place during the command; without it, the refusal below
            // would prove nothing about this case.
            QVERIFY(swapped);
            QCOMPARE(prompt->errors.size(), 1);
            QCOMPARE(prompt->errors[0].number, qint32(VbErr::PermissionDenied));
            QCOMPARE(prompt->errors[0].description, text(10202, {"$Link", QDir::toNativeSeparators(base + "/generator")}));
            // Anything started is given a generous while to leave its mark.
            QTest::qWait(1000);
            QVERIFY(!QFile::exists(theirs));
        }
        Settings().gstrHtmlReportGenerator = before;
        QFile::remove(base + "/generator");
        QDir(mine).removeRecursively();
        QDir(team).removeRecursively();
    }

    // Help > Contents opens a help page only when no other user could have
    // put it there: a help folder all users may write, or another user's,
    // or reached through a link of the user's to such a folder, is refused
    // naming the help folder, or the link when it is one (the folder it
    // leads to is what others could change), and no page is opened. Another
    // user's folder can be given only by root, as CI runs the tests.
    void aHelpPageAnotherUserCouldChangeIsRefused()
    {
        const QString help = program->path() + "/help";
        const QString elsewhere = program->path() + "/elsewhere";
        // The link row differs in what the error names: the link itself, where the other two name
        // the folder.
        const struct {
            const char* name;
            uid_t owner; // 0: the user's
            bool link;
        } cases[] = {
            {"the user's, all users may write", 0, false},
            {"another user's, all users may write", 65534, false},
            {"a link of the user's to a folder all users may write", 0, true},
        };
        for (const auto& c : cases) {
            if (c.owner && ::geteuid() != 0)
                continue;
            // The help path may be a link or a real folder from the row before. remove() deletes a
            // link without touching its target and fails harmlessly on a folder, which
            // removeRecursively() then clears.
            QFile::remove(help);
            QDir(help).removeRecursively();
            QDir(elsewhere).removeRecursively();
            const QString folder = c.link ? elsewhere : help;
            QVERIFY(QDir().mkpath(folder));
            QFile page(folder + "/index.html");
            QVERIFY(page.open(QIODevice::WriteOnly));
            page.write("<html>planted</html>");
            page.close();
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), c.owner ? c.owner : ::geteuid(), gid_t(-1)), 0);
            // Set by chmod because the umask would take the write permission for others from a
            // newly made folder.
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
            if (c.link)
                QVERIFY(QFile::link(elsewhere, help));
            prompt->asked.clear();
            prompt->errors.clear();
            prompt->helpTopics.clear();
            w->itemNamed("mnuHelpContents")->trigger();
            QVERIFY2(prompt->asked.isEmpty(), c.name);
            QVERIFY2(prompt->errors.size() == 1, c.name);
            QCOMPARE(prompt->errors[0].number, qint32(VbErr::PermissionDenied));
            QCOMPARE(prompt->errors[0].description, c.link ? text(10202, {"$Link", QDir::toNativeSeparators(help)})
                                                           : text(10200, {"$Folder", QDir::toNativeSeparators(help)}));
            QVERIFY2(prompt->helpTopics.isEmpty(), c.name);
        }
        QFile::remove(help);
        QDir(help).removeRecursively();
        QDir(elsewhere).removeRecursively();
    }

    // The generator runs with the settings file, from a folder with blanks;
    // without it, the message names the program.
    void htmlReportGenerator()
    {
        // First run with no program in place, which has to end in a message and not in an error.
        w->mnuHtmlReportGenerator_Click();
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text,
                 text(5523, {"$Filename", "\"" + Paths::Join(program->path(), "PAGEFORGE.EXE") + "\""}));
        QCOMPARE(prompt->asked[0].title, text(5372));

        const QString out = program->path() + "/arguments.txt";
        // The name ends in .EXE, but a shell script is put there: the system starts it by its #!
        // line, and the ending plays no part.
        const QString generator = Paths::Join(program->path(), "PAGEFORGE.EXE");
        QFile script(generator);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Prints one argument per line, so a path broken at its blank would show as an extra line.
        // The output goes to a .tmp file that is then renamed, so the final file is complete as
        // soon as it exists and waiting for its existence is enough.
        script.write(QString("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"%1.tmp\" && mv \"%1.tmp\" \"%1\"\n").arg(out).toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        // Removed so that finding it afterwards shows that the command writes the settings before
        // it starts the program.
        QFile::remove(INIT::VantermIniFilename());
        prompt->asked.clear();
        w->mnuHtmlReportGenerator_Click();
        QVERIFY(prompt->asked.isEmpty());
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(QFile::exists(INIT::VantermIniFilename()));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 10000);
        QFile args(out);
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(args.readAll()), "/i\n" + INIT::VantermIniFilename() + "\n");
    }
};

// Runs the private slots in the order declared, with init() and cleanup() around each one and
// around each data row. The include below it is needed because the Q_OBJECT class is defined in a
// source file and not in a header.
QTEST_MAIN(ListToolbarTest)
#include "qtest_list_toolbar.moc"
