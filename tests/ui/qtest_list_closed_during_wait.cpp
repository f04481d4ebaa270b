// The list window closed for real while one of its commands, started as a
// user starts it (key, double-click, menu, pop-up, toolbar button), waits on
// a delayed reply of the server: the window object outlives the command, the
// command ends its local steps (the report window opened detached, the
// deleted report gone from the cache too, no lock left without a window),
// the other report windows stay open, and nothing is shown as an error.
// Viewing opens the report chosen when the command started, wherever the
// selection moves during the wait.
#include "ScriptedPrompt.h"
#include "cache/clsProjectDB.h"
#include "core/Globals.h"
#include "core/Paths.h"
#include "core/ProgramState.h"
#include "startup/InetTransfer.h"
#include "startup/gui/ProgramApplication.h"
#include "tests/support/DelayedRequest.h"
#include "tests/support/DemoListSession.h"
#include "tests/support/ServerListWindow.h"
#include "tests/ui/report/ReportWindowInternals.h"
#include "ui/list/frmProblemList.h"
#include "ui/list/rules/ReportDeletion.h"
#include "ui/report/frmProblemReport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QSqlQuery>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

class ListClosedDuringWaitTest : public QObject, private DemoListSession<> {
    Q_OBJECT
private:
    QPointer<frmProblemList> list;
    bool commandRuns = false;
    bool deletedUnderTheCommand = false;
    bool closed = false;

    // The middle of a report's row, scrolled into sight.
    static QPoint rowPoint(frmProblemList* w, qint32 number)
    {
        const QModelIndex index = w->lstProblems()->Model().index(w->FindQxListIndex(number) - 1, 2);
        w->lstProblems()->scrollTo(index);
        return w->lstProblems()->visualRect(index).center();
    }

