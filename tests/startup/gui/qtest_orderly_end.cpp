#include "core/Globals.h"
#include "core/ProgramState.h"
#include "model/LinkServices.h"
#include "startup/ProgramEnd.h"
#include "startup/gui/OrderlyEnd.h"

#include <QCloseEvent>
#include <QWidget>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

namespace {
// A window with unsaved edits: its close asks, and the answer is given here.
class EditingWindow : public QWidget {
public:
    bool keepOpen = false;
    int asked = 0;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        ++asked;
        if (keepOpen)
            e->ignore();
        else
            e->accept();
    }
};
} // namespace

class TestOrderlyEnd : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        ProgramState::Reset();
        OrderlyEnd::Install();
        ProgramEnd::SetRunning(true);
    }
    void cleanup()
    {
        ProgramState::Reset();
    }

    void windowsAreAskedThenTheProgramEnds()
    {
        EditingWindow list, report;
        list.show();
        report.show();
        QVERIFY(OrderlyEnd::CloseWindows());
        QCOMPARE(list.asked, 1);
        QCOMPARE(report.asked, 1);
        QVERIFY(!list.isVisible());
    }

    void aWindowKeptOpenCallsTheEndOff()
    {
        EditingWindow report;
        report.keepOpen = true;
        report.show();
        ProgramEnd::EndProgram();
        QCOMPARE(report.asked, 1);
        QVERIFY(report.isVisible());
        QVERIFY(!ProgramEnd::Ending());
    }

    // The end at once asks no window: one that would stay open cannot call it
    // off. Run in a child process, which it ends.
    void theEndAtOnceAsksNoWindow()
    {
        EditingWindow report;
        report.keepOpen = true;
        report.show();
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Going on after the end is a failure.
            try {
                ProgramEnd::QuitAtOnce();
            } catch (...) {
            }
            _exit(report.asked ? 4 : 5);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(report.asked, 0);
    }

    void duringStartUpNothingIsClosed()
    {
        ProgramEnd::SetRunning(false);
        EditingWindow splash;
        splash.show();
        ProgramEnd::EndProgram();
        QCOMPARE(splash.asked, 0);
        QVERIFY2(ProgramEnd::Ending(), "start-up ends at its next check");
    }
};

QTEST_MAIN(TestOrderlyEnd)
#include "qtest_orderly_end.moc"
