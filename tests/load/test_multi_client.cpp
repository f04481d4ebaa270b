// Eight client processes on one server, each locking, loading, changing,
// saving and synchronising a shared set of 50 reports for a while: no two
// holders of one lock, every answered save held exactly once, every cache
// equal to the server at the end; the same beside hostile traffic.
// scripts/soak runs both for longer.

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
