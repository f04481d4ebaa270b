// File > Connect from offline, the offline offer answered No, while a report
// window holds what was typed offline: every report window being edited is
// asked before any window closes. Kept open, nothing is closed and the
// program goes on offline (File > Connect offered, the connection window
// hidden, the transport free, no error window); let go, the program ends.
#include "ScriptedPrompt.h"
#include "core/ConnectionStates.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/ProgramState.h"
#include "model/LinkServices.h"
#include "startup/ConnectWindow.h"
#include "startup/ProgramEnd.h"
#include "startup/gui/OrderlyEnd.h"
#include "startup/gui/frmConnect.h"
#include "tests/support/DemoListSession.h"
#include "tests/support/ServerListWindow.h"
#include "tests/support/Texts.h"
#include "ui/list/frmProblemList.h"
#include "ui/report/frmProblemReport.h"

#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// QObject has to be the first base, as moc requires when a class has several.
class ConnectEndCalledOffTest : public QObject, private DemoListSession<> {
    Q_OBJECT
private:
    int ends = 0;
    // Means something only once ends is 1, since false is also its starting value.
    bool windowsClosed = false;

    // The program's orderly end, counted, short of leaving the event loop.
    void installEnd()
    {
        // The ending flag is raised before the windows are asked, so a refusal comes while the
        // program already counts as ending; the test then expects ProgramEnd::Ending() to be false
        // again.
        Link().EndProgram = [this] {
            ++ends;
            RunState().gblnEndingProgram = true;
            windowsClosed = OrderlyEnd::CloseWindows();
        };
        ProgramEnd::SetRunning(true);
    }

    // Counts the prompts whose text contains the wanted words, over everything asked since the
    // list was last cleared.
    int asked(const QString& wanted) const
    {
        int n = 0;
        for (const auto& a : prompt->asked)
            if (a.text.contains(wanted))
                ++n;
        return n;
    }

private slots:
    // One server serves both data rows, while init() and cleanup() start and stop a session for
    // each row.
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
        if (!start())
            return;
        w->show();
    }

    void cleanup()
    {
        if (frmConnect::IsLoaded())
            frmConnect::Instance().Unload();
        // Lets events still queued after the unload run before the session is stopped.
        QCoreApplication::processEvents();
        stop();
    }

    void offlineOfferAnsweredNo_data()
    {
        // The column holds the button given to the report window's question: No keeps the typing
        // and calls the end off, Yes lets it go.
        QTest::addColumn<int>("discard");
        QTest::newRow("the typing kept: the program goes on offline") << int(Vb::vbNo);
        QTest::newRow("the typing thrown away: the program ends") << int(Vb::vbYes);
    }

    void offlineOfferAnsweredNo()
    {
        QFETCH(int, discard);
        frmConnect::installForProgram();
        RunState().gstrConnectionState = ConnectionStates::Offline;
        Settings().gstrLoginRequired = QStringLiteral("no");
        w->mnuNew_Click();
        QPointer<frmProblemReport> report = onlyReportWindow();
        QVERIFY(report);
        report->show();
        QVERIFY(QTest::qWaitForWindowExposed(report));
        report->txtTitle->setText(QStringLiteral("Written offline"));
        // A QPointer turns null when its window is deleted, so the later checks can tell a closed
        // window from an open one without touching freed memory.
        QPointer<frmProblemList> list = w;
        // Drops whatever was asked during set-up, so the counts below start from zero.
        prompt->asked.clear();
        installEnd();
        // Set only now, so that the session start ran without the fault; it is cleared once the
        // menu command has returned.
        server->injectFault(QStringLiteral("function=Probe&kind=html"));
        // No to working offline, then the report window's question.
        prompt->msgBoxAnswers = {int(Vb::vbNo), discard};
        // The checks after trigger() need the whole exchange to be over when it returns, so the
        // Connect button has to be pressed from a timer running meanwhile.
        QTimer user;
        user.setInterval(20);
        bool pressed = false;
        connect(&user, &QTimer::timeout, [&] {
            if (!frmConnect::IsLoaded() || pressed)
                return;
            frmConnect& f = frmConnect::Instance();
            if (!f.isVisible() || !f.Form().Tag.isEmpty() || !f.cmdConnect->isEnabled())
                return;
            // Set before the click, because the click may run an event loop in which the timer
            // ticks again and would press a second time.
            pressed = true;
            f.cmdConnect->click();
        });
        user.start();
        w->mnuFile_Click();
        QAction* connectItem = w->itemNamed(QStringLiteral("mnuFileConnect"));
        QVERIFY(connectItem->isEnabled());
        connectItem->trigger();
        user.stop();
        server->clearFaults();
        QVERIFY(pressed);
        // The end is requested once in both rows; windowsClosed tells whether it went through.
        QCOMPARE(ends, 1);
        QCOMPARE(asked(text(9952)), 1);
        // The message can be evaluated even when the check passes, so front() is guarded against
        // an empty list.
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.isEmpty() ? QString() : QString::number(prompt->errors.front().number) + prompt->errors.front().source));
        QVERIFY(!frmConnect::IsLoaded() || !frmConnect::Instance().isVisible());
        if (discard == Vb::vbNo) {
            QVERIFY(!windowsClosed);
            QVERIFY(!ProgramEnd::Ending());
            QVERIFY(list && list->isVisible());
            QVERIFY(report && report->isVisible());
            QCOMPARE(report->txtTitle->text(), QStringLiteral("Written offline"));
            // The list window and the report window are both still registered.
            QCOMPARE(FORMS().gcolForms.Count(), 2);
            QCOMPARE(RunState().gstrConnectionState, ConnectionStates::Offline);
            QVERIFY(!InetComm::InetInUse());
            w->mnuFile_Click();
            QVERIFY(w->itemNamed(QStringLiteral("mnuFileConnect"))->isEnabled());
            // The report window is asked again at the next close.
            prompt->msgBoxAnswers = {int(Vb::vbNo)};
            // The list of prompts was not cleared, so this second question brings the count from 1
            // to 2 and shows that the earlier No was not taken as a lasting answer.
            report->close();
            QVERIFY(report->isVisible());
            QCOMPARE(asked(text(9952)), 2);
        } else {
            QVERIFY(windowsClosed);
            QVERIFY(ProgramEnd::Ending());
            QCOMPARE(FORMS().gcolForms.Count(), 0);
            // The list window went with the rest, so the pointer is dropped before cleanup() stops
            // the session.
            w = nullptr;
        }
    }
};

QTEST_MAIN(ConnectEndCalledOffTest)
#include "qtest_connect_end_called_off.moc"
