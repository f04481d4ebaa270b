// The workflow actions against the stand-in server on loopback: every
// transition allowed and refused, the person question, two users contending
// for one report, a lock the server refuses, the server going silent, a
// transport or database held by someone else, errors that would leave a
// hidden window, Originate by WhenToAssign and Modify's status list.
#include "ItemLooks.h"
#include "ScriptedPrompt.h"
#include "cache/clsProjectDB.h"
#include "core/ConnectionStates.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/Mutex.h"
#include "core/Paths.h"
#include "core/ProgramState.h"
#include "core/VanError.h"
#include "core/gui/ComboBox.h"
#include "model/ClientSubs_Forms.h"
#include "model/ProgramErrorNumbers.h"
#include "model/StatusCodes.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/ProblemListWindow.h"
#include "model/query/Query.h"
#include "model/query/View.h"
#include "model/report/QXFILE.h"
#include "model/report/clsProblemReport.h"
#include "model/system/KEY.h"
#include "model/system/clsUser.h"
#include "output/CustomReport.h"
#include "startup/InetTransfer.h"
#include "startup/KELD.h"
#include "startup/ManageCache.h"
#include "tests/model/ConfigFixtures.h"
#include "tests/support/DemoListSession.h"
#include "tests/support/ServerListWindow.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/Texts.h"
#include "tests/ui/report/ReportWindowInternals.h"
#include "ui/list/frmProblemList.h"
#include "ui/report/DetailsBox.h"
#include "ui/report/frmProblemReport.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QUrl>
#include <QtTest>

#include <functional>

namespace S = StatusCodes;
namespace T = TransactionCodes;

using Internals = ReportWindowInternals;

namespace {

// A scripted prompt that can act while a question is open, as a timer event
// or a failing component would in the program.
class ActingPrompt : public ScriptedPrompt {
public:
    // Runs inside msgBox, after the scripted answer has been taken and before the caller gets it.
    // The tests that set it capture locals by reference or rely on one particular question, so
    // they reset it to an empty function as soon as the action returns.
    std::function<void(const QString& prompt, const QString& title)> onMsgBox;
    int msgBox(const QString& prompt, int style, const QString& title) override
    {
        // The base class goes first, so the answer is settled before the hook acts. A hook can
        // therefore change the server or the transport while the question is open without changing
        // what was answered. If the hook raises an error, the answer does not reach the caller at
        // all.
        const int answer = ScriptedPrompt::msgBox(prompt, style, title);
        // Calling an empty std::function throws std::bad_function_call, and most tests leave the
        // hook unset.
        if (onMsgBox)
            onMsgBox(prompt, title);
        return answer;
    }
};

} // namespace

// Drives the list window and the report windows it opens through real menu and button procedures,
// then compares three things: the window, the questions recorded by the prompt and the lock on the
// server. QObject has to stay the first base because moc requires it; the session base supplies
// the server, the list window w and a prompt of type ActingPrompt. One server process serves the
// whole class, so a lock a test places by hand has to be removed by that test.
class WorkflowActionsTest : public QObject, private DemoListSession<ActingPrompt> {
    Q_OBJECT
private:
    // A report on the server with the status and the three persons.
    void setOnServer(qint32 number, qint16 status, const QString& person = QStringLiteral("admin"))
    {
        // One name goes into all three person fields, so it is the person of whichever transaction
        // follows. With the default the user admin is that person and no person question comes up;
        // passing another name or an empty one provokes the question.
        storeOnServer(number, [&](clsProblemReport& r) {
            r.Status = status;
            r.Investigator = r.Resolver = r.Verifier = person;
        });
    }

    void lockAs(qint32 number, const QString& user)
    {
        // The request goes straight to the server and not through the program, so the program
        // meets the lock as one taken elsewhere. The file name is the project's name, a backslash
        // and the report number, so report 7 is DEMO\7.
        QCOMPARE(server->get("LockDbFile", {{"filename", "DEMO\\" + QString::number(number)}, {"user", user}}).text(),
                 QStringLiteral("success"));
    }

    // The model counts its reports from 0, while the grid rows used by select have to be above 0.
    // The two indexes are not interchangeable.
    qint32 firstListed() { return w->lstProblems()->Model().Number(0); }

    void select(qint32 number)
    {
        // Moving the grid's row is what makes a report the current one. The last check confirms
        // that the list window followed, because the menu procedures take no report number and
        // work on the current report.
        const qint32 row = w->FindQxListIndex(number);
        QVERIFY(row > 0);
        w->lstProblems()->SetRow(row);
        QCOMPARE(w->mlngQxNumber, number);
    }

    // A view-mode window of the report, as the list opens it.
    frmProblemReport* viewWindow(qint32 number)
    {
        // The window is found by being the one report window there is, so earlier ones must be
        // closed and deleted before this is called.
        w->ViewQX(number);
        return onlyReportWindow();
    }

    // The standard fields that are enabled, by name.
    static QStringList enabledFields(frmProblemReport* r)
    {
        QStringList on;
        // The names are the vocabulary of the expected lists in the data tables; a field added
        // here has to be added to the rows in which it is open.
        const std::pair<const char*, QWidget*> fields[] = {
            {"title", r->txtTitle},           {"originator", r->txtOriginator}, {"priority", r->cmbPriority},
            {"status", r->cmbStatus},         {"investigator", r->cmbInvestigator}, {"resolver", r->cmbResolver},
            {"verifier", r->cmbVerifier},
        };
        // isEnabledTo(r) asks about the field and its parents below the window. The answer does
        // not depend on whether the window itself is enabled at that moment.
        for (const auto& [name, field] : fields)
            if (field->isEnabledTo(r))
                on << QString::fromLatin1(name);
        // The hour fields are reported by their index in txtHours, h0 to h5, and come after the
        // named fields in ascending order. modifyStatusList relies on that order, as it compares
        // the hours without sorting them.
        for (int i = 0; i < 6; ++i)
            if (r->txtHours[size_t(i)]->isEnabledTo(r))
                on << QStringLiteral("h%1").arg(i);
        return on;
    }

    // A null window gives false, so the result of onlyReportWindow can be passed in unchecked. The
    // window has to be visible, show the edit toolbar, hide the view toolbar and have its
    // view-mode flag cleared; a window that switched halfway fails.
    bool inEditMode(frmProblemReport* r) const
    {
        return r && r->isVisible() && r->tlbEdit->isVisibleTo(r) && !r->tlbView->isVisibleTo(r)
               && !Internals::mblnViewMode(*r);
    }

    void expectFreeAfterwards(qint32 number)
    {
        // An action takes up to three things: the transport reservation, the mutex on the project
        // database and the lock on the server. All three are checked, since one left behind would
        // block the next action in a different way.
        QVERIFY(!InetComm::InetInUse());
        // The mutex is tested by taking it, so it has to be released again at once. Kept, it would
        // make the next action report the database as held elsewhere.
        QVERIFY(Mutex::MutexTryLock(project().MdbPathname()));
        Mutex::MutexUnlock(project().MdbPathname());
        QCOMPARE(lockHolder(number), QString());
    }

    // Returns the first question with this title, or null when there was none. The pointer leads
    // into prompt->asked, so it must not be used after that list is cleared or another question is
    // asked.
    const ScriptedPrompt::Asked* askedWithTitle(const QString& title) const
    {
        for (const auto& a : prompt->asked)
            if (a.title == title)
                return &a;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        ServerProcess::Options options;
        // Some tests use the second listed report beside the first, so the server has to offer at
        // least two.
        options.reports = 12;
        startServer(options);
    }

    void cleanupTestCase() { stopServer(); }

    // Qt Test runs init and cleanup around each test function and, where there is a data table,
    // around each of its rows. A row therefore starts with its own session on the shared server.
    void init() { start(); }

    void cleanup() { stop(); }

