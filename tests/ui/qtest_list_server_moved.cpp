// A server that has moved, found by the timed update while it has the list
// window's menus off: the server-change box, the settings file written, and
// the program's end carried out once the update has unwound, without an
// error window. Report windows being edited are asked about as at any end.
// Refresh, from the menu or the toolbar, and the project commands of the
// menu end the program the same way, and so does a checksum request the
// server refuses. Found by a command that holds a server lock, the program's
// own end leaves its event loop.
#include "ScriptedPrompt.h"
#include "core/Globals.h"
#include "core/ProgramState.h"
#include "model/ClientSubs_Forms.h"
#include "model/LinkServices.h"
#include "startup/INIT.h"
#include "startup/IdleTimer.h"
#include "startup/ProgramEnd.h"
#include "startup/gui/OrderlyEnd.h"
#include "tests/support/DemoListSession.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/ServerListWindow.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/Texts.h"
#include "ui/admin/frmSelProj.h"
#include "ui/list/frmProblemList.h"
#include "ui/report/frmProblemReport.h"

#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

// Ends the test process with a failure when the program under test has not
// ended within the limit: a wait that spins would otherwise hang the test.
class EndWatchdog {
public:
    explicit EndWatchdog(std::chrono::seconds limit)
        : m_thread([this, limit] {
              std::unique_lock lock(m_mutex);
              if (!m_done.wait_for(lock, limit, [this] { return m_disarmed; })) {
                  std::fprintf(stderr, "FAIL: the program did not end within %lld seconds\n",
                               static_cast<long long>(limit.count()));
                  std::fflush(nullptr);
                  std::_Exit(1);
              }
          })
    {
    }
    ~EndWatchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_disarmed = true;
        }
        m_done.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_disarmed = false;
    std::thread m_thread;
};

} // namespace

class ListServerMovedTest : public QObject, private DemoListSession<> {
    Q_OBJECT
private:
    int ends = 0;
    bool windowsClosed = false;
    bool settingsWrittenFirst = false;

    // The program's orderly end, counted, up to the leaving of its event
    // loop, which would end every later wait of the test at once. The
    // settings file must be there by then.
    void installEnd()
    {
        Link().EndProgram = [this] {
            ++ends;
            settingsWrittenFirst = QFile::exists(INIT::VantermIniFilename());
            RunState().gblnEndingProgram = true;
            windowsClosed = OrderlyEnd::CloseWindows();
        };
        ProgramEnd::SetRunning(true);
    }

    // The server answers the date request of the timed update's first file
    // with its new address.
    void serverMoves()
    {
        server->injectFault(QStringLiteral("function=GetFileDate&kind=reply&arg=Error%209041%20Server%20moved%0D%0A"
                                           "server%3Dhttp%3A%2F%2Fnew.example%2Fvantrel.asp%0D%0A"));
        QFile::remove(INIT::VantermIniFilename());
    }

    // One update interval of ticks with the list window active.
    void timedUpdate()
    {
        Settings().gstrUpdateOption = QStringLiteral("ActiveProject");
        Settings().gintUpdateInterval = 1;
        IdleTimer::Timer1().Start();
        for (int tick = 0; tick < 6; ++tick) {
            FORMS().gblnProblemListActive = true;
            IdleTimer::Timer1().Timer1_Timer();
        }
    }

    int boxesTitled(const QString& title) const
    {
        int boxes = 0;
        for (const auto& a : prompt->asked)
            if (a.title == title)
                ++boxes;
        return boxes;
    }

    int serverChangeBoxes() const { return boxesTitled(QStringLiteral("Vantrel Server Change")); }

private slots:
    void initTestCase()
    {
        ServerProcess::Options options;
        options.reports = 5;
        startServer(options);
    }

    void cleanupTestCase() { stopServer(); }

    void init()
    {
        ends = 0;
        windowsClosed = false;
        settingsWrittenFirst = false;
        if (!start())
            return;
        w->show();
    }

    void cleanup()
    {
        IdleTimer::Timer1().Stop();
        stop();
    }

    void theProgramEnds()
    {
        installEnd();
        serverMoves();
        timedUpdate();
        QCOMPARE(serverChangeBoxes(), 1);
        QVERIFY(prompt->asked.front().text.contains(u"\"http://new.example/vantrel.asp\""));
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(ends, 1);
        QVERIFY(settingsWrittenFirst);
        QVERIFY(windowsClosed);
        QVERIFY(ProgramEnd::Ending());
        QCOMPARE(FORMS().gcolForms.Count(), 0);
        QVERIFY(!IdleTimer::Timer1().Enabled());
        w = nullptr;
    }