    // The platform's order: press and release, then the second press as a double-click.
    static void doubleClick(frmProblemList* w, qint32 number)
    {
        const QPoint at = rowPoint(w, number);
        QTest::mouseClick(w->lstProblems()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(w->lstProblems()->viewport(), Qt::LeftButton, {}, at);
    }

    qint32 selectedNumber() const
    {
        return w->lstProblems()->Model().Number(w->lstProblems()->Row() - 1);
    }

    void select(qint32 number)
    {
        const qint32 row = w->FindQxListIndex(number);
        QVERIFY(row > 0);
        w->lstProblems()->SetRow(row);
        w->lstProblems()->setFocus();
    }

    // Runs what the user does; meanwhile, once a request of it is under way,
    // during does its part (by default the list window's close).
    void whileWaiting(const std::function<void()>& act, std::function<void()> during = {})
    {
        list = w;
        if (!during)
            during = [this] { closed = list && list->close(); };
        connect(list, &QObject::destroyed, this, [this] { deletedUnderTheCommand = commandRuns; });
        auto* watch = new QTimer(this);
        connect(watch, &QTimer::timeout, this, [watch, during] {
            if (!InetComm::Inet().StillExecuting())
                return;
            watch->stop();
            during();
        });
        watch->start(5);
        commandRuns = true;
        act();
        commandRuns = false;
        delete watch;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static qint32 shownNumber(const frmProblemReport* r) { return ReportWindowInternals::mlngCurrentQxNumber(*r); }

    frmProblemReport* reportWindow(qint32 number)
    {
        for (frmProblemReport* r : reportWindows())
            if (shownNumber(r) == number)
                return r;
        return nullptr;
    }

    void verifyListGoneAfterTheCommand()
    {
        QVERIFY(closed);
        QVERIFY(!deletedUnderTheCommand);
        QVERIFY(!list);
        w = nullptr;
        QCOMPARE(FORMS().gcolForms.Count(), reportWindows().size());
        QVERIFY2(prompt->errors.isEmpty(),
                 qPrintable(prompt->errors.isEmpty() ? QString() : prompt->errors.front().source + prompt->errors.front().description));
    }

    // Report 51 stays open beside the list, so closing the list does not end the program.
    void keepAReportOpen()
    {
        qint32 kept = 51;
        w->ViewQX(kept);
        QVERIFY(reportWindow(51));
        w->activateWindow();
        prompt->asked.clear();
    }

    static int localCount(const clsProjectConfiguration& project, const QString& sql)
    {
        clsProjectDB db;
        db.OpenDb(project.MdbPathname(), dbReadShared);
        QSqlQuery q = db.DoQuery(sql);
        return q.next() ? q.value(0).toInt() : -1;
    }

    bool onServer(qint32 number) { return serverReport(number) != nullptr; }

    // Chooses a menu item of the list window as a click does, delivered to
    // the item as an event, its menu opened first so that it is offered as
    // the menu's opening decides; returns when the command has ended.
    static void choose(frmProblemList* list, const QString& name)
    {
        QAction* item = list->itemNamed(name);
        QVERIFY(item);
        for (QObject* holder : item->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(holder))
                emit menu->aboutToShow();
        QVERIFY2(item->isEnabled(), qPrintable(name));
        bool ended = false;
        QMetaObject::invokeMethod(item, [item, &ended] {
            item->trigger();
            ended = true;
        }, Qt::QueuedConnection);
        QVERIFY(QTest::qWaitFor([&ended] { return ended; }, 60000));
    }

    // How the user closes the list window.
    static void closeList(frmProblemList* list, const QString& closer)
    {
        if (closer == u"close box") {
            list->close();
        } else if (closer == u"File > Exit") {
            list->itemNamed(QStringLiteral("mnuExit"))->trigger();
        } else {
            list->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(list));
            QTest::keyClick(list, Qt::Key_X, Qt::ControlModifier);
        }
    }

    // Runs what the user does; during does its part once the request the
    // server delays is under way. The held close comes after the command's
    // handler has returned.
    void whileDelayed(const std::function<void()>& act, const std::function<void()>& during)
    {
        list = w;
        connect(list, &QObject::destroyed, this, [this] { deletedUnderTheCommand = commandRuns; });
        commandRuns = true;
        const bool done = whileRequestDelayed(act, during);
        commandRuns = false;
        QVERIFY(done);
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The dialogs that came up, by class; each closed again.
    QStringList dialogsShown;
    QPointer<QTimer> dialogWatch;
    void watchForDialogs(const QString& accepted = {})
    {
        auto* timer = new QTimer(this);
        dialogWatch = timer;
        connect(timer, &QTimer::timeout, this, [this, accepted] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            const QString name = QString::fromLatin1(modal->metaObject()->className());
            if (name == accepted) {
                QTest::keyClick(modal, Qt::Key_Return);
                return;
            }
            dialogsShown << name;
            modal->close();
        });
        timer->start(20);
    }

private slots:
    void initTestCase()
    {
        ServerProcess::Options options;
        options.reports = 61;
        // A second project to copy to.
        options.projects = 2;
        startServer(options);
    }

    void cleanupTestCase() { stopServer(); }

    void init()
    {
        commandRuns = false;
        deletedUnderTheCommand = false;
        closed = false;
        dialogsShown.clear();
        delete dialogWatch;
        if (!start())
            return;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }

    void cleanup()
    {
        delete dialogWatch;
        stop();
    }

    void viewing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Enter") << "enter";
        QTest::newRow("double-click") << "double-click";
    }

    void viewing()
    {
        QFETCH(QString, how);
        keepAReportOpen();
        select(45);
        server->injectFault(QStringLiteral("function=GetFileSize&kind=delay&arg=3000&count=1"));
        whileWaiting([&] {
            if (how == u"enter")
                QTest::keyClick(list->lstProblems(), Qt::Key_Return);
            else
                doubleClick(list, 45);
        });
        verifyListGoneAfterTheCommand();
        // The report opened by itself, beside the one kept open.
        frmProblemReport* opened = reportWindow(45);
        QVERIFY(opened);
        QVERIFY(opened->isVisible());
        QVERIFY(!opened->ParentForm);
        // Nothing to step through without its list.
        QVERIFY(!opened->itemNamed(QStringLiteral("mnuViewNext"))->isEnabled());
        QVERIFY(reportWindow(51) && reportWindow(51)->isVisible());
        QVERIFY(!reportWindow(51)->ParentForm);
    }

