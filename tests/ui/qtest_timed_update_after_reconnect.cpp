// The timed update after File > Connect from offline: the update option
// changed in the connection dialog, a project not yet in the cache opened
// with Ctrl+O at once, and the user going between the two list windows. A
// list window is active all the while, so the idle time counts and the timed
// update's requests reach the server at its interval.
#include "ModalDialogs.h"
#include "ScriptedPrompt.h"
#include "core/ConnectionStates.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Paths.h"
#include "core/ProgramState.h"
#include "model/ClientSubs_Forms.h"
#include "startup/ConnectWindow.h"
#include "startup/IdleTimer.h"
#include "startup/KELD.h"
#include "startup/gui/frmConnect.h"
#include "tests/support/DemoListSession.h"
#include "tests/support/ServerListWindow.h"
#include "ui/admin/frmSelProj.h"
#include "ui/admin/rules/SelectProjectModel.h"
#include "ui/list/frmProblemList.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

class TimedUpdateAfterReconnectTest : public QObject, private DemoListSession<> {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> work;

    QString logPath() const { return work->path() + "/requests.log"; }

    // Timed-update requests after the marker: the date of the system
    // configuration, which each timed update asks first.
    bool timedUpdateSince(const QString& marker, int times = 1)
    {
        const QString log = serverlist::logText(logPath());
        const qsizetype at = log.indexOf(marker);
        if (at < 0)
            return false;
        int seen = 0;
        for (const QString& line : log.mid(at).split(u'\n'))
            if (line.contains(QStringLiteral("function=GetFileDate")) && line.contains(QStringLiteral("vantrel.key"), Qt::CaseInsensitive))
                ++seen;
        return seen >= times;
    }

    // The list window of the project, when one is open.
    static frmProblemList* listOf(const QString& subdir)
    {
        for (IMainWindow* f : FORMS().gcolForms)
            if (auto* list = dynamic_cast<frmProblemList*>(f))
                if (list->ProjectConfiguration() && list->ProjectConfiguration()->Subdir().compare(subdir, Qt::CaseInsensitive) == 0)
                    return list;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        work = std::make_unique<QTemporaryDir>();
        ServerProcess::Options options;
        options.projects = 2;
        options.reports = 120;
        options.serveArgs = {"--log", logPath()};
        startServer(options);
    }

    void cleanupTestCase() { stopServer(); }

    void init()
    {
        if (!start())
            return;
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
    }

    void cleanup()
    {
        IdleTimer::Timer1().Stop();
        IdleTimer::Timer1().SetSpeed(1);
        if (frmConnect::IsLoaded())
            frmConnect::Instance().Unload();
        QCoreApplication::processEvents();
        stop();
    }

    // Offline with "ActiveProject" every minute; File > Connect, "Update all
    // open projects" on the Updates tab, Connect on the Server tab; Ctrl+O
    // at once for Project 2, which the cache does not hold; the timed update
    // comes.
    void timedUpdateAfterConnectOptionChangeAndUncachedProject()
    {
        // The idle time passes a hundred times faster: a minute in 0.6 s.
        IdleTimer::Timer1().SetSpeed(100);
        frmConnect::installForProgram();
        RunState().gstrConnectionState = ConnectionStates::Offline;
        KELD::SetOfflineMenu();
        IdleTimer::Timer1().Stop();
        Settings().gstrLoginRequired = QStringLiteral("no");
        Settings().gintUpdateInterval = 1;
        Settings().gstrUpdateOption = QStringLiteral("ActiveProject");
        QVERIFY(!QFileInfo::exists(Paths::Resolve(Settings().gstrDatabaseHome, QStringLiteral("PROJ2\\PROJ2.mdb"))));

        // The user in the connection dialog.
        QTimer user;
        user.setInterval(20);
        bool pressed = false;
        connect(&user, &QTimer::timeout, [&] {
            if (!frmConnect::IsLoaded() || pressed)
                return;
            frmConnect& f = frmConnect::Instance();
            if (!f.isVisible() || !f.Form().Tag.isEmpty() || !f.cmdConnect->isEnabled())
                return;
            pressed = true;
            for (int i = 0; i < f.tabConnect->count(); ++i)
                if (f.tabConnect->widget(i)->isAncestorOf(f.optUpdateOpen))
                    f.tabConnect->setCurrentIndex(i);
            QVERIFY(f.optUpdateOpen->isVisible());
            f.optUpdateOpen->click();
            f.tabConnect->setCurrentIndex(0);
            f.cmdConnect->click();
        });
        user.start();
        w->mnuFile_Click();
        QAction* connectItem = w->itemNamed(QStringLiteral("mnuFileConnect"));
        QVERIFY(connectItem->isEnabled());
        connectItem->trigger();
        user.stop();
        QVERIFY(pressed);
        QCOMPARE(RunState().gstrConnectionState, ConnectionStates::Connected);
        QCOMPARE(Settings().gstrUpdateOption, QStringLiteral("OpenProjects"));
        QVERIFY(prompt->errors.isEmpty());

        // At once Ctrl+O: Project 2.
        bool picked = false;
        whenShown<frmSelProj>(this, [&](frmSelProj* picker) {
            picker->Model.ChooseRow(picker->Model.VSFlexGridProjects.FindRow(QStringLiteral("Project 2"), 1, 0, true));
            picked = true;
            picker->cmdOk->click();
        });
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::keyClick(w, Qt::Key_O, Qt::ControlModifier);
        QVERIFY(picked);
        frmProblemList* second = listOf(QStringLiteral("PROJ2"));
        QVERIFY(second);
        QCOMPARE(second->lstProblems()->Model().RowCount(), 120);
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.isEmpty() ? QString() : prompt->errors.front().description));

        // The user goes from one list window to the other and back: a list
        // window stays active, and the timed update comes at its interval,
        // and again after it.
        const QString marker = serverlist::mark(*server, logPath());
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        second->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(second));
        QVERIFY(FORMS().gblnProblemListActive);
        QVERIFY(QTest::qWaitFor([&] { return timedUpdateSince(marker, 2); }, 60000));
        QVERIFY(IdleTimer::Timer1().Enabled());
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.isEmpty() ? QString() : prompt->errors.front().description));
    }
};

QTEST_MAIN(TimedUpdateAfterReconnectTest)
#include "qtest_timed_update_after_reconnect.moc"
