// A report window closed while one of its own commands, started as a user
// starts it (menu, key, toolbar button, Save, Cancel), waits on a delayed
// reply of the server: by its close box, by File > Exit, or with its list
// window closed. The window never comes back outside the program's windows:
// it goes unedited with its lock given back, or stays registered and asks
// before its typing goes; File > Exit waits for a save and then ends the
// program.
#include "ScriptedPrompt.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/ProgramState.h"
#include "model/StatusCodes.h"
#include "startup/InetTransfer.h"
#include "startup/gui/ProgramApplication.h"
#include "model/LinkServices.h"
#include "startup/ProgramEnd.h"
#include "startup/gui/OrderlyEnd.h"
#include "tests/support/DelayedRequest.h"
#include "tests/support/DemoListSession.h"
#include "tests/support/ServerListWindow.h"
#include "tests/ui/report/ReportWindowInternals.h"
#include "ui/list/frmProblemList.h"
#include "ui/report/DetailsBox.h"
#include "ui/report/frmProblemReport.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include <functional>

namespace T = TransactionCodes;

class ReportClosedDuringWaitTest : public QObject, private DemoListSession<> {
    Q_OBJECT
private:
    int programEnds = 0;

    static QString text(qint32 number) { return Local::ResolveLocString(number); }

    qsizetype askedText(const QString& wanted) const
    {
        return std::count_if(prompt->asked.begin(), prompt->asked.end(), [&](const auto& a) { return a.text == wanted; });
    }

    static bool inEditMode(const frmProblemReport* r)
    {
        return r && r->isVisible() && !ReportWindowInternals::mblnViewMode(*r);
    }

