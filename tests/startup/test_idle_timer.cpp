#include "FakeForms.h"

#include "cache/CacheFixture.h"
#include "core/ConnectionStates.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "model/LinkServices.h"
#include "startup/IdleTimer.h"
#include "startup/ManageCache.h"

#include <QTimer>

namespace {

// The idle timer on the stand-in server: a tick past the update interval runs
// the timed update of the cache, which marks the connection "Connected" again.
class IdleTicks : public fixtures::CacheLinkTest {
protected:
    void SetUp() override
    {
        CacheLinkTest::SetUp();
        Link().UpdateDbFile = [](const QString& name) { ManageCache::UpdateDbFile(name); };
        RunState().gstrConnectionState = ConnectionStates::Disconnected;
        IdleTimer::Timer1().Start(IdleTimer::ConnectedInterval);
    }
    void TearDown() override
    {
        IdleTimer::Timer1().Stop();
        CacheLinkTest::TearDown();
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            IdleTimer::Timer1().Timer1_Timer();
    }
    // Whether an update ran since the last call; the menus' state while it ran.
    bool updated()
    {
        const bool ran = RunState().gstrConnectionState == ConnectionStates::Connected;
        RunState().gstrConnectionState = ConnectionStates::Disconnected;
        return ran;
    }
    // Notes the menus while the update waits for the server.
    void watchMenus()
    {
        QTimer::singleShot(0, [this] { menusWhileUpdating << (forms.list.toolbar.enabled || forms.list.file.enabled); });
    }

    FakeForms forms;
    QList<bool> menusWhileUpdating;
};

TEST_F(IdleTicks, UpdateAfterTheIntervalOfActiveList)
{
    Settings().gintUpdateInterval = 10;
    FORMS().gblnProblemListActive = true;
    ticks(59);
    EXPECT_FALSE(updated());
    EXPECT_EQ(IDLE().glngIdleSeconds, 590);
    watchMenus();
    ticks(1);
    EXPECT_TRUE(updated());
    EXPECT_EQ(menusWhileUpdating, QList<bool>{false}) << "the menus are off while the update runs";
    EXPECT_EQ(IDLE().glngIdleSeconds, 0);
    EXPECT_TRUE(forms.list.toolbar.enabled) << "menus enabled again";
    EXPECT_TRUE(forms.list.file.enabled);
    EXPECT_TRUE(IdleTimer::Timer1().Enabled());
    EXPECT_EQ(IdleTimer::Timer1().Interval(), 10000);
    EXPECT_TRUE(prompt->errors.isEmpty());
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
    EXPECT_FALSE(updated());
    ticks(1);
    EXPECT_TRUE(updated());
}

// An error in the update is shown; the timer stays off until the next Connect.
TEST_F(IdleTicks, ErrorStopsTheTimer)
{
    Settings().gintUpdateInterval = 1;
    FORMS().gblnProblemListActive = true;
    server->injectFault(QStringLiteral("function=GetFileDate&kind=error&arg=9024%20Can%27t%20access%20the%20file"));
    ticks(6);
    EXPECT_FALSE(updated());
    ASSERT_EQ(prompt->errors.size(), 1);
    EXPECT_EQ(prompt->errors[0].number, 9024);
    EXPECT_TRUE(prompt->errors[0].source.startsWith("frmConnect:Timer1_Timer ManageCache:DoTimedUpdateOfMdbFiles "))
        << prompt->errors[0].source.toStdString();
    EXPECT_EQ(prompt->errors[0].title, Local::ResolveLocString(3900));
    EXPECT_FALSE(IdleTimer::Timer1().Enabled());
    EXPECT_TRUE(forms.list.toolbar.enabled);
    EXPECT_TRUE(forms.list.editQx.enabled);
}

} // namespace