    // Each action from each status, read from the server, not from the list:
    // allowed ones reach edit mode with the report locked for this user;
    // refused ones say so, give the lock back and close the window.
    void everyTransitionAllowedAndRefused()
    {
        const qint32 number = firstListed();
        select(number);
        const qint16 codes[] = {T::Assign, T::Postpone, T::Investigate, T::Resolve, T::Verify,
                                T::Fail,   T::Close,    T::Modify,      T::Append};
        // The table the server's statuses are checked against.
        const auto allowed = [&](qint16 status, qint16 code, qint16 allowWork) {
            // Modify and Append do not depend on the status, so they pass even for Closed, which
            // the switch below refuses for the other actions.
            if (code == T::Modify || code == T::Append)
                return true;
            switch (status) {
            // AllowWork lets work begin without an Assign step. With 1, a New report accepts
            // Assign, Postpone, Investigate and Resolve; with 0 or 2 it accepts Assign and
            // Postpone.
            case S::New:
                return code == T::Assign || code == T::Postpone
                    || (allowWork == 1 && (code == T::Investigate || code == T::Resolve));
            case S::Assigned:
                return code == T::Investigate || code == T::Resolve || code == T::Postpone;
            case S::Investigated:
                return code == T::Resolve || code == T::Postpone;
            case S::Resolved:
                return code == T::Verify || code == T::Fail;
            case S::Failed:
                return code == T::Resolve;
            case S::Verified:
                return code == T::Close;
            case S::Postponed:
                return code == T::Assign;
            // Closed lands here. So would a status code added between New and Closed without a
            // case of its own: the loop below would visit it and expect refusals.
            default:
                return false;
            }
        };
        // AllowWork only counts for New; any value but 1 is off.
        QList<std::pair<qint16, qint16>> cases{{S::New, 1}, {S::New, 2}};
        // Walks the status codes as plain numbers, so New has to be the lowest and Closed the
        // highest. New comes up a third time here, now with AllowWork 0, after the two cases
        // listed above.
        for (qint16 status = S::New; status <= S::Closed; ++status)
            cases.append({status, 0});
        for (const auto& [status, allowWork] : cases) {
            project().AllowWork = allowWork;
            setOnServer(number, status);
            for (const qint16 code : codes) {
                // The combinations run in loops and not as data rows, so Qt Test cannot name the
                // failing one. This text does, for the checks that take a message.
                const QByteArray what = "status " + QByteArray::number(status) + " AllowWork "
                    + QByteArray::number(allowWork) + " action " + QByteArray::number(code);
                // The refused branch expects exactly one question, which holds only if those of
                // the previous combination are gone.
                prompt->asked.clear();
                runFromList(code);
                QVERIFY2(prompt->errors.isEmpty(), what);
                frmProblemReport* r = onlyReportWindow();
                if (allowed(status, code, allowWork)) {
                    QVERIFY2(inEditMode(r), what);
                    QCOMPARE(Internals::mintTransaction(*r), code);
                    QCOMPARE(r->LockedQxNumber(), number);
                    QVERIFY2(lockHolder(number).contains(u"admin"), what);
                    QVERIFY2(prompt->asked.isEmpty(), what);
                    // Cancel gives the lock back, and deleting the closed window lets
                    // onlyReportWindow find the next combination's window. Without both, the next
                    // round would start with a lock and a window left over.
                    r->cmdCancel_Click();
                    serverlist::deleteClosed();
                } else {
                    // Closing a window and deleting it are separate steps. A refused window may
                    // still exist here as long as it is hidden, and has to be gone after
                    // deleteClosed.
                    QVERIFY2(!r || !r->isVisible(), what);
                    serverlist::deleteClosed();
                    QVERIFY2(reportWindows().isEmpty(), what);
                    QCOMPARE(prompt->asked.size(), 1);
                    QCOMPARE(prompt->asked[0].text, text(5555));
                    // The title is the action's own name, looked up by its transaction code,
                    // followed by a space and text 5519. A wrong code in the window would show up
                    // here as another action's name.
                    QCOMPARE(prompt->asked[0].title, text(TransactionCodes::TextNumbers[code]) + u' ' + text(5519));
                    QCOMPARE(prompt->asked[0].buttons, QString::number(Vb::vbOKOnly));
                }
                // Both branches meet here: the lock must be free whether Cancel gave it back or
                // the refusal did.
                QVERIFY2(lockHolder(number).isEmpty(), what);
                QVERIFY(!InetComm::InetInUse());
            }
        }
    }

    // The status set, the fields opened, the default, the template and the
    // focus of each action that reaches edit mode.
    void editModeOfEachAction_data()
    {
        // status is what the server holds before the action and newStatus the number of the text
        // shown afterwards. user is both the person in the report and the user who acts, so no
        // person question gets in the way. open lists the enabled fields in any order, and an
        // empty focus means that none is checked.
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("newStatus");
        QTest::addColumn<QStringList>("open");
        QTest::addColumn<QString>("focus");
        const QStringList people{"investigator", "resolver", "verifier"};
        QTest::newRow("Assign") << int(S::New) << int(T::Assign) << "admin" << 4503
                                << (QStringList{"title", "priority"} + people + QStringList{"h0", "h1", "h2"})
                                << "cmbInvestigator";
        // This row and the next differ only in the user. Without the Assign privilege bob gets the
        // title and the hours; admin also gets the priority and the three persons.
        QTest::newRow("Investigate by a user without Assign")
            << int(S::Assigned) << int(T::Investigate) << "bob" << 4504 << QStringList{"title", "h0", "h1", "h2", "h3"}
            << "txtHours3";
        QTest::newRow("Investigate with Assign") << int(S::Assigned) << int(T::Investigate) << "admin" << 4504
                                                 << (QStringList{"title", "priority"} + people
                                                     + QStringList{"h0", "h1", "h2", "h3"})
                                                 << "txtHours3";
        // Resolve opens the resolver and the verifier but leaves the investigator closed even for
        // a user with Assign, unlike Investigate above.
        QTest::newRow("Resolve") << int(S::Assigned) << int(T::Resolve) << "admin" << 4505
                                 << QStringList{"title", "priority", "resolver", "verifier", "h1", "h2", "h4"}
                                 << "txtHours4";
        QTest::newRow("Resolve without Assign")
            << int(S::Assigned) << int(T::Resolve) << "bob" << 4505 << QStringList{"title", "h1", "h2", "h4"}
            << "txtHours4";
        // Verify and Fail open the same fields and focus the same one; the status shown is what
        // tells them apart. The title stays closed in both.
        QTest::newRow("Verify") << int(S::Resolved) << int(T::Verify) << "admin" << 4506
                                << QStringList{"priority", "h2", "h5"} << "txtHours5";
        QTest::newRow("Fail") << int(S::Resolved) << int(T::Fail) << "admin" << 4507
                              << QStringList{"priority", "h2", "h5"} << "txtHours5";
        QTest::newRow("Postpone") << int(S::Assigned) << int(T::Postpone) << "admin" << 4508
                                  << QStringList{"title", "priority"} << "";
        QTest::newRow("Close") << int(S::Verified) << int(T::Close) << "admin" << 4509 << QStringList{} << "";
        // Append leaves the status as it is, so a Closed report still shows 4509. Without Assign
        // no standard field opens, and the text box gets the focus all the same.
        QTest::newRow("Append with Assign") << int(S::Closed) << int(T::Append) << "admin" << 4509
                                            << (QStringList{"priority"} + people) << "txtInfo";
        QTest::newRow("Append without Assign") << int(S::Closed) << int(T::Append) << "bob" << 4509 << QStringList{}
                                               << "txtInfo";
    }