    // Runs what the user does; once a request of it is under way, during
    // does its part, once.
    static void whileWaiting(const std::function<void()>& act, const std::function<void()>& during)
    {
        bool done = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            if (done || !InetComm::Inet().StillExecuting())
                return;
            done = true;
            during();
        });
        watch.start(5);
        act();
        QVERIFY(done);
    }

    // The queued ends of the commands, then the windows' deferred deletions.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            serverlist::deleteClosed();
        }
    }

    frmProblemReport* view(qint32 number)
    {
        w->ViewQX(number);
        frmProblemReport* r = onlyReportWindow();
        return r && QTest::qWaitForWindowExposed(r) ? r : nullptr;
    }

    void typeDetails(frmProblemReport* r, const QString& more)
    {
        r->txtInfo->setSelStart(r->txtInfo->Text().size());
        r->txtInfo->setSelText(more);
    }

    // How the user starts the action in the report window.
    static void startAction(frmProblemReport* r, const QString& how)
    {
        if (how == u"Edit > Modify") {
            QTest::keyClick(r, Qt::Key_E, Qt::AltModifier);
            QWidget* menu = QApplication::activePopupWidget();
            QVERIFY(menu);
            QTest::keyClick(menu, Qt::Key_M);
        } else if (how == u"Edit > Append") {
            r->itemNamed(QStringLiteral("mnuEditAppend"))->trigger();
        } else {
            QWidget* button = r->tlbView->widgetForAction(r->tlbViewButton(QStringLiteral("Modify")));
            QVERIFY(button && button->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }

private slots:
    void initTestCase()
    {
        ServerProcess::Options options;
        options.reports = 12;
        startServer(options);
    }

    void cleanupTestCase() { stopServer(); }

    void init()
    {
        programEnds = 0;
        if (!start())
            return;
        FORMS().QuitProgram = [this] { ++programEnds; };
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }

    void cleanup() { stop(); }

    // The action loading its report is closed under: by the window's close
    // box or File > Exit the action gives up, its lock goes back and the
    // window goes unasked; with its list closed it goes on in edit mode,
    // registered, and asks before the typing goes.
    void closedWhileItsActionLoads_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("waitsOn");
        QTest::addColumn<QString>("closer");
        for (const char* closer : {"close box", "File > Exit", "list closed"}) {
            QTest::newRow(qPrintable(QStringLiteral("Edit > Modify, lock, %1").arg(closer)))
                << "Edit > Modify" << "LockDbFile" << closer;
            QTest::newRow(qPrintable(QStringLiteral("Edit > Append, fetch, %1").arg(closer)))
                << "Edit > Append" << "GetProblemReportsXml" << closer;
            QTest::newRow(qPrintable(QStringLiteral("toolbar Modify, fetch, %1").arg(closer)))
                << "toolbar Modify" << "GetProblemReportsXml" << closer;
        }
    }

    void closedWhileItsActionLoads()
    {
        QFETCH(QString, how);
        QFETCH(QString, waitsOn);
        QFETCH(QString, closer);
        const qint32 number = 10;
        QPointer<frmProblemReport> r = view(number);
        QVERIFY(r);
        QPointer<frmProblemList> list = w;
        server->injectFault(QStringLiteral("function=%1&kind=delay&arg=1500&count=1").arg(waitsOn));
        whileWaiting([&] { startAction(r, how); },
                     [&] {
                         if (closer == u"close box")
                             r->CloseAsUser();
                         else if (closer == u"File > Exit")
                             list->itemNamed(QStringLiteral("mnuExit"))->trigger();
                         else
                             list->close();
                     });
        settle();
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QCOMPARE(askedText(text(5520)), 0);
        if (closer == u"close box") {
            QVERIFY(!r);
            QCOMPARE(lockHolder(number), QString());
            QVERIFY(list && list->isVisible());
            QCOMPARE(FORMS().gcolForms.Count(), 1);
            QCOMPARE(programEnds, 0);
            return;
        }
        if (closer == u"File > Exit") {
            QVERIFY(!r);
            QCOMPARE(lockHolder(number), QString());
            QCOMPARE(FORMS().gcolForms.Count(), 0);
            QCOMPARE(programEnds, 1);
            w = nullptr;
            return;
        }
        // The list went; the report window goes on by itself, registered.
        QVERIFY(!list);
        w = nullptr;
        QVERIFY(inEditMode(r));
        QCOMPARE(FORMS().gcolForms.Count(), 1);
        QCOMPARE(programEnds, 0);
        QVERIFY(lockHolder(number).contains(u"admin"));
        typeDetails(r, QStringLiteral("typed after the list went"));
        prompt->msgBoxAnswers = {Vb::vbCancel};
        r->CloseAsUser();
        settle();
        QVERIFY(inEditMode(r));
        QCOMPARE(askedText(text(5520)), 1);
        prompt->msgBoxAnswers = {Vb::vbNo};
        r->CloseAsUser();
        settle();
        QVERIFY(!r);
        QCOMPARE(askedText(text(5520)), 2);
        QCOMPARE(lockHolder(number), QString());
        QCOMPARE(programEnds, 1);
    }

    // Keys typed into the window while its action awaits the lock go
    // nowhere: the edit begins with the report as loaded.
    void keysTypedWhileItsActionLoadsGoNowhere()
    {
        const qint32 number = 10;
        QPointer<frmProblemReport> r = view(number);
        QVERIFY(r);
        server->injectFault(QStringLiteral("function=LockDbFile&kind=delay&arg=1500&count=1"));
        QLineEdit* typedInto = nullptr;
        QString before;
        whileWaiting([&] { startAction(r, QStringLiteral("Edit > Modify")); },
                     [&] {
                         for (QLineEdit* box : r->txtField)
                             if (box->isVisible() && box->isEnabled()) {
                                 typedInto = box;
                                 break;
                             }
                         if (!typedInto)
                             return;
                         before = typedInto->text();
                         QTest::mouseClick(typedInto, Qt::LeftButton);
                         QTest::keyClicks(typedInto, QStringLiteral("LOST?"));
                     });
        settle();
        QVERIFY2(typedInto, "no entry of the action is open while it loads");
        QVERIFY(inEditMode(r));
        QCOMPARE(typedInto->text(), before);
        prompt->msgBoxAnswers = {Vb::vbNo};
        r->CloseAsUser();
        settle();
        QCOMPARE(lockHolder(number), QString());
    }

    // Cancel gives the lock back while events run: a close asked meanwhile
    // asks nothing, and the window goes.
    void closedWhileCancelGivesTheLockBack()
    {
        const qint32 number = 10;
        QPointer<frmProblemReport> r = view(number);
        QVERIFY(r);
        r->ButtonAppend();
        QVERIFY(inEditMode(r));
        typeDetails(r, QStringLiteral("not wanted after all"));
        server->injectFault(QStringLiteral("function=UnlockDbFile&kind=delay&arg=1500&count=1"));
        whileWaiting([&] { QTest::mouseClick(r->cmdCancel, Qt::LeftButton); }, [&] { r->CloseAsUser(); });
        settle();
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(askedText(text(5520)), 0);
        QVERIFY(!r);
        QCOMPARE(lockHolder(number), QString());
        QCOMPARE(FORMS().gcolForms.Count(), 1);
    }

    // Cancel pressed again while the first gives the lock back does nothing:
    // the window goes once, after the first, never under it.
    void cancelPressedAgainWhileTheLockGoesBack()
    {
        const qint32 number = 10;
        QPointer<frmProblemReport> r = view(number);
        QVERIFY(r);
        r->ButtonAppend();
        QVERIFY(inEditMode(r));
        server->injectFault(QStringLiteral("function=UnlockDbFile&kind=delay&arg=1500&count=1"));
        bool goneDuringTheWait = false;
        whileWaiting([&] { QTest::mouseClick(r->cmdCancel, Qt::LeftButton); },
                     [&] {
                         QTest::mouseClick(r->cmdCancel, Qt::LeftButton);
                         QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                         goneDuringTheWait = !r;
                     });
        QVERIFY(!goneDuringTheWait);
        settle();
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(!r);
        QCOMPARE(lockHolder(number), QString());
        QCOMPARE(FORMS().gcolForms.Count(), 1);
    }

    // File > Exit while a report window's save waits is kept: once the save
    // has ended the program ends. A save that left the window in edit mode
    // (its answer never came) is asked about as any close: Cancel keeps the
    // window, its typing and its lock, and the list comes back; No gives the
    // lock back and the program ends.
    void exitWhileASaveWaits_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("answer");
        QTest::newRow("saved") << true << 0;
        QTest::newRow("not answered, Cancel") << false << int(Vb::vbCancel);
        QTest::newRow("not answered, No") << false << int(Vb::vbNo);
    }

    void exitWhileASaveWaits()
    {
        QFETCH(bool, answered);
        QFETCH(int, answer);
        const qint32 number = 9;
        const qint32 history = serverReport(number)->Transactions.Count();
        QPointer<frmProblemReport> r = view(number);
        QVERIFY(r);
        r->ButtonAppend();
        QVERIFY(inEditMode(r));
        typeDetails(r, QStringLiteral("typed before the exit"));
        if (answered) {
            server->injectFault(QStringLiteral("function=SaveProblemReport&kind=delay&arg=1500&count=1"));
        } else {
            server->injectFault(QStringLiteral("function=PutFile&kind=delay&arg=1000&count=1"));
            server->injectFault(QStringLiteral("function=SaveProblemReport&kind=empty&count=1"));
            prompt->msgBoxAnswers = {Vb::vbOK, answer};
        }
        prompt->asked.clear();
        QPointer<frmProblemList> list = w;
        whileWaiting([&] { QTest::mouseClick(r->cmdSaveButton, Qt::LeftButton); },
                     [&] { list->itemNamed(QStringLiteral("mnuExit"))->trigger(); });
        settle();
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        if (answered) {
            QCOMPARE(serverReport(number)->Transactions.Count(), history + 1);
            QCOMPARE(askedText(text(5520)), 0);
            QVERIFY(!r);
            QCOMPARE(FORMS().gcolForms.Count(), 0);
            QCOMPARE(programEnds, 1);
            QCOMPARE(lockHolder(number), QString());
            w = nullptr;
            return;
        }
        QCOMPARE(serverReport(number)->Transactions.Count(), history);
        QCOMPARE(askedText(text(10004)), 1);
        QCOMPARE(askedText(text(5520)), 1);
        if (answer == Vb::vbCancel) {
            QVERIFY(inEditMode(r));
            QVERIFY(r->txtInfo->Text().endsWith(QStringLiteral("typed before the exit")));
            QCOMPARE(r->LockedQxNumber(), number);
            QVERIFY(list && list->isVisible());
            QCOMPARE(FORMS().gcolForms.Count(), 2);
            QCOMPARE(programEnds, 0);
            return;
        }
        QVERIFY(!r);
        QCOMPARE(lockHolder(number), QString());
        QCOMPARE(FORMS().gcolForms.Count(), 0);
        QCOMPARE(programEnds, 1);
        w = nullptr;
    }

    // Cancel or Save pressed, or the close box answered No, while the
    // program's own synchronisation waits on the server (F5 in the list, its
    // checksums answered late): the user is told to try again, and the edit
    // stays as it was, with its typing and its lock, nothing shown as an
    // error. Done again once the synchronisation is over, it does its work.
    void pressedDuringASynchronisation_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Cancel") << "Cancel";
        QTest::newRow("Save") << "Save";
        QTest::newRow("close box, No") << "close box";
    }

    void pressedDuringASynchronisation()
    {
        QFETCH(QString, button);
        const qint32 number = 10;
        const qint32 history = serverReport(number)->Transactions.Count();
        QPointer<frmProblemReport> r = view(number);
        QVERIFY(r);
        r->ButtonAppend();
        QVERIFY(inEditMode(r));
        typeDetails(r, QStringLiteral("typed during the synchronisation"));
        const auto press = [&] {
            if (button == u"Cancel") {
                QTest::mouseClick(r->cmdCancel, Qt::LeftButton);
            } else if (button == u"Save") {
                QTest::mouseClick(r->cmdSaveButton, Qt::LeftButton);
            } else {
                prompt->msgBoxAnswers = {Vb::vbNo};
                r->CloseAsUser();
            }
        };
        const int asked = button == u"close box" ? 1 : 0;
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        server->injectFault(QStringLiteral("function=GetChecksums&kind=delay&arg=1500&count=1"));
        prompt->asked.clear();
        QVERIFY(whileRequestDelayed([&] { QTest::keyClick(w->lstProblems(), Qt::Key_F5); },
                                    [&] { press(); }));
        settle();
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).source + prompt->errors.value(0).description));
        QCOMPARE(askedText(text(3143)), 1);
        QCOMPARE(askedText(text(5520)), asked);
        QVERIFY(inEditMode(r));
        QVERIFY(r->txtInfo->Text().endsWith(QStringLiteral("typed during the synchronisation")));
        QCOMPARE(r->LockedQxNumber(), number);
        QVERIFY(lockHolder(number).contains(u"admin"));
        QCOMPARE(serverReport(number)->Transactions.Count(), history);

        press();
        settle();
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).source + prompt->errors.value(0).description));
        QVERIFY(!r);
        QCOMPARE(lockHolder(number), QString());
        QCOMPARE(serverReport(number)->Transactions.Count(), history + (button == u"Save" ? 1 : 0));
    }

    // Save pressed while Cancel gives the lock back does nothing: the window
    // goes as Cancel decided, unasked, and nothing is saved.
    void savePressedWhileCancelGivesTheLockBack()
    {
        const qint32 number = 10;
        const qint32 history = serverReport(number)->Transactions.Count();
        QPointer<frmProblemReport> r = view(number);
        QVERIFY(r);
        r->ButtonAppend();
        QVERIFY(inEditMode(r));
        typeDetails(r, QStringLiteral("not wanted after all"));
        server->injectFault(QStringLiteral("function=UnlockDbFile&kind=delay&arg=1500&count=1"));
        prompt->asked.clear();
        whileWaiting([&] { QTest::mouseClick(r->cmdCancel, Qt::LeftButton); },
                     [&] { QTest::mouseClick(r->cmdSaveButton, Qt::LeftButton); });
        settle();
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).source + prompt->errors.value(0).description));
        QVERIFY(prompt->asked.isEmpty());
        QVERIFY(!r);
        QCOMPARE(lockHolder(number), QString());
        QCOMPARE(serverReport(number)->Transactions.Count(), history);
    }

    // The program's end asks every edited window before it closes any. The
    // one answered No keeps its lock until it really closes: when the other
    // (Cancel) keeps the program running, it is still an edit holding its
    // lock, and its Save stores the report under it.
    void answeredNoAtAnEndCalledOff()
    {
        Link().EndProgram = [] {
            RunState().gblnEndingProgram = true;
            OrderlyEnd::CloseWindows();
        };
        ProgramEnd::SetRunning(true);
        QList<QPointer<frmProblemReport>> edits;
        for (qint32 number : {9, 10}) {
            w->ViewQX(number);
            for (frmProblemReport* r : reportWindows())
                if (ReportWindowInternals::mlngCurrentQxNumber(*r) == number)
                    edits << r;
        }
        QCOMPARE(edits.size(), 2);
        for (const QPointer<frmProblemReport>& r : edits) {
            QVERIFY(QTest::qWaitForWindowExposed(r));
            r->ButtonAppend();
            QVERIFY(inEditMode(r));
            typeDetails(r, QStringLiteral("typed before the end"));
        }
        prompt->asked.clear();
        prompt->msgBoxAnswers = {Vb::vbNo, Vb::vbCancel};
        ProgramEnd::EndProgram();
        ProgramEnd::SetRunning(false);
        settle();
        QVERIFY(!ProgramEnd::Ending());
        QCOMPARE(askedText(text(5520)), 2);
        QPointer<frmProblemReport> answeredNo;
        for (const QPointer<frmProblemReport>& r : edits) {
            QVERIFY(inEditMode(r));
            if (r->windowTitle() == prompt->asked.front().title)
                answeredNo = r;
        }
        QVERIFY(answeredNo);
        const qint32 number = ReportWindowInternals::mlngCurrentQxNumber(*answeredNo);
        const qint32 history = serverReport(number)->Transactions.Count();
        QCOMPARE(answeredNo->LockedQxNumber(), number);
        QVERIFY(lockHolder(number).contains(u"admin"));
        QTest::mouseClick(answeredNo->cmdSaveButton, Qt::LeftButton);
        settle();
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).source + prompt->errors.value(0).description));
        QVERIFY(!answeredNo);
        QCOMPARE(serverReport(number)->Transactions.Count(), history + 1);
        QCOMPARE(lockHolder(number), QString());
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's application object: it keeps a window whose command
    // runs from being deleted.
    ProgramApplication app(argc, argv);
    ReportClosedDuringWaitTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "qtest_report_closed_during_wait.moc"
