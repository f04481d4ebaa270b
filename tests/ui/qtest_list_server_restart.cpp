// The list window's commands that open a report window while the server is
// gone: the server killed under a running client, then started again on the
// same data.
#include "ScriptedPrompt.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/ProgramState.h"
#include "model/ClientSubs_Forms.h"
#include "model/StatusCodes.h"
#include "model/report/QXFILE.h"
#include "model/report/clsProblemReport.h"
#include "startup/InetTransfer.h"
#include "tests/support/DemoListSession.h"
#include "tests/support/ProcessSignal.h"
#include "tests/support/ServerListWindow.h"
#include "tests/support/ServerProcess.h"
#include "tests/ui/report/ReportWindowInternals.h"
#include "ui/list/ProblemListGrid.h"
#include "ui/list/frmProblemList.h"
#include "ui/report/frmProblemReport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>

using Internals = ReportWindowInternals;

class ListServerRestartTest : public QObject, private DemoListSession<> {
    Q_OBJECT
private:
    // A report the user may assign: status New on the server, selected in the list.
    qint32 selectNewReport()
    {
        const qint32 number = w->lstProblems()->Model().Number(0);
        const QString name = "DEMO\\" + QString::number(number) + ".qxx";
        auto report = serverReport(number);
        if (!report)
            return 0;
        report->Status = StatusCodes::New;
        const QString path = program->filePath(QStringLiteral("upload.qxx"));
        QXFILE::WriteQxFileXML(path, *report);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        server->post("PutFile", {{"filename", name}}, "A" + f.readAll());
        server->get("SaveProblemReport", {{"filename", name}, {"user", "admin"}, {"transaction", "9"}});
        w->lstProblems()->SetRow(w->FindQxListIndex(number));
        return w->mlngQxNumber == number ? number : 0;
    }

    void doubleClickSelectedRow()
    {
        ProblemListGrid* grid = w->lstProblems();
        const QRect cell = grid->visualRect(grid->Model().index(grid->Row() - 1, 2));
        // The platform's order: press and release, then the second press as a double-click.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

    std::function<void()> command(const QString& name)
    {
        if (name == u"double-click")
            return [this] { doubleClickSelectedRow(); };
        if (name == u"New")
            return [this] { w->mnuNew_Click(); };
        return [this] { w->mnuAssign_Click(); };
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
        if (!server->running())
            server->start();
        if (!start())
            return;
        w->show();
    }

    void cleanup() { stop(); }

    void commandWhileTheServerIsGone_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("double-click") << "double-click";
        QTest::newRow("New") << "New";
        QTest::newRow("Assign") << "Assign";
    }

    // One window with the cause, nothing left registered; once the server is
    // back, the same command opens the report.
    void commandWhileTheServerIsGone()
    {
        QFETCH(QString, name);
        const qint32 number = selectNewReport();
        QVERIFY(number > 0);
        const qint32 registered = FORMS().gcolForms.Count();

        QVERIFY(SignalProcess(server->pid(), SIGKILL));
        QVERIFY(server->waitForExit(10000));
        command(name)();
        QCOMPARE(prompt->errors.size(), 1);
        QCOMPARE(prompt->errors[0].number, InetTransfer::ErrTransferFailed);
        QCOMPARE(FORMS().gcolForms.Count(), registered);
        serverlist::deleteClosed();
        QVERIFY(reportWindows().isEmpty());
        QVERIFY(!InetComm::InetInUse());

        // The client follows the server to its new port.
        server->restart();
        Settings().gstrServerAddress = server->serverAddress();
        prompt->errors.clear();
        command(name)();
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(FORMS().gcolForms.Count(), registered + 1);
        const auto windows = reportWindows();
        QCOMPARE(windows.size(), 1);
        QVERIFY(windows.front()->isVisible());
        if (name != u"New")
            QCOMPARE(Internals::mlngCurrentQxNumber(*windows.front()), number);
    }
};

QTEST_MAIN(ListServerRestartTest)
#include "qtest_list_server_restart.moc"
