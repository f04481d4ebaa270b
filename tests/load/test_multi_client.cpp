// Eight client processes on one server, each locking, loading, changing,
// saving and synchronising a shared set of 50 reports for a while: no two
// holders of one lock, every answered save held exactly once, every cache
// equal to the server at the end; the same beside hostile traffic, and
// through server restarts. scripts/soak runs them for longer.

#include "tests/support/SoakRun.h"

#include <gtest/gtest.h>

#include <cstdio>

TEST(MultiClient, EightClientsOnFiftyReports)
{
    SoakOptions options;
    options.clients = 8;
    options.seconds = 8;
    const SoakResult r = RunSoak(options);
    std::fputs(qPrintable(r.table()), stdout);
    EXPECT_GT(r.saves, 0);
    EXPECT_EQ(r.lost, 0);
    EXPECT_EQ(r.doubled, 0);
    EXPECT_EQ(r.twoHolders, 0);
    EXPECT_EQ(r.refused, 0);
    EXPECT_EQ(r.unknown, 0);
    EXPECT_EQ(r.cachesEqual, options.clients);
    EXPECT_TRUE(r.problems.isEmpty()) << qPrintable(r.problems.mid(0, 10).join(u'\n'));
}

TEST(MultiClient, FourClientsBesideHostileTraffic)
{
    // Slow and endless heads, bodies beyond the cap, one user's junk locks and
    // junk folders beside the clients: no save is refused or left unknown,
    // and none of that traffic gets through.
    SoakOptions options;
    options.clients = 4;
    options.seconds = 10;
    options.hostile = true;
    const SoakResult r = RunSoak(options);
    std::fputs(qPrintable(r.table()), stdout);
    EXPECT_GT(r.saves, 0);
    EXPECT_EQ(r.lost, 0);
    EXPECT_EQ(r.refused, 0);
    EXPECT_EQ(r.unknown, 0);
    EXPECT_EQ(r.cachesEqual, options.clients);
    EXPECT_TRUE(r.problems.isEmpty()) << qPrintable(r.problems.mid(0, 10).join(u'\n'));
}

TEST(MultiClient, FourClientsThroughServerRestarts)
{
    // The server killed and started again on its port now and then: the
    // clients reconnect and go on, a save whose answer was lost is settled by
    // asking the server, and nothing answered or found stored is lost,
    // doubled or held twice.
    SoakOptions options;
    options.clients = 4;
    options.seconds = 12;
    options.restartFrom = 3;
    options.restartTo = 5;
    const SoakResult r = RunSoak(options);
    std::fputs(qPrintable(r.table()), stdout);
    EXPECT_GE(r.restarts, 2);
    EXPECT_GT(r.saves, 0);
    EXPECT_EQ(r.lost, 0);
    EXPECT_EQ(r.doubled, 0);
    EXPECT_EQ(r.hidden, 0);
    EXPECT_EQ(r.twoHolders, 0);
    EXPECT_EQ(r.unknown, r.askedHeld + r.askedNotHeld);
    EXPECT_EQ(r.cachesEqual, options.clients);
    EXPECT_TRUE(r.problems.isEmpty()) << qPrintable(r.problems.mid(0, 10).join(u'\n'));
    EXPECT_TRUE(r.ok());
}