    // The selection moves while the view waits: the report chosen opens.
    void viewingOpensTheReportChosen_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Enter, then Down twice") << "enter";
        QTest::newRow("double-click, then a click on another row") << "double-click";
    }

    void viewingOpensTheReportChosen()
    {
        QFETCH(QString, how);
        qint32 movedTo = 0;
        select(45);
        server->injectFault(QStringLiteral("function=GetFileSize&kind=delay&arg=3000&count=1"));
        whileWaiting(
            [&] {
                if (how == u"enter")
                    QTest::keyClick(w->lstProblems(), Qt::Key_Return);
                else
                    doubleClick(w, 45);
            },
            [&] {
                if (how == u"enter") {
                    QTest::keyClick(w->lstProblems(), Qt::Key_Down);
                    QTest::keyClick(w->lstProblems(), Qt::Key_Down);
                } else {
                    QTest::mouseClick(w->lstProblems()->viewport(), Qt::LeftButton, {}, rowPoint(w, 21));
                }
                movedTo = selectedNumber();
            });
        QCOMPARE(movedTo, how == u"enter" ? 47 : 21);
        QCOMPARE(reportWindows().size(), 1);
        QCOMPARE(shownNumber(reportWindows().front()), 45);
        QVERIFY(prompt->errors.isEmpty());
    }

    // A workflow action whose load waits: the report window goes on by
    // itself in edit mode holding its lock, or has given the lock back.
    void workflowAction_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("number");
        QTest::newRow("pop-up Modify") << "popup" << 44;
        QTest::newRow("toolbar Append") << "toolbar" << 16;
    }

    void workflowAction()
    {
        QFETCH(QString, how);
        QFETCH(int, number);
        keepAReportOpen();
        select(number);
        server->injectFault(QStringLiteral("function=GetProblemReportsXml&kind=delay&arg=5000&count=1"));
        whileWaiting([&] {
            if (how == u"popup") {
                QTest::mouseClick(list->lstProblems()->viewport(), Qt::RightButton, {}, rowPoint(list, number));
                QVERIFY(list->mnuEditPopUp()->isVisible());
                QTest::keyClick(list->mnuEditPopUp(), Qt::Key_M);
            } else {
                QWidget* button = list->findChild<QToolBar*>(QStringLiteral("Toolbar"))
                                      ->widgetForAction(list->findChild<QAction*>(QStringLiteral("Append")));
                QVERIFY(button && button->isEnabled());
                QTest::mouseClick(button, Qt::LeftButton);
            }
        });
        verifyListGoneAfterTheCommand();
        frmProblemReport* edited = reportWindow(number);
        if (edited) {
            QVERIFY(edited->isVisible());
            QVERIFY(!ReportWindowInternals::mblnViewMode(*edited));
            QVERIFY(!edited->ParentForm);
            QCOMPARE(edited->LockedQxNumber(), number);
            QVERIFY(lockHolder(number).contains(u"admin"));
        } else {
            QCOMPARE(lockHolder(number), QString());
        }
        QVERIFY(reportWindow(51) && reportWindow(51)->isVisible());
    }

    // Edit > Delete from the menu: the list's close waits for the deletion;
    // the server deleted the report, the cache loses it and its files too,
    // and the list is not run again before it goes.
    void deleting()
    {
        keepAReportOpen();
        const auto demo = w->ProjectConfiguration();
        const qint32 number = localCount(*demo, QStringLiteral("SELECT MIN(QxNumber) FROM Attachments WHERE QxNumber <> 51"));
        QVERIFY(number > 0);
        select(number);
        // Its attachment cached as an opening leaves it.
        const QString folder = ReportDeletion::AttachmentFolder(*demo, number);
        QString attachment;
        {
            clsProjectDB db;
            db.OpenDb(demo->MdbPathname(), dbReadShared);
            QSqlQuery q = db.DoQuery(QStringLiteral("SELECT Filename FROM Attachments WHERE QxNumber = %1").arg(number));
            QVERIFY(q.next());
            attachment = q.value(0).toString();
        }
        QDir().mkpath(folder);
        QFile file(Paths::Resolve(folder, attachment));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString reportRows = QStringLiteral("SELECT COUNT(*) FROM [Problem Reports] WHERE Number = %1").arg(number);
        QCOMPARE(localCount(*demo, reportRows), 1);
        server->injectFault(QStringLiteral("function=DeleteProblemReport&kind=delay&arg=3000&count=1"));
        prompt->msgBoxAnswers.push_back(Vb::vbYes);
        whileWaiting(
            [&] {
                QTest::keyClick(list, Qt::Key_E, Qt::AltModifier);
                QWidget* menu = QApplication::activePopupWidget();
                QVERIFY(menu);
                QTest::keyClick(menu, Qt::Key_D);
            },
            // Held: the window stays until the deletion has ended.
            [this] { closed = list && !list->close() && list->isVisible(); });
        QTRY_VERIFY(!list);
        verifyListGoneAfterTheCommand();
        QVERIFY(!onServer(number));
        QCOMPARE(localCount(*demo, reportRows), 0);
        QCOMPARE(localCount(*demo, QStringLiteral("SELECT COUNT(*) FROM Attachments WHERE QxNumber = %1").arg(number)), 0);
        QVERIFY(!QFile::exists(file.fileName()));
        QVERIFY(reportWindow(51) && reportWindow(51)->isVisible());
    }

    // A command that holds a server lock around its dialog, its lock
    // request answered late, and its list window closed meanwhile by the
    // close box, File > Exit or Ctrl+X: the close waits for the command,
    // which gives the lock back unused and opens no dialog; then the list
    // goes, and with File > Exit every window.
    void lockingCommand_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("lock");
        QTest::addColumn<QString>("closer");
        const std::pair<const char*, const char*> commands[] = {
            {"mnuSetupUsers", "vantrel.key"},
            {"mnuSetupEmailNotification", "vantrel.key"},
            {"mnuAdministrator", "vantrel.key"},
            {"mnuConfigureCurrentProject", "DEMO\\DEMO.cfg"},
            {"mnuManageProjectUsers", "DEMO\\UserPrivileges.key"},
            {"mnuManageReports", "reports.cfg"},
        };
        for (const char* closer : {"close box", "File > Exit", "Ctrl+X"})
            for (const auto& [item, lock] : commands)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(item), QLatin1String(closer))))
                    << item << lock << closer;
    }

    void lockingCommand()
    {
        QFETCH(QString, item);
        QFETCH(QString, lock);
        QFETCH(QString, closer);
        keepAReportOpen();
        int programEnds = 0;
        FORMS().QuitProgram = [&programEnds] { ++programEnds; };
        watchForDialogs();
        server->injectFault(QStringLiteral("function=LockDbFile&kind=delay&arg=1500&count=1&when=after"));
        whileDelayed([&] { choose(list, item); }, [&] { closeList(list, closer); });
        QVERIFY2(dialogsShown.isEmpty(), qPrintable(dialogsShown.join(u',')));
        QVERIFY(!deletedUnderTheCommand);
        QVERIFY(!list);
        w = nullptr;
        QCOMPARE(lockHolder(lock), QString());
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).source + prompt->errors.value(0).description));
        if (closer == u"close box") {
            QVERIFY(reportWindow(51) && reportWindow(51)->isVisible());
            QCOMPARE(programEnds, 0);
        } else {
            QCOMPARE(FORMS().gcolForms.Count(), 0);
            QCOMPARE(programEnds, 1);
        }
    }

    // Copy Problem To Project, its copy list's lock answered late, and the
    // list window closed meanwhile: the copy is made and its lock given
    // back before the window goes.
    void copying_data()
    {
        QTest::addColumn<QString>("closer");
        for (const char* closer : {"close box", "File > Exit", "Ctrl+X"})
            QTest::newRow(closer) << closer;
    }

    void copying()
    {
        QFETCH(QString, closer);
        keepAReportOpen();
        int programEnds = 0;
        FORMS().QuitProgram = [&programEnds] { ++programEnds; };
        const auto lastNumber = [this] { return server->get("GetLastQxNumber", {{"project", "PROJ2"}}).text().toInt(); };
        const int before = lastNumber();
        select(45);
        watchForDialogs(QStringLiteral("frmCopyProblems"));
        server->injectFault(QStringLiteral("function=LockDbFile&kind=delay&arg=1500&count=1&when=after"));
        whileDelayed([&] { choose(list, QStringLiteral("mnuFileCopyProblem")); }, [&] { closeList(list, closer); });
        QVERIFY2(dialogsShown.isEmpty(), qPrintable(dialogsShown.join(u',')));
        QVERIFY(!deletedUnderTheCommand);
        QVERIFY(!list);
        w = nullptr;
        QCOMPARE(lastNumber(), before + 1);
        QCOMPARE(lockHolder(QStringLiteral("DEMO\\CopyList.txt")), QString());
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).source + prompt->errors.value(0).description));
        QCOMPARE(programEnds, closer == u"close box" ? 0 : 1);
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's application object: it keeps a window whose command
    // runs from being deleted.
    ProgramApplication app(argc, argv);
    ListClosedDuringWaitTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "qtest_list_closed_during_wait.moc"
