// The helper the tests signal their processes through: only the one process
// named is ever signalled, never a process group nor every process.

#include "tests/support/ProcessSignal.h"

#include <QProcess>

#include <csignal>
#include <limits>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Signal 0 sends nothing, so kill(2)'s answer for an id of a group or of
// every process shows what a real signal would have reached.
TEST(ProcessSignal, AnIdOfZeroOrBelowIsRefused)
{
    const struct Case {
        const char* what;
        qint64 pid;
    } cases[] = {
        {"0, the caller's own process group", 0},
        {"-1, every process", -1},
        {"the caller's group as a negative id", -qint64(::getpgrp())},
        {"beyond a process id", qint64(std::numeric_limits<pid_t>::max()) + 1 + ::getpid()},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(SignalProcess(c.pid, 0)) << c.what;
    EXPECT_TRUE(SignalProcess(::getpid(), 0));
}

// A process that has ended has the id 0: a second kill sends nothing.
TEST(ProcessSignal, AnEndedProcessIsNotSignalledAgain)
{
    QProcess p;
    p.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(p.waitForStarted(30000));
    ASSERT_GT(p.processId(), 0);
    EXPECT_TRUE(SignalProcess(p.processId(), SIGKILL));
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(p.processId(), 0);
    EXPECT_FALSE(SignalProcess(p.processId(), 0));
}

} // namespace
