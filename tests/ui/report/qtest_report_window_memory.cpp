// Report windows opened with the list's Goto (Ctrl+G) and closed by their
// close box give back what they took: the heap in use after many of them is
// what it was after a few. The bound is per window: above what the caches'
// own bookkeeping keeps for a while, far below what a window's drawings take.
#include "ScriptedPrompt.h"
#include "core/Globals.h"
#include "startup/gui/ProgramApplication.h"
#include "tests/support/DemoListSession.h"
#include "tests/support/ServerListWindow.h"
#include "ui/list/frmProblemList.h"
#include "ui/report/frmProblemReport.h"

#include <QPointer>
#include <QtTest>

#include <malloc.h>

class ReportWindowMemoryTest : public QObject, private DemoListSession<> {
    Q_OBJECT
private:
    // One window as the user opens and closes it.
    void openAndClose(qint32 number)
    {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        prompt->inputAnswers.push_back(QString::number(number));
        QTest::keyClick(w, Qt::Key_G, Qt::ControlModifier);
        QPointer<frmProblemReport> r = onlyReportWindow();
        QVERIFY(r);
        QVERIFY(QTest::qWaitForWindowExposed(r));
        r->CloseAsUser();
        for (int i = 0; i < 2; ++i) {
            QCoreApplication::processEvents();
            serverlist::deleteClosed();
        }
        QVERIFY(!r);
    }

    static double heapInUseKB()
    {
        QCoreApplication::processEvents();
        serverlist::deleteClosed();
        malloc_trim(0);
        const struct mallinfo2 heap = mallinfo2();
        return double(heap.uordblks + heap.hblkhd) / 1024.0;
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
        if (!start())
            return;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }

    void cleanup() { stop(); }

    void closedWindowsGiveBackTheirMemory()
    {
        constexpr int Warm = 10;
        constexpr int Counted = 60;
        for (int i = 0; i < Warm && !QTest::currentTestFailed(); ++i)
            openAndClose(1 + i % 12);
        const double before = heapInUseKB();
        for (int i = 0; i < Counted && !QTest::currentTestFailed(); ++i)
            openAndClose(1 + i % 12);
        const double perWindow = (heapInUseKB() - before) / Counted;
        qInfo("heap in use per window opened and closed: %.1f KB", perWindow);
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY2(perWindow < 30.0, qPrintable(QStringLiteral("%1 KB per window").arg(perWindow)));
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ProgramApplication app(argc, argv);
    ReportWindowMemoryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "qtest_report_window_memory.moc"
