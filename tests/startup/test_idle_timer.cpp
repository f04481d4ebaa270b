#include "FakeForms.h"

#include "../support/ScriptedPrompt.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/VanError.h"
#include "startup/IdleTimer.h"

#include <gtest/gtest.h>

namespace {

class IdleTicks : public ::testing::Test {
protected:
    void SetUp() override
    {
        IdleTimer::SetTimedUpdate([this] {
            ++updates;
            // The menus are off while the update runs.
            EXPECT_FALSE(forms.list.toolbar.enabled);
            EXPECT_FALSE(forms.list.file.enabled);
            if (fail)
                Raise(9018, QStringLiteral("The server did not respond."), QStringLiteral("ManageCache:DoTimedUpdateOfMdbFiles "));
        });
        IdleTimer::Timer1().Start(IdleTimer::ConnectedInterval);
    }
    void TearDown() override
    {
        IdleTimer::Timer1().Stop();
        IdleTimer::SetTimedUpdate(nullptr);
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            IdleTimer::Timer1().Timer1_Timer();
    }

    ScriptedPrompt prompt;
    FakeForms forms;
    int updates = 0;
    bool fail = false;
};

TEST_F(IdleTicks, UpdateAfterTheIntervalOfActiveList)
{
    Settings().gintUpdateInterval = 10;
    FORMS().gblnProblemListActive = true;
    ticks(59);
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(IDLE().glngIdleSeconds, 590);
    ticks(1);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(IDLE().glngIdleSeconds, 0);
    EXPECT_TRUE(forms.list.toolbar.enabled) << "menus enabled again";
    EXPECT_TRUE(forms.list.file.enabled);
    EXPECT_TRUE(IdleTimer::Timer1().Enabled());
    EXPECT_EQ(IdleTimer::Timer1().Interval(), 10000);
}

TEST_F(IdleTicks, AnotherActiveWindowStartsTheCountAgain)
{
    Settings().gintUpdateInterval = 1;
    FORMS().gblnProblemListActive = true;
    ticks(5);
    FORMS().gblnProblemListActive = false;
    ticks(1);
    EXPECT_EQ(IDLE().glngIdleSeconds, 0);
    FORMS().gblnProblemListActive = true;
    ticks(5);
    EXPECT_EQ(updates, 0);
    ticks(1);
    EXPECT_EQ(updates, 1);
}

// An error in the update is shown; the timer stays off until the next Connect.
TEST_F(IdleTicks, ErrorStopsTheTimer)
{
    Settings().gintUpdateInterval = 1;
    FORMS().gblnProblemListActive = true;
    fail = true;
    ticks(6);
    EXPECT_EQ(updates, 1);
    ASSERT_EQ(prompt.errors.size(), 1);
    EXPECT_EQ(prompt.errors[0].number, 9018);
    EXPECT_EQ(prompt.errors[0].source, "frmConnect:Timer1_Timer ManageCache:DoTimedUpdateOfMdbFiles ");
    EXPECT_EQ(prompt.errors[0].title, Local::ResolveLocString(3900));
    EXPECT_FALSE(IdleTimer::Timer1().Enabled());
    EXPECT_TRUE(forms.list.toolbar.enabled);
    EXPECT_TRUE(forms.list.editQx.enabled);
}

} // namespace