    // The list's menus are off while a refresh, the timed update, the opening
    // of a project or the locked read of the project list runs; the end
    // follows once they are on again: one box, no error window.
    void aRefreshEndsTheProgram_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("box");
        const QString moved = QStringLiteral("function=GetFileDate&kind=reply&arg=Error%209041%20Server%20moved%0D%0A"
                                             "server%3Dhttp%3A%2F%2Fnew.example%2Fvantrel.asp%0D%0A");
        const QString refused = QStringLiteral("function=GetChecksums&kind=error&arg=5%20Injected&count=1");
        const QString change = QStringLiteral("Vantrel Server Change");
        const QString checksums = QStringLiteral("GetChecksums");
        QTest::newRow("F5, server moved") << "menu" << moved << change;
        QTest::newRow("Refresh button, server moved") << "toolbar" << moved << change;
        QTest::newRow("F5, checksums refused") << "menu" << refused << checksums;
        QTest::newRow("Refresh button, checksums refused") << "toolbar" << refused << checksums;
        QTest::newRow("timed update, checksums refused") << "timed" << refused << checksums;
        // The opening asks for its configuration's date before the menus go
        // off, so only its checksum request is met with them off.
        QTest::newRow("Open Project, checksums refused") << "open" << refused << checksums;
        QTest::newRow("New Project, server moved") << "new" << moved << change;
        QTest::newRow("Setup Projects, server moved") << "setup" << moved << change;
    }

    void aRefreshEndsTheProgram()
    {
        QFETCH(QString, command);
        QFETCH(QString, rule);
        QFETCH(QString, box);
        installEnd();
        server->injectFault(rule);
        QFile::remove(INIT::VantermIniFilename());
        if (command == u"menu")
            w->mnuQueryRefresh_Click();
        else if (command == u"toolbar")
            w->Toolbar_ButtonClick(QStringLiteral("RefreshQuery"));
        else if (command == u"open") {
            whenShown<frmSelProj>(w, [](frmSelProj* picker) { picker->cmdOk->click(); });
            w->mnuOpenProject_Click();
        } else if (command == u"new")
            w->mnuNewProject_Click();
        else if (command == u"setup")
            w->mnuSetupProjects_Click();
        else
            timedUpdate();
        QCOMPARE(boxesTitled(box), 1);
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(ends, 1);
        QVERIFY(windowsClosed);
        QVERIFY(ProgramEnd::Ending());
        QCOMPARE(FORMS().gcolForms.Count(), 0);
        w = nullptr;
    }

    // Setup commands that lock "vantrel.key" and refresh it meet the moved
    // server: the box, then every window closes, the lock's release fails at
    // once rather than wait on a transport no event loop runs any more, and
    // the program's event loop ends.
    void aCommandUnderALockEndsTheProgram_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Administrator Contact") << QStringLiteral("mnuAdministrator");
        QTest::newRow("E-mail Notification") << QStringLiteral("mnuSetupEmailNotification");
    }

    void aCommandUnderALockEndsTheProgram()
    {
        QFETCH(QString, command);
        OrderlyEnd::Install();
        FORMS().QuitProgram = nullptr;
        ProgramEnd::SetRunning(true);
        serverMoves();
        QTimer::singleShot(0, w, [this, command] {
            if (command == u"mnuAdministrator")
                w->mnuAdministrator_Click();
            else
                w->mnuSetupEmailNotification_Click();
        });
        int exitCode = -1;
        {
            const EndWatchdog watchdog(std::chrono::seconds(60));
            exitCode = QApplication::exec();
        }
        serverlist::deleteClosed();
        QCOMPARE(exitCode, 0);
        QCOMPARE(serverChangeBoxes(), 1);
        QVERIFY(QFile::exists(INIT::VantermIniFilename()));
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(ProgramEnd::Ending());
        QCOMPARE(FORMS().gcolForms.Count(), 0);
        w = nullptr;
    }

    void aReportBeingEditedIsAskedAbout_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("programEnds");
        QTest::newRow("No: the typing goes, the program ends") << int(Vb::vbNo) << true;
        QTest::newRow("Cancel: the window stays, the program goes on") << int(Vb::vbCancel) << false;
    }

    void aReportBeingEditedIsAskedAbout()
    {
        QFETCH(int, answer);
        QFETCH(bool, programEnds);
        w->mnuNew_Click();
        frmProblemReport* report = onlyReportWindow();
        QVERIFY(report);
        QVERIFY(report->isVisible());
        QVERIFY(prompt->errors.isEmpty());
        installEnd();
        serverMoves();
        prompt->msgBoxAnswers.push_back(answer);
        timedUpdate();
        QCOMPARE(serverChangeBoxes(), 1);
        QVERIFY(prompt->asked.last().text == text(5520));
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(ends, 1);
        QCOMPARE(windowsClosed, programEnds);
        QCOMPARE(ProgramEnd::Ending(), programEnds);
        if (programEnds) {
            QCOMPARE(FORMS().gcolForms.Count(), 0);
            QVERIFY(!IdleTimer::Timer1().Enabled());
            w = nullptr;
        } else {
            QCOMPARE(reportWindows().size(), 1);
            QVERIFY(reportWindows().front()->isVisible());
            QVERIFY(IdleTimer::Timer1().Enabled());
        }
    }
};

QTEST_MAIN(ListServerMovedTest)
#include "qtest_list_server_moved.moc"
