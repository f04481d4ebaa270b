/*
 * Checks the registry of hooks that the program's layers fill in at start-up, and the reset that
 * empties it. Hooks() lists each hook with its name and whether something is installed in it, so
 * the tests can walk them all without knowing each one. They expect none installed at first, all
 * after Install, and none again after Reset.
 */
#include "core/Globals.h"
#include "core/Mutex.h"
#include "core/ProgramState.h"
#include "core/UserPrompt.h"
#include "model/LinkServices.h"
#include "startup/KELD.h"
#include "startup/gui/ProgramWindows.h"
#include "tests/support/PrintQt.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// Everything the program itself links registers its state and hooks.
void linkWhatTheProgramLinks()
{
    // Using the function's address makes the linker bring in its object file; volatile keeps the
    // compiler from dropping the unused value.
    volatile auto main = &KELD::Main;
    (void)main;
}

TEST(ProgramHooks, AFreshProgramHasNoneInstalled)
{
    linkWhatTheProgramLinks();
    const auto hooks = ProgramState::Hooks();
    // Some of each layer's, so a hook that is no longer linked shows.
    QSet<QString> names;
    for (const auto& hook : hooks)
        names << hook.name;
    for (const char* expected : {"UserPrompt", "Link().EndProgram", "FORMS().NewProblemList", "KELD::Windows().SelectProject"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(expected))) << expected;
    for (const auto& hook : hooks)
        EXPECT_FALSE(hook.installed()) << hook.name;
}

TEST(ProgramHooks, TheProgramsInstallationFillsEveryOne)
{
    linkWhatTheProgramLinks();
    ProgramWindows::Install();
    for (const auto& hook : ProgramState::Hooks())
        EXPECT_TRUE(hook.installed()) << hook.name << " is left at its default";

    ProgramState::Reset();
    for (const auto& hook : ProgramState::Hooks())
        EXPECT_FALSE(hook.installed()) << hook.name << " survives the reset";
}

// The reset gives back what a fresh program starts with.
TEST(ProgramHooks, ResetGivesAFreshProgramsState)
{
    Settings().gstrUserName = QStringLiteral("pat");
    RunState().gintInetInUse = 1;
    ASSERT_TRUE(Mutex::MutexTryLock(QStringLiteral("db")));
    Link().EndProgram = [] {};
    UserPrompt prompt;
    UserPrompt::install(&prompt);
    ProgramState::Reset();
    EXPECT_EQ(Settings().gstrUserName, "");
    EXPECT_EQ(RunState().gintInetInUse, 0);
    EXPECT_TRUE(Mutex::MutexTryLock(QStringLiteral("db")));
    // Function objects cannot be compared, but each lambda has its own type, so equal target types
    // show that the one set above is gone.
    EXPECT_EQ(Link().EndProgram.target_type(), LinkServices{}.EndProgram.target_type());
    EXPECT_NE(&UserPrompt::current(), &prompt);
}

} // namespace