    void editModeOfEachAction()
    {
        QFETCH(int, status);
        QFETCH(int, code);
        QFETCH(QString, user);
        QFETCH(int, newStatus);
        QFETCH(QStringList, open);
        QFETCH(QString, focus);
        const qint32 number = firstListed();
        setOnServer(number, qint16(status), user);
        // Read after the store, so it is the history that the action is going to load and show.
        const QString before = serverReport(number)->Details;
        select(number);
        // The user changes after the report is selected and before the action runs, so the action
        // judges this user's privileges.
        Settings().gstrUserName = user;
        runFromList(qint16(code));
        QVERIFY(prompt->errors.isEmpty());
        frmProblemReport* r = onlyReportWindow();
        QVERIFY(inEditMode(r));
        QCOMPARE(r->cmbStatus->Text(), text(newStatus));
        QStringList expected = open;
        // Sorting both lists makes the comparison one of sets; the tables list the fields in a
        // different order from enabledFields in places.
        expected.sort();
        QStringList got = enabledFields(r);
        got.sort();
        QCOMPARE(got, expected);
        // Postpone and Close set no focus of their own.
        if (!focus.isEmpty())
            QCOMPARE(r->focusWidget() ? r->focusWidget()->objectName() : QString(), focus);
        // The expected mode text comes from the same rule table the actions are described in, so a
        // change of wording there needs no change here.
        const QString mode = QString::fromLatin1(WorkflowRules::ActionOf(qint16(code)).ModeText);
        QCOMPARE(r->PanelText("mode"), mode);
        // The shown history, its line break, then the expanded template; the
        // template's "!" line is protected with the history.
        const QString details = r->txtInfo->Text();
        QVERIFY(details.startsWith(before + "\r\n"));
        // Skips the history and the two characters of its line break, which leaves the expanded
        // template alone.
        const QString added = details.mid(before.size() + 2);
        QVERIFY2(added.contains(user), qPrintable(added));
        // The exclamation mark marks the protected line in the template and must not reach the
        // text the user sees.
        QVERIFY(!added.contains(u'!'));
        QVERIFY(added.endsWith("\r\n"));
        // The length of the template's first line with its line break. If the line has 20
        // characters, indexOf gives 20 and firstLine is 22; after a history of 100 characters the
        // protected length is 100 + 2 + 22 = 124, so typing can begin on the line after it.
        const qint32 firstLine = qint32(added.indexOf("\r\n")) + 2;
        QCOMPARE(Internals::mlngProtectedLength(*r), qint32(before.size()) + 2 + firstLine);
        // Append is for writing at the end, so the caret has to stand behind the template and not
        // at the start of the text.
        if (code == T::Append)
            QCOMPARE(r->txtInfo->SelStart(), qint32(details.size()));
        QCOMPARE(r->LockedQxNumber(), number);
        r->cmdCancel_Click();
        serverlist::deleteClosed();
        QCOMPARE(lockHolder(number), QString());
    }

    // Assign names the originator as verifier unless reports close at resolution.
    void assignFillsTheVerifier_data()
    {
        QTest::addColumn<int>("whenToClose");
        QTest::addColumn<QString>("verifier");
        QTest::addColumn<QString>("expected");
        // ORIG in the expected column stands for the report's originator and is replaced by alice
        // when the comparison is made. Here the empty result means that the field stays empty.
        QTest::newRow("close at resolution") << 4 << "" << "";
        QTest::newRow("close at verification") << 6 << "" << "ORIG";
        // A verifier of two spaces counts as none and is replaced, whereas the name in the next
        // row is kept.
        QTest::newRow("separate close") << 8 << "  " << "ORIG";
        QTest::newRow("verifier named") << 8 << "carol" << "carol";
    }

    void assignFillsTheVerifier()
    {
        QFETCH(int, whenToClose);
        QFETCH(QString, verifier);
        QFETCH(QString, expected);
        // Set before the action starts, because the verifier is filled in while the window goes
        // into edit mode.
        project().WhenToClose = qint16(whenToClose);
        const qint32 number = firstListed();
        storeOnServer(number, [&](clsProblemReport& r) {
            r.Status = S::New;
            r.Verifier = verifier;
            r.Originator = QStringLiteral("alice");
        });
        select(number);
        w->mnuAssign_Click();
        frmProblemReport* r = onlyReportWindow();
        QVERIFY(inEditMode(r));
        QCOMPARE(r->cmbVerifier->Text(), expected == u"ORIG" ? QStringLiteral("alice") : expected);
    }

