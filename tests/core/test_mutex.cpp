/*
 * Checks how named locks are taken, refused and released, and what the user sees on a refusal. The
 * tests take a name in one of three ways: one returns false when the name is held, one throws, and
 * one shows a message box and sets the stop flag. The scripted prompt records the message boxes,
 * so a test can tell a quiet result from a warned one.
 */
#include "core/Globals.h"
#include "core/Local.h"
#include "core/Mutex.h"
#include "core/VanError.h"
#include "tests/support/ScriptedPrompt.h"

#include <gtest/gtest.h>

namespace {

class NamedLocks : public ::testing::Test {
protected:
    const QString db = QStringLiteral("/cache/Proj1/Proj1.mdb");
    ScriptedPrompt prompt;
};

TEST_F(NamedLocks, ATakenNameIsRefusedByEachWayOfTaking)
{
    ASSERT_TRUE(Mutex::MutexTryLock(db));
    EXPECT_FALSE(Mutex::MutexTryLock(db));

    try {
        Mutex::MutexLock(db);
        FAIL() << "no error";
    } catch (const VanError& e) {
        EXPECT_EQ(e.Number, 9022);
        EXPECT_EQ(e.Description, Local::ResolveLocString(7600, {"$Resource", db}));
        EXPECT_TRUE(e.Description.contains(db));
        EXPECT_EQ(e.Source, "");
    }

    // The two refusals above must leave the flag down, so that the change seen after the warning
    // call can only come from that call.
    EXPECT_FALSE(RunState().gblnStopUpdate);
    EXPECT_FALSE(Mutex::MutexLockOrWarn(db, QStringLiteral("Run Query")));
    EXPECT_TRUE(RunState().gblnStopUpdate);
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0].kind, "msgBox");
    EXPECT_EQ(prompt.asked[0].title, "Run Query");
    EXPECT_EQ(prompt.asked[0].text, Local::ResolveLocString(7600, {"$Resource", db}));
    EXPECT_EQ(prompt.asked[0].icon, Vb::vbExclamation);
}

TEST_F(NamedLocks, FreeNamesAreTakenQuietly)
{
    EXPECT_TRUE(Mutex::MutexLock(db));
    EXPECT_TRUE(Mutex::MutexLockOrWarn(QStringLiteral("/cache/Other/Other.mdb"), QStringLiteral("t")));
    EXPECT_TRUE(Mutex::MutexTryLock(QStringLiteral("/cache/Third/Third.mdb")));
    EXPECT_TRUE(prompt.asked.isEmpty());
    EXPECT_FALSE(RunState().gblnStopUpdate);
}

TEST_F(NamedLocks, NamesIgnoreLetterCase)
{
    ASSERT_TRUE(Mutex::MutexTryLock(db));
    EXPECT_FALSE(Mutex::MutexTryLock(db.toUpper()));
    Mutex::MutexUnlock(db.toLower());
    EXPECT_TRUE(Mutex::MutexTryLock(db));
}

TEST_F(NamedLocks, UnlockFreesOnlyItsName)
{
    const QString other = QStringLiteral("/cache/Other/Other.mdb");
    ASSERT_TRUE(Mutex::MutexTryLock(db));
    ASSERT_TRUE(Mutex::MutexTryLock(other));
    // Releasing a name nobody holds, or the same name twice, must do nothing; in particular it
    // must not free the other lock, which the last line checks.
    Mutex::MutexUnlock(QStringLiteral("never taken"));
    Mutex::MutexUnlock(db);
    Mutex::MutexUnlock(db);
    EXPECT_TRUE(Mutex::MutexTryLock(db));
    EXPECT_FALSE(Mutex::MutexTryLock(other));
}

TEST_F(NamedLocks, WarningSetsTheStopFlagWithoutASynchronisation)
{
    ASSERT_TRUE(Mutex::MutexLockOrWarn(db, QStringLiteral("Print")));
    EXPECT_FALSE(Mutex::MutexLockOrWarn(db, QStringLiteral("Print")));
    EXPECT_TRUE(RunState().gblnStopUpdate);
}

TEST_F(NamedLocks, GuardReleasesOnErrorPaths)
{
    try {
        ASSERT_TRUE(Mutex::MutexLock(db));
        // The guard is built after the lock is taken and does not take it itself. When Raise
        // unwinds the block, its destructor gives the name back.
        Mutex::MutexGuard held(db);
        Raise(VbErr::FileNotFound);
    } catch (const VanError&) {
    }
    EXPECT_TRUE(Mutex::MutexTryLock(db));
    {
        // A guard without a name owns nothing, so its end must leave the lock taken two lines
        // above in place.
        Mutex::MutexGuard none;
    }
    EXPECT_FALSE(Mutex::MutexTryLock(db));
}

} // namespace