    // The question when the user is not the person of the transaction.
    void personQuestion_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("promptText");
        QTest::addColumn<int>("titleText");
        QTest::newRow("Investigate") << int(T::Investigate) << int(S::Assigned) << "cmbInvestigator" << 5535 << 5351;
        QTest::newRow("Resolve") << int(T::Resolve) << int(S::Assigned) << "cmbResolver" << 5539 << 5349;
        // Fail and Verify ask the same question about the same field, so the title is what shows
        // which action is asking.
        QTest::newRow("Fail") << int(T::Fail) << int(S::Resolved) << "cmbVerifier" << 5534 << 5343;
        QTest::newRow("Verify") << int(T::Verify) << int(S::Resolved) << "cmbVerifier" << 5534 << 5345;
    }

    void personQuestion()
    {
        QFETCH(int, code);
        QFETCH(int, status);
        QFETCH(QString, field);
        QFETCH(int, promptText);
        QFETCH(int, titleText);
        const qint32 number = firstListed();
        select(number);

        // Another person, answered No: no change, the lock given back, no message.
        setOnServer(number, qint16(status), QStringLiteral("bob"));
        // Kept for the view-mode part below, where the text shown has to be this history and
        // nothing more.
        const QString before = serverReport(number)->Details;
        // The answer has to be queued before the action runs, since the question is asked and
        // answered inside the call.
        prompt->msgBoxAnswers.push_back(Vb::vbNo);
        runFromList(qint16(code));
        QCOMPARE(prompt->asked.size(), 1);
        // The name put into the question is that of the user about to act, not bob's, who is the
        // person in the report.
        QCOMPARE(prompt->asked[0].text, text(promptText, {"$Username", "admin"}));
        QCOMPARE(prompt->asked[0].title, text(titleText));
        QCOMPARE(prompt->asked[0].buttons, QString::number(Vb::vbYesNo | Vb::vbQuestion));
        serverlist::deleteClosed();
        QVERIFY(reportWindows().isEmpty());
        expectFreeAfterwards(number);

        // The same from a window in view mode: it stays, showing the report
        // as loaded, with nothing opened and no template added.
        frmProblemReport* view = viewWindow(number);
        QVERIFY(view);
        prompt->asked.clear();
        prompt->msgBoxAnswers.push_back(Vb::vbNo);
        // These are the procedures behind the view toolbar, called directly. Unlike an action from
        // the list they work on a window that is already open, so No must leave that window in
        // place.
        if (code == T::Investigate)
            view->ButtonInvesitgate();
        else if (code == T::Resolve)
            view->ButtonResolve();
        else if (code == T::Fail)
            view->ButtonFail();
        else
            view->ButtonVerify();
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(onlyReportWindow(), view);
        QVERIFY(Internals::mblnViewMode(*view));
        QVERIFY(view->tlbView->isVisibleTo(view));
        // The code of the declined action stays set although the window is in view mode. The
        // transaction code alone therefore does not tell whether a window is editing; the
        // view-mode flag does.
        QCOMPARE(Internals::mintTransaction(*view), qint16(code));
        // The history and its line break alone; an expanded template would follow them here.
        QCOMPARE(view->txtInfo->Text(), before + "\r\n");
        QCOMPARE(view->cmbStatus->Text(), Local::LocalStatusString(status));
        QVERIFY(enabledFields(view).isEmpty());
        // The project's own fields are not covered by enabledFields, so they are checked
        // separately.
        for (QLineEdit* custom : view->txtField)
            QVERIFY(!custom->isEnabledTo(view));
        expectFreeAfterwards(number);
        // The view window has to be gone before the last part, which expects the list to open the
        // one report window there is.
        view->Unload();
        serverlist::deleteClosed();

        // An empty person field is asked about too; Yes makes the user the person.
        setOnServer(number, qint16(status), QString());
        prompt->asked.clear();
        prompt->msgBoxAnswers.push_back(Vb::vbYes);
        runFromList(qint16(code));
        QCOMPARE(prompt->asked.size(), 1);
        frmProblemReport* r = onlyReportWindow();
        QVERIFY(inEditMode(r));
        QCOMPARE(r->findChild<ComboBox*>(field)->Text(), QStringLiteral("admin"));
    }

    // Another user holds the report: Abort, Retry, Ignore with No and with Yes.
    void twoUsersContend_data()
    {
        // answers are given in this order. holderDialogs counts the dialogs that name the lock's
        // holder, not the question whether to break the lock, and edits tells whether the window
        // ends up in edit mode.
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("holderDialogs");
        QTest::addColumn<bool>("edits");
        QTest::newRow("Abort") << QList<int>{Vb::vbAbort} << 1 << false;
        // bob keeps his lock, so Retry meets it again and the dialog comes a second time: two
        // dialogs for two answers. The Ignore rows also use two answers but count one dialog,
        // because their second answer goes to the break question.
        QTest::newRow("Retry, then Abort") << QList<int>{Vb::vbRetry, Vb::vbAbort} << 2 << false;
        QTest::newRow("Ignore, No") << QList<int>{Vb::vbIgnore, Vb::vbNo} << 1 << false;
        QTest::newRow("Ignore, Yes") << QList<int>{Vb::vbIgnore, Vb::vbYes} << 1 << true;
    }

    void twoUsersContend()
    {
        QFETCH(QList<int>, answers);
        QFETCH(int, holderDialogs);
        QFETCH(bool, edits);
        const qint32 number = firstListed();
        setOnServer(number, S::New);
        // Taken before the action starts, so the action's own request for the lock is the one that
        // is refused.
        lockAs(number, "bob");
        select(number);
        for (int a : answers)
            prompt->msgBoxAnswers.push_back(a);
        w->mnuAssign_Click();
        QVERIFY(prompt->errors.isEmpty());
        const QString title = text(5538, {"$QxNumber", QString::number(number)});
        // The prompt records the questions of both kinds in one list; the title separates the
        // holder dialog from the break question.
        int dialogs = 0;
        for (const auto& a : prompt->asked)
            if (a.title == title) {
                ++dialogs;
                QVERIFY(a.text.contains(u"bob"));
                QCOMPARE(a.buttons, QString::number(Vb::vbAbortRetryIgnore));
            }
        QCOMPARE(dialogs, holderDialogs);
        // Ignore is the one answer that leads on to the question whether to break the lock, so
        // only those rows look for it.
        if (answers.first() == Vb::vbIgnore) {
            const auto* breakQuestion = askedWithTitle(text(5537));
            QVERIFY(breakQuestion);
            QCOMPARE(breakQuestion->text, text(5536));
        }
        serverlist::deleteClosed();
        frmProblemReport* r = onlyReportWindow();
        if (edits) {
            QVERIFY(inEditMode(r));
            QVERIFY(lockHolder(number).contains(u"admin"));
        } else {
            // Never shown, closed, and the other user's lock left alone.
            QVERIFY(!r);
            QVERIFY(lockHolder(number).contains(u"bob"));
            QVERIFY(!InetComm::InetInUse());
        }
        // The server outlives this row, and so would the lock left by bob or by the window still
        // in edit mode. Releasing it lets the next row start with a free report.
        server->get("UnlockDbFile", {{"filename", "DEMO\\" + QString::number(number)}});
    }

    // The other user saves while this one waits at the holder dialog: once
    // the lock is won (Retry after the other let go, or Ignore and Yes), the
    // copy in edit mode is the one the other user saved, history included.
    void lockWonLaterShowsTheOtherUsersSave_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("otherLetsGo");
        QTest::newRow("Retry") << QList<int>{Vb::vbRetry} << true;
        QTest::newRow("Ignore, Yes") << QList<int>{Vb::vbIgnore, Vb::vbYes} << false;
    }

    void lockWonLaterShowsTheOtherUsersSave()
    {
        QFETCH(QList<int>, answers);
        QFETCH(bool, otherLetsGo);
        const qint32 number = firstListed();
        setOnServer(number, S::New);
        lockAs(number, "bob");
        select(number);
        for (int a : answers)
            prompt->msgBoxAnswers.push_back(a);
        const QString holderTitle = text(5538, {"$QxNumber", QString::number(number)});
        // The other user is to save once, even if the holder dialog should come up again.
        bool saved = false;
        // Runs while the holder dialog is open, so the save falls between the refused lock request
        // and the next one. A copy fetched before the dialog is out of date by the time the lock
        // is won.
        prompt->onMsgBox = [&](const QString&, const QString& title) {
            if (title != holderTitle || saved)
                return;
            saved = true;
            storeOnServer(
                number, [](clsProblemReport& r) { r.Title = QStringLiteral("Saved by the other user"); }, QStringLiteral("bob"));
            // For Retry the lock has to be gone before the answer returns to the action, which
            // then finds the report free. For Ignore it stays, so that the action has a lock to
            // break.
            if (otherLetsGo)
                server->get("UnlockDbFile", {{"filename", "DEMO\\" + QString::number(number)}});
        };
        w->mnuAssign_Click();
        // The hook refers to local variables of this test and must not outlive them.
        prompt->onMsgBox = {};
        QVERIFY(saved);
        QVERIFY(prompt->errors.isEmpty());
        serverlist::deleteClosed();
        frmProblemReport* r = onlyReportWindow();
        QVERIFY(inEditMode(r));
        QVERIFY(lockHolder(number).contains(u"admin"));
        // Read after the action, so the comparison is with what the server holds now and not with
        // an expectation written down beforehand.
        const auto onServer = serverReport(number);
        QVERIFY(onServer);
        QCOMPARE(r->txtTitle->text(), QStringLiteral("Saved by the other user"));
        QVERIFY(Internals::mudtQX(*r));
        QCOMPARE(Internals::mudtQX(*r)->Transactions.Count(), onServer->Transactions.Count());
        // Transactions are counted from 1, so Item(Count()) is the last one. Matching its text as
        // well as the count shows that the history was reloaded and not just the title.
        QCOMPARE(Internals::mudtQX(*r)->Transactions.Item(Internals::mudtQX(*r)->Transactions.Count())->Text(),
                 onServer->Transactions.Item(onServer->Transactions.Count())->Text());
        // The list row follows the copy shown.
        const qint32 row = w->FindQxListIndex(number);
        // Which column holds the title depends on the list's view, so the row is searched in all
        // its columns.
        bool rewritten = false;
        for (int c = 0; c < w->lstProblems()->Model().columnCount(); ++c)
            rewritten = rewritten || w->lstProblems()->TextMatrix(row, c) == u"Saved by the other user";
        QVERIFY(rewritten);
    }

    // A window in view mode whose lock is refused stays, showing the report
    // as just loaded; its list row is rewritten from the server's copy.
    void lockRefusedInAViewWindow()
    {
        const qint32 number = firstListed();
        setOnServer(number, S::New);
        frmProblemReport* view = viewWindow(number);
        // Changed after the window was opened, so the new title can appear in it only through a
        // reload by the refused action.
        storeOnServer(number, [](clsProblemReport& r) { r.Title = QStringLiteral("Changed on the server"); });
        lockAs(number, "carol");
        prompt->msgBoxAnswers.push_back(Vb::vbAbort);
        view->ButtonAssign();
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(onlyReportWindow(), view);
        QVERIFY(Internals::mblnViewMode(*view));
        QCOMPARE(view->txtTitle->text(), QStringLiteral("Changed on the server"));
        const qint32 row = w->FindQxListIndex(number);
        bool rewritten = false;
        for (int c = 0; c < w->lstProblems()->Model().columnCount(); ++c)
            rewritten = rewritten || w->lstProblems()->TextMatrix(row, c) == u"Changed on the server";
        QVERIFY(rewritten);
        QVERIFY(lockHolder(number).contains(u"carol"));
        // carol's lock was placed by hand and the server goes on to the next test, so it is
        // removed here.
        server->get("UnlockDbFile", {{"filename", "DEMO\\" + QString::number(number)}});
    }

    // After a double-click on an attachment in view mode, whose file the
    // server does not have, Append shows the report drawn by its items: the
    // history plain, the attachment's name alone in its look.
    void appendAfterOpeningAnAttachmentKeepsTheLooks()
    {
        const qint32 number = firstListed();
        storeOnServer(number, [](clsProblemReport& r) {
            r.Status = S::New;
            r.Details = QStringLiteral("Line one\r\nSee plan.doc and more.");
            // Both collections are emptied, so the attachment added below is the only item with a
            // look of its own and any other styled text is wrong.
            r.Attachments = Collection<std::shared_ptr<clsAttachment>>();
            r.Hyperlinks = Collection<std::shared_ptr<clsHyperlink>>();
            auto a = std::make_shared<clsAttachment>();
            a->setDisplayName(QStringLiteral("plan.doc"));
            a->setFilename(QStringLiteral("plan.doc"));
            // The position counts from 0 with the line break as two characters: "Line one" takes 0
            // to 7, the break 8 and 9, "See " 10 to 13, and plan.doc begins at 14 and ends at 21.
            a->setStart(14);
            r.Attachments.Add(a);
        });
        {
            // The local copy as a synchronisation brings it.
            clsProjectDB db;
            db.OpenDb(project().MdbPathname(), dbReadWriteShared);
            db.UpdateProblemReport(*serverReport(number), project());
            db.CloseDb();
        }
        frmProblemReport* view = viewWindow(number);
        QVERIFY(view);
        // The click below needs a window that is laid out, since its target is computed from where
        // the text is drawn.
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QCOMPARE(view->mcolAttachments().Count(), 1);
        // The helper returns an empty string when the looks agree with the items and a description
        // of the difference otherwise, which then becomes the failure message.
        QVERIFY2(LooksAgainstItems(view).isEmpty(), qPrintable(LooksAgainstItems(view)));

        QTextCursor at(view->txtInfo->document());
        // Position 17 lies inside plan.doc, which covers 14 to 21. ToView converts it to a
        // position in the document, where a line break is a single character.
        at.setPosition(view->txtInfo->model()->ToView(17));
        // The event goes to the viewport because a text edit takes its mouse events there, and
        // cursorRect is given in the viewport's coordinates.
        QTest::mouseDClick(view->txtInfo->viewport(), Qt::LeftButton, {}, view->txtInfo->cursorRect(at).center());
        QVERIFY(!prompt->asked.isEmpty());
        QCOMPARE(prompt->asked.back().text,
                 QString("The attached file was not found on the server, it may have been deleted."));

        view->ButtonAppend();
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(inEditMode(view));
        QVERIFY(view->txtInfo->Text().startsWith(QStringLiteral("Line one\r\nSee plan.doc and more.")));
        QVERIFY2(LooksAgainstItems(view).isEmpty(), qPrintable(LooksAgainstItems(view)));
    }

    // A refused transition in a window that any caller but the list started
    // (the list's name in other letter case included): the message, the lock
    // given back, the window still in view mode with the action's code kept.
    void refusedElsewhereKeepsTheWindow_data()
    {
        QTest::addColumn<QString>("caller");
        QTest::newRow("report window") << "ProblemReport";
        // The list's name counts only in its exact letter case. In lower case the caller is
        // treated like any other, so the window stays.
        QTest::newRow("list in lower case") << "problemlist";
        QTest::newRow("empty") << "";
    }

    void refusedElsewhereKeepsTheWindow()
    {
        QFETCH(QString, caller);
        const qint32 number = firstListed();
        setOnServer(number, S::New);
        frmProblemReport* view = viewWindow(number);
        QVERIFY(view);
        // The window still shows the New report it loaded, for which Assign would be allowed. The
        // refusal therefore has to come from the copy fetched by the action.
        setOnServer(number, S::Closed);
        prompt->asked.clear();
        view->Assign_QX(number, caller);
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(5555));
        serverlist::deleteClosed();
        QCOMPARE(onlyReportWindow(), view);
        QVERIFY(view->isVisible());
        QVERIFY(Internals::mblnViewMode(*view));
        QCOMPARE(Internals::mintTransaction(*view), T::Assign);
        // Text 4509 belongs to Closed, so the window shows the copy just fetched even though the
        // action was refused.
        QCOMPARE(view->cmbStatus->Text(), text(4509));
        QVERIFY(!view->cmbStatus->isEnabledTo(view));
        expectFreeAfterwards(number);
    }

    // A lock reply beginning "Error" is shown to the user, and nothing is locked.
    void lockRefusedWithAnError()
    {
        const qint32 number = firstListed();
        setOnServer(number, S::New);
        select(number);
        // The fault applies to one lock request. The message has to carry the program's own
        // sentence for this report at its start and the server's reason somewhere after it.
        server->injectFault("function=LockDbFile&kind=error&arg=67 Too many files are locked&count=1");
        w->mnuAssign_Click();
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(prompt->asked.size(), 1);
        const QString n = QString::number(number);
        QVERIFY(prompt->asked[0].text.startsWith(text(5556, {"$QxNumber", n})));
        QVERIFY(prompt->asked[0].text.contains(u"Too many files are locked"));
        QCOMPARE(prompt->asked[0].title, text(5538, {"$QxNumber", n}));
        serverlist::deleteClosed();
        QVERIFY(reportWindows().isEmpty());
        expectFreeAfterwards(number);
    }

    // The answer to the lock request is lost after the server granted it: the
    // request is sent again and granted to its holder again, the window edits
    // the report, and Cancel gives the lock back.
    void lockAnswerLost()
    {
        const qint32 number = firstListed();
        select(number);
        // With when=after the server carries out the request and then drops the answer. The lock
        // is held by admin while the program does not know it, which is the case the resend has to
        // cope with.
        server->injectFault("function=LockDbFile&kind=drop&when=after&count=1");
        w->mnuModify_Click();
        QVERIFY(prompt->errors.isEmpty());
        frmProblemReport* r = onlyReportWindow();
        QVERIFY(inEditMode(r));
        QCOMPARE(r->LockedQxNumber(), number);
        QVERIFY(lockHolder(number).contains(u"admin"));
        r->cmdCancel_Click();
        serverlist::deleteClosed();
        expectFreeAfterwards(number);
    }

    // A web server's error page in place of the lock answer is a failure,
    // shown as an error, with no holder named and no offer to break a lock.
    void lockAnsweredWithAPage()
    {
        const qint32 number = firstListed();
        select(number);
        server->injectFault("function=LockDbFile&kind=html&count=1");
        w->mnuModify_Click();
        QCOMPARE(prompt->errors.size(), 1);
        QCOMPARE(prompt->errors[0].number, ProgramErrorNumbers::ServerError);
        QVERIFY(prompt->errors[0].source.contains(u"frmProbRpt:LockQxFile "));
        // An angle bracket would mean that markup from the page had reached the message shown to
        // the user.
        QVERIFY(!prompt->errors[0].description.contains(u'<'));
        // The page is not a refusal by a holder, so neither the holder dialog nor the question
        // about breaking the lock may appear.
        QVERIFY(!askedWithTitle(text(5538, {"$QxNumber", QString::number(number)})));
        QVERIFY(!askedWithTitle(text(5537)));
        serverlist::deleteClosed();
        QVERIFY(reportWindows().isEmpty());
        expectFreeAfterwards(number);
    }

    // No reply to the lock request: the notice, the window closed (also one in
    // view mode), the transport and the database free, nothing unlocked.
    void serverSilentMidAction()
    {
        const qint32 number = firstListed();
        setOnServer(number, S::New);
        select(number);
        server->injectFault("function=LockDbFile&kind=empty&count=1");
        w->mnuAssign_Click();
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(10004));
        // Losing the server in the middle of an action also marks the connection as down, not just
        // the action as failed.
        QCOMPARE(RunState().gstrConnectionState, ConnectionStates::Disconnected);
        serverlist::deleteClosed();
        QVERIFY(reportWindows().isEmpty());
        // The pointer is one state, not a stack: it ends as the default.
        QVERIFY(prompt->waitDepth <= 0);
        expectFreeAfterwards(number);

        // The first part left the state at Disconnected. It is set back by hand so that the second
        // part begins connected, as the first did.
        RunState().gstrConnectionState = ConnectionStates::Connected;
        frmProblemReport* view = viewWindow(number);
        QVERIFY(view);
        server->injectFault("function=LockDbFile&kind=empty&count=1");
        view->ButtonModify();
        QVERIFY(prompt->errors.isEmpty());
        serverlist::deleteClosed();
        QVERIFY(reportWindows().isEmpty());
        expectFreeAfterwards(number);
    }

    // A reservation someone else holds is never given back by an action: not
    // when the action finds the transport busy, nor when a background task
    // takes it while the no-reply notice is open.
    void transportOfOthersIsLeftAlone()
    {
        const qint32 number = firstListed();
        setOnServer(number, S::New);
        select(number);
        // The test plays the other task: it holds the reservation across the action and releases
        // it itself further down.
        QVERIFY(InetComm::ReserveInet());
        w->mnuAssign_Click();
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(3143));
        QCOMPARE(prompt->asked[0].title, text(9923) + u' ' + QString::number(number));
        // Still reserved after the action has given up, so the action did not release what it had
        // not taken.
        QVERIFY(InetComm::InetInUse());
        QVERIFY(RunState().gblnStopUpdate);
        InetComm::ReleaseInet();
        serverlist::deleteClosed();
        QVERIFY(reportWindows().isEmpty());
        // The action stopped before it asked the server for the lock.
        QCOMPARE(lockHolder(number), QString());

        prompt->asked.clear();
        server->injectFault("function=LockDbFile&kind=empty&count=1");
        // That the reservation succeeds here shows that the action has already given back its own
        // before the notice opens. From then on the transport belongs to the hook, and the rest of
        // the action must keep its hands off it.
        prompt->onMsgBox = [](const QString& message, const QString&) {
            if (message == text(10004))
                QVERIFY(InetComm::ReserveInet());
        };
        w->mnuAssign_Click();
        prompt->onMsgBox = {};
        QCOMPARE(prompt->asked.size(), 1);
        // Exactly one reservation is left, the hook's. A 0 would mean that the action released it
        // on its way out.
        QCOMPARE(RunState().gintInetInUse, qint16(1));
        InetComm::ReleaseInet();
    }

    // The project database held by a background update: the warning, nothing
    // loaded, the transport given back.
    void databaseHeldElsewhere()
    {
        const qint32 number = firstListed();
        select(number);
        QVERIFY(Mutex::MutexTryLock(project().MdbPathname()));
        w->mnuModify_Click();
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(7600, {"$Resource", project().MdbPathname()}));
        QCOMPARE(prompt->asked[0].title, text(9923));
        // Has to come before expectFreeAfterwards, which tries to take this same mutex and would
        // fail on the test's own hold.
        Mutex::MutexUnlock(project().MdbPathname());
        serverlist::deleteClosed();
        QVERIFY(reportWindows().isEmpty());
        expectFreeAfterwards(number);
    }

    // An error after the lock was taken leaves no hidden window and no lock;
    // an error before it (the fetch failing) leaves neither either.
    void errorsLeaveNoHiddenWindowNorLock()
    {
        const qint32 number = firstListed();
        // With bob as the person the action asks its question, and the hook below needs that
        // question to raise its error from.
        setOnServer(number, S::Assigned, QStringLiteral("bob"));
        select(number);
        // The question comes after the lock is taken, so an error raised from it hits the action
        // while it holds the lock and its new window is not yet shown.
        prompt->onMsgBox = [](const QString&, const QString& title) {
            if (title == text(5351))
                Raise(5, QStringLiteral("The question failed"));
        };
        w->mnuInvestigate_Click();
        prompt->onMsgBox = {};
        QCOMPARE(prompt->errors.size(), 1);
        QCOMPARE(prompt->errors[0].number, 5);
        // The source lists the procedures the error passed through, outermost first and separated
        // by spaces: the list's menu procedure, then the report window's.
        QVERIFY(prompt->errors[0].source.startsWith("frmProblemList:mnuInvestigate_Click frmProbRpt:Investigate_QX "));
        QCOMPARE(prompt->errors[0].title, QString());
        serverlist::deleteClosed();
        QVERIFY(reportWindows().isEmpty());
        // The pointer is one state, not a stack: it ends as the default.
        QVERIFY(prompt->waitDepth <= 0);
        expectFreeAfterwards(number);

        prompt->errors.clear();
        // A dropped answer makes the program send its request again, as lockAnswerLost shows.
        // Twenty drops outlast the resends, so the fetch fails for good.
        server->injectFault("function=GetProblemReportsXml&kind=drop&count=20");
        w->mnuResolve_Click();
        QCOMPARE(prompt->errors.size(), 1);
        QVERIFY(prompt->errors[0].source.startsWith(
            "frmProblemList:mnuResolve_Click frmProbRpt:Resolve_QX frmProbRpt:GetLockAndLoadQx "));
        serverlist::deleteClosed();
        QVERIFY(reportWindows().isEmpty());
        expectFreeAfterwards(number);

        // From a view-mode window the error is shown, the window stays in view
        // mode and the lock it took is given back.
        server->clearFaults();
        prompt->errors.clear();
        frmProblemReport* view = viewWindow(number);
        prompt->onMsgBox = [](const QString&, const QString& title) {
            if (title == text(5349))
                Raise(5, QStringLiteral("The question failed"));
        };
        view->ButtonResolve();
        prompt->onMsgBox = {};
        QCOMPARE(prompt->errors.size(), 1);
        QVERIFY(prompt->errors[0].source.startsWith("frmProblemReport:ButtonResolve frmProbRpt:Resolve_QX "));
        // An error shown by the report window has text 8000 as its title, while the same kind of
        // error shown by the list above has an empty one.
        QCOMPARE(prompt->errors[0].title, text(8000));
        QCOMPARE(onlyReportWindow(), view);
        QVERIFY(Internals::mblnViewMode(*view));
        expectFreeAfterwards(number);
    }

    // The server answering the fetch of a report with another report's
    // block: the action shows the fetch's error and loads nothing, from the
    // list's menu and from the Append of a window the user opened on the
    // report; so also when the fetch made after the lock is taken does so.
    void anotherReportsBlockIsRefused_data()
    {
        QTest::addColumn<QString>("from");
        // The number of fetches answered correctly before the wrong block is sent. With 0 the
        // action's first fetch is hit; with 1 that one passes and the fetch made after the lock
        // was taken is hit, so the lock has to be given back as well.
        QTest::addColumn<int>("goodFetches");
        QTest::newRow("list menu, first fetch") << "list" << 0;
        QTest::newRow("list menu, fetch after the lock") << "list" << 1;
        QTest::newRow("opened window, first fetch") << "window" << 0;
        QTest::newRow("opened window, fetch after the lock") << "window" << 1;
    }

    void anotherReportsBlockIsRefused()
    {
        QFETCH(QString, from);
        QFETCH(int, goodFetches);
        const qint32 number = firstListed();
        const qint32 other = w->lstProblems()->Model().Number(1);
        QVERIFY(other != number);
        const auto before = serverReport(number);
        QVERIFY(before);
        frmProblemReport* view = nullptr;
        if (from == u"window") {
            view = viewWindow(number);
            QVERIFY(view);
        } else {
            select(number);
        }
        // The tags become part of the fault's own query string, so their reserved characters have
        // to be encoded. For 7 the result is %3CNumber%3E7%3C%2FNumber%3E.
        const auto encoded = [](qint32 n) {
            return QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("<Number>%1</Number>").arg(n)));
        };
        // Swaps the number inside the answer and leaves the rest of the block alone, so the number
        // is what the program has to notice. The fault is set after the view window was opened,
        // which keeps it out of that window's own loading.
        server->injectFault(QStringLiteral("function=GetProblemReportsXml&kind=replace&arg=") + encoded(number)
                            + QStringLiteral("&with=") + encoded(other) + QStringLiteral("&after=")
                            + QString::number(goodFetches));
        prompt->errors.clear();
        if (view)
            view->tlbView_ButtonClick(QStringLiteral("Append"));
        else
            w->mnuAppend_Click();
        // The fault is not limited by a count, so it is removed before the report is read again
        // for the checks below.
        server->clearFaults();
        QCOMPARE(prompt->errors.size(), 1);
        QCOMPARE(prompt->errors[0].number, ProgramErrorNumbers::ProblemReports);
        QVERIFY2(prompt->errors[0].description.endsWith(
                     QStringLiteral("The server answered the request for problem report %1 with problem report %2.").arg(number).arg(other)),
                 qPrintable(prompt->errors[0].description));
        serverlist::deleteClosed();
        if (view) {
            QCOMPARE(onlyReportWindow(), view);
            QVERIFY(Internals::mblnViewMode(*view));
            // The window keeps the report it had; a block taken over before the check would show
            // here as the other number.
            QCOMPARE(Internals::mudtQX(*view)->Number, number);
            QCOMPARE(Internals::mudtQX(*view)->Title, before->Title);
        } else {
            QVERIFY(reportWindows().isEmpty());
        }
        expectFreeAfterwards(number);
        // Nothing was saved under the wrong number: the report on the server has the same title
        // and as many transactions as before.
        const auto after = serverReport(number);
        QCOMPARE(after->Transactions.Count(), before->Transactions.Count());
        QCOMPARE(after->Title, before->Title);
    }

    // A second action while the first is still loading finds the transport
    // taken and leaves the first alone.
    void secondActionWhileTheFirstLoads()
    {
        const qint32 number = firstListed();
        const qint32 other = w->lstProblems()->Model().Number(1);
        setOnServer(number, S::New);
        setOnServer(other, S::New);
        frmProblemReport* view = viewWindow(other);
        QVERIFY(view);
        select(number);
        // Holds back one answer for 400 ms, which leaves the timer below, firing every 10 ms,
        // ample time to start the second action.
        server->injectFault("function=GetProblemReportsXml&kind=delay&arg=400&count=1");
        // The second action starts once the first holds the transport, that
        // is while its fetch waits.
        bool started = false;
        QTimer poll;
        poll.setInterval(10);
        // The timer fires while mnuAssign_Click is still running, because events are processed
        // while its fetch waits. That is how a user's second click would arrive in the program.
        connect(&poll, &QTimer::timeout, this, [&] {
            if (started || !InetComm::InetInUse())
                return;
            // Set before the second action is called, since events may be processed during that
            // call and the timer would otherwise start it again.
            started = true;
            view->ButtonPostpone();
        });
        poll.start();
        w->mnuAssign_Click();
        poll.stop();
        QVERIFY(started);
        QVERIFY(prompt->errors.isEmpty());
        // The number in the notice's title is that of the second report, so it was the second
        // action that found the transport taken and not the first.
        QVERIFY(askedWithTitle(text(9923) + u' ' + QString::number(other)));
        serverlist::deleteClosed();
        QVERIFY(Internals::mblnViewMode(*view));
        QCOMPARE(lockHolder(other), QString());
        frmProblemReport* r = nullptr;
        // Two windows are open by now, the view and the one the list opened, so onlyReportWindow
        // cannot be used to find the second.
        for (frmProblemReport* f : reportWindows())
            if (f != view)
                r = f;
        QVERIFY(inEditMode(r));
        QCOMPARE(Internals::mintTransaction(*r), T::Assign);
        QVERIFY(lockHolder(number).contains(u"admin"));
    }

    // The same from the list: its new window's privilege refresh would send
    // a request while the first one's is under way; it reads the cached
    // privileges instead, and the action finds the transport taken.
    void secondListActionWhileTheFirstLoads()
    {
        const qint32 number = firstListed();
        setOnServer(number, S::New);
        select(number);
        server->injectFault("function=GetProblemReportsXml&kind=delay&arg=400&count=1");
        bool started = false;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (started || !InetComm::InetInUse())
                return;
            started = true;
            // Unlike the test above, both actions are on the same report and each opens a window
            // of its own. The second window has to be gone afterwards, which the search for a
            // single window below depends on.
            w->mnuPostpone_Click();
        });
        poll.start();
        w->mnuAssign_Click();
        poll.stop();
        QVERIFY(started);
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(askedWithTitle(text(9923) + u' ' + QString::number(number)));
        serverlist::deleteClosed();
        frmProblemReport* r = onlyReportWindow();
        QVERIFY(inEditMode(r));
        QCOMPARE(Internals::mintTransaction(*r), T::Assign);
    }

    // Originate by WhenToAssign and the Assign privilege.
    void originate_data()
    {
        QTest::addColumn<int>("whenToAssign");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("peopleOpen");
        QTest::newRow("separate Assign step") << 1 << "admin" << 3528 << false;
        // Where assignment is required a new report starts with status text 4503 and the person
        // fields open, even for bob, who lacks the Assign privilege. In the two rows below the
        // privilege decides whether the persons open, and the status stays 3528.
        QTest::newRow("assignment required") << 2 << "bob" << 4503 << true;
        QTest::newRow("assignment allowed, Assign held") << 3 << "admin" << 3528 << true;
        QTest::newRow("assignment allowed, Assign not held") << 3 << "bob" << 3528 << false;
    }

    void originate()
    {
        QFETCH(int, whenToAssign);
        QFETCH(QString, user);
        QFETCH(int, status);
        QFETCH(bool, peopleOpen);
        project().WhenToAssign = qint16(whenToAssign);
        Settings().gstrUserName = user;
        w->mnuNew_Click();
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(prompt->asked.isEmpty());
        frmProblemReport* r = onlyReportWindow();
        QVERIFY(inEditMode(r));
        QCOMPARE(Internals::mintTransaction(*r), T::Originate);
        // A report being originated has no number yet, so there is nothing to lock either;
        // LockedQxNumber below is 0 for the same reason.
        QCOMPARE(Internals::mlngCurrentQxNumber(*r), 0);
        QCOMPARE(r->txtOriginator->text(), user);
        QCOMPARE(r->cmbStatus->Text(), text(status));
        QCOMPARE(r->windowTitle(), text(5533, {"$ProjectName", project().Name}));
        QCOMPARE(r->PanelText("mode"), QStringLiteral(" Edit Mode: Originate "));
        QCOMPARE(r->txtInfo->Text(), QStringLiteral("Problem description:\r\n"));
        // There is no history to protect, so the template's text can be edited from its first
        // character.
        QCOMPARE(Internals::mlngProtectedLength(*r), 0);
        // The originator is open here, unlike in the edit modes of the other actions tested in
        // editModeOfEachAction.
        QStringList open{"title", "originator", "priority"};
        if (peopleOpen)
            open += QStringList{"investigator", "resolver", "verifier", "h0", "h1", "h2"};
        QStringList got = enabledFields(r);
        open.sort();
        got.sort();
        QCOMPARE(got, open);
        QCOMPARE(r->focusWidget(), static_cast<QWidget*>(r->txtTitle));
        QVERIFY(Internals::mdtmOrigDate(*r) > 45000);
        QVERIFY(r->Fields && r->Fields->Count() == 0);
        QCOMPARE(r->LockedQxNumber(), 0);
        // Cancel has nothing to unlock.
        r->cmdCancel_Click();
        QVERIFY(prompt->errors.isEmpty());
        serverlist::deleteClosed();
        QVERIFY(reportWindows().isEmpty());
    }

    // Without the privilege nothing is asked of the server and no window opens.
    void privilegeRefused_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("refusal");
        QTest::addColumn<int>("title");
        QTest::newRow("Assign") << int(T::Assign) << 5336 << 5337;
        QTest::newRow("Postpone") << int(T::Postpone) << 5346 << 5347;
        QTest::newRow("Fail") << int(T::Fail) << 5342 << 5343;
        QTest::newRow("Close") << int(T::Close) << 5338 << 5339;
        QTest::newRow("Modify") << int(T::Modify) << 5352 << 5353;
    }

    void privilegeRefused()
    {
        QFETCH(int, code);
        QFETCH(int, refusal);
        QFETCH(int, title);
        const qint32 number = firstListed();
        // Assign, Postpone and Close would be refused for a Resolved report in any case, but with
        // text 5555. Getting the privilege's own text shows that the privilege is checked before
        // the status.
        setOnServer(number, S::Resolved);
        select(number);
        Settings().gstrUserName = "bob";
        runFromList(qint16(code));
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(refusal));
        QCOMPARE(prompt->asked[0].title, text(title));
        QCOMPARE(prompt->asked[0].icon, Vb::vbCritical);
        QVERIFY(reportWindows().isEmpty());

        // The report window's command the same; the report is not reloaded.
        Settings().gstrUserName = "admin";
        // The window is opened as admin and used as bob, so the command has to check the privilege
        // itself and cannot rely on what was allowed when the window opened.
        frmProblemReport* view = viewWindow(number);
        Settings().gstrUserName = "bob";
        // Stored after the window has loaded. If the refused command fetched the report, this
        // title would appear in the window.
        const QString unseen = QStringLiteral("Not to be seen: ") + QLatin1String(QTest::currentDataTag());
        storeOnServer(number, [&](clsProblemReport& r) { r.Title = unseen; });
        prompt->asked.clear();
        // The toolbar key is the part of the procedure's name before the underscore, so Assign_QX
        // gives Assign.
        view->tlbView_ButtonClick(QString::fromLatin1(WorkflowRules::ActionOf(qint16(code)).Procedure).section(u'_', 0, 0));
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(refusal));
        QCOMPARE(prompt->asked[0].icon, Vb::vbCritical);
        QVERIFY(Internals::mblnViewMode(*view));
        QVERIFY(view->txtTitle->text() != unseen);
        QCOMPARE(lockHolder(number), QString());
    }

    // Each view-mode command's error policy, from its button and from its
    // menu item: shown by the command itself or passed on to the handler
    // that ran it, always under title 8000, and the window stays in view mode.
    void viewCommandErrors_data()
    {
        // key is both the toolbar button's key and the end of the menu item's name. tag is what
        // the command puts into the error's source, and shown tells whether the command shows the
        // error itself or passes it on to its caller.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("shown");
        QTest::newRow("Assign") << "Assign" << "frmProblemReport:ButtonAssign " << true;
        QTest::newRow("Postpone") << "Postpone" << "frmProblemReport:ButtonPostpone " << false;
        QTest::newRow("Investigate") << "Investigate" << "frmProblemReport:ButtonInvesitgate " << false;
        QTest::newRow("Resolve") << "Resolve" << "frmProblemReport:ButtonResolve " << true;
        QTest::newRow("Verify") << "Verify" << "frmProblemReport:ButtonVerify " << false;
        QTest::newRow("Fail") << "Fail" << "frmProblemReport:ButtonFail " << false;
        // This tag begins without frm, unlike the others, and the comparison is made from the
        // start of the source, so it has to be spelled as the command writes it.
        QTest::newRow("Close") << "Close" << "ProblemReport:ButtonClose " << true;
        QTest::newRow("Append") << "Append" << "frmProblemReport:ButtonAppend " << true;
        QTest::newRow("Modify") << "Modify" << "frmProblemReport:ButtonModify " << false;
    }

    void viewCommandErrors()
    {
        QFETCH(QString, key);
        QFETCH(QString, tag);
        QFETCH(bool, shown);
        const qint32 number = firstListed();
        frmProblemReport* view = viewWindow(number);
        QVERIFY(view);
        const QString item = "mnuEdit" + key;
        const struct {
            QString caller;
            std::function<void()> run;
        } ways[] = {
            {"frmProblemReport:tlbView_ButtonClick ", [&] { view->tlbView_ButtonClick(key); }},
            {"frmProblemReport:" + item + "_Click ",
             [&] {
                 // Whether the status offers it is not the point here.
                 QAction* action = view->itemNamed(item);
                 // QAction::trigger does nothing on a disabled action, so without this the command
                 // might not run and no error would be recorded.
                 action->setEnabled(true);
                 action->trigger();
             }},
        };
        for (const auto& way : ways) {
            prompt->errors.clear();
            // The fault is set anew for each way and cleared after it, so the two runs meet the
            // same failure.
            server->injectFault("function=GetProblemReportsXml&kind=drop&count=20");
            way.run();
            server->clearFaults();
            QCOMPARE(prompt->errors.size(), 1);
            // A command that shows its error leaves its own tag in front:
            // "frmProblemReport:ButtonAssign ". One that passes it on gets the caller's name
            // before it: Postpone from the toolbar gives "frmProblemReport:tlbView_ButtonClick
            // frmProblemReport:ButtonPostpone ".
            const QString expected = (shown ? QString() : way.caller) + tag;
            QVERIFY2(prompt->errors[0].source.startsWith(expected), qPrintable(prompt->errors[0].source));
            QCOMPARE(prompt->errors[0].title, text(8000));
            QCOMPARE(onlyReportWindow(), view);
            QVERIFY(Internals::mblnViewMode(*view));
            expectFreeAfterwards(number);
        }
    }

    // Modify's status list from the user's privileges and the status shown.
    void modifyStatusList_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("privileges");
        QTest::addColumn<int>("allowStatusModification");
        // The expected entries as text numbers, in the order of the list; selected is the one
        // shown. statusOpen tells whether the user can change it, and hours names the hour fields
        // that are open.
        QTest::addColumn<QList<int>>("list");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("statusOpen");
        QTest::addColumn<QStringList>("hours");
        const QString all = QStringLiteral("OAPIRVFC  AMDS");
        // The list runs up to the status shown and stops there. It has an order of its own in
        // which 4508 follows 4503, so it must not be sorted by text number.
        QTest::newRow("Resolved, every privilege")
            << int(S::Resolved) << all << 1 << QList<int>{3528, 4503, 4508, 4504, 4505} << 4505 << true
            << QStringList{"h0", "h1", "h2", "h3", "h4"};
        QTest::newRow("Closed, every privilege")
            << int(S::Closed) << all << 1 << QList<int>{3528, 4503, 4508, 4504, 4505, 4506, 4507, 4509} << 4509 << true
            << QStringList{"h0", "h1", "h2", "h3", "h4", "h5"};
        // In this privilege string dots hold the places of what is missing, so the other letters
        // keep their positions. Without Assign the list stops at 4503.
        QTest::newRow("Assigned, no Assign")
            << int(S::Assigned) << QStringLiteral("O.PIRVFC  AM..") << 1 << QList<int>{3528, 4503} << 4503 << true
            << QStringList{"h0", "h1", "h2"};
        // Switching status modification off closes the combo box but leaves its list filled, so
        // the list and the enabled state are checked separately.
        QTest::newRow("Investigated, no modification")
            << int(S::Investigated) << all << 0 << QList<int>{3528, 4503, 4508, 4504} << 4504 << false
            << QStringList{"h0", "h1", "h2", "h3"};
        // For a New report with a separate Assign step the list holds all eight entries, yet the
        // combo box is closed and no hour field is open.
        QTest::newRow("New, separate Assign step")
            << int(S::New) << all << 1 << QList<int>{3528, 4503, 4508, 4504, 4505, 4506, 4507, 4509} << 3528 << false
            << QStringList{};
    }

    void modifyStatusList()
    {
        QFETCH(int, status);
        QFETCH(QString, privileges);
        QFETCH(int, allowStatusModification);
        QFETCH(QList<int>, list);
        QFETCH(int, selected);
        QFETCH(bool, statusOpen);
        QFETCH(QStringList, hours);
        project().AllowStatusModification = qint16(allowStatusModification);
        // Changes the cached user in place, before the action reads the privileges.
        KEY::State().gcolUsers->Item("admin")->setPrivileges(privileges);
        const qint32 number = firstListed();
        setOnServer(number, qint16(status));
        select(number);
        w->mnuModify_Click();
        QVERIFY(prompt->errors.isEmpty());
        frmProblemReport* r = onlyReportWindow();
        QVERIFY(inEditMode(r));
        QList<int> got;
        // Turns each entry's text back into its text number, so a failure shows numbers that can
        // be compared with the table. A text that matches none of the eight becomes 0, which no
        // row expects.
        for (int i = 0; i < r->cmbStatus->ListCount(); ++i)
            got << [&] {
                for (int n : {3528, 4503, 4504, 4505, 4506, 4507, 4508, 4509})
                    if (text(n) == r->cmbStatus->List(i))
                        return n;
                return 0;
            }();
        QCOMPARE(got, list);
        QCOMPARE(r->cmbStatus->Text(), text(selected));
        QCOMPARE(r->cmbStatus->isEnabledTo(r), statusOpen);
        QStringList openHours;
        for (const QString& f : enabledFields(r))
            if (f.startsWith(u'h'))
                openHours << f;
        QCOMPARE(openHours, hours);
        QCOMPARE(r->focusWidget(), static_cast<QWidget*>(r->txtTitle));
    }
};

// Supplies main, which creates the application object and runs the test slots. The moc file
// included below is needed because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(WorkflowActionsTest)
#include "qtest_workflow_actions.moc"
