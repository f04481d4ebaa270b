/*
 * Drives the idle timer by hand and checks when it starts the timed cache update, what happens to
 * the menus meanwhile, and how the rounds go on after an error or a lost server. The fixture calls
 * the tick handler directly, so minutes of idle time pass at once. The shared connection state
 * tells whether an update ran: the fixture leaves it at Disconnected, a completed update sets it
 * to Connected, and updated() reads it and puts it back.
 */
#include "FakeForms.h"

#include "cache/CacheFixture.h"
#include "core/ConnectionStates.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "model/LinkServices.h"
#include "startup/IdleTimer.h"
#include "startup/InetTransfer.h"
#include "startup/ManageCache.h"
#include "startup/clsWebInterface.h"
#include "tests/support/Texts.h"

#include <QScopeGuard>
#include <QTimer>

#include <functional>

namespace {

// The idle timer on the stand-in server: a tick past the update interval runs
// the timed update of the cache, which marks the connection "Connected" again.
class IdleTicks : public fixtures::CacheLinkTest {
protected:
    void SetUp() override
    {
        CacheLinkTest::SetUp();
        Link().UpdateDbFile = [](const QString& name) { ManageCache::UpdateDbFile(name); };
        // The mark that no update has run yet; updated() depends on it.
        RunState().gstrConnectionState = ConnectionStates::Disconnected;
        IdleTimer::Timer1().Start(IdleTimer::ConnectedInterval);
    }
    void TearDown() override
    {
        // Stopped first, so that no real tick arrives while the base fixture is taken down.
        IdleTimer::Timer1().Stop();
        CacheLinkTest::TearDown();
    }
    // Each call of the handler counts as ten seconds of idle time, so six make one minute.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            IdleTimer::Timer1().Timer1_Timer();
    }
    // Whether an update ran since the last call; the menus' state while it ran.
    bool updated()
    {
        const bool ran = RunState().gstrConnectionState == ConnectionStates::Connected;
        // Without this the next call would report the same update again.
        RunState().gstrConnectionState = ConnectionStates::Disconnected;
        return ran;
    }
    // Notes the menus while the update waits for the server.
    void watchMenus()
    {
        // A zero timer fires at the next turn of the event loop, which comes while the update
        // waits for its reply. The noted value is true if either menu is still on, so false means
        // both are off.
        QTimer::singleShot(0, [this] { menusWhileUpdating << (forms.list.toolbar.enabled || forms.list.file.enabled); });
    }

    FakeForms forms;
    QList<bool> menusWhileUpdating;
};

TEST_F(IdleTicks, UpdateAfterTheIntervalOfActiveList)
{
    Settings().gintUpdateInterval = 10;
    FORMS().gblnProblemListActive = true;
    // Ten minutes are 600 seconds: 59 ticks reach 590 and must not update, the 60th does.
    ticks(59);
    EXPECT_FALSE(updated());
    EXPECT_EQ(IDLE().glngIdleSeconds, 590);
    // Armed before the deciding tick, because the update runs inside that call.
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
    // Five ticks are 50 of the 60 seconds needed. The tick with another window active sets the
    // count to 0, so five more reach 50 again and the sixth updates.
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

// An error in the update is shown once; the timer goes on, and the next
// interval's update runs (Connect is not offered while connected).
TEST_F(IdleTicks, AnErrorIsShownAndTheUpdatesGoOn)
{
    struct Case {
        const char* name;
        const char* fault;
        qint32 error;
        const char* source;
    };
    // With count=1 a fault spoils a single request, so the next interval's update succeeds. The
    // error reply keeps its number 9024; a text that is no date ends as 13, a type mismatch.
    const Case cases[] = {
        {"file date refused", "function=GetFileDate&kind=error&arg=9024%20Can%27t%20access%20the%20file&count=1", 9024,
         "frmConnect:Timer1_Timer ManageCache:DoTimedUpdateOfMdbFiles "},
        {"file date not a date", "function=GetFileDate&kind=reply&arg=abc&count=1", 13,
         "frmConnect:Timer1_Timer "},
    };
    Settings().gintUpdateInterval = 1;
    FORMS().gblnProblemListActive = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt->errors.clear();
        server->injectFault(QString::fromLatin1(c.fault));
        ticks(6);
        EXPECT_FALSE(updated());
        ASSERT_EQ(prompt->errors.size(), 1);
        EXPECT_EQ(prompt->errors[0].number, c.error);
        EXPECT_TRUE(prompt->errors[0].source.startsWith(QString::fromLatin1(c.source))) << prompt->errors[0].source.toStdString();
        EXPECT_EQ(prompt->errors[0].title, Local::ResolveLocString(3900));
        EXPECT_TRUE(IdleTimer::Timer1().Enabled());
        // The count starts again after a failure too, so the next try comes a full interval later.
        EXPECT_EQ(IDLE().glngIdleSeconds, 0);
        EXPECT_TRUE(forms.list.toolbar.enabled);
        EXPECT_TRUE(forms.list.editQx.enabled);
        // Not before the next interval, then as always.
        ticks(5);
        EXPECT_FALSE(updated());
        ticks(1);
        EXPECT_TRUE(updated());
        EXPECT_EQ(prompt->errors.size(), 1);
        EXPECT_TRUE(IdleTimer::Timer1().Enabled());
    }
}

// A lost server, whether its connections are refused, cut or time out, is
// told once; the rounds go on without an error window, and the first one the
// server answers again connects the client again.
TEST_F(IdleTicks, LostServerIsToldOnceAndTheRoundsGoOn)
{
    const int second = InetTransfer::secondLength();
    InetTransfer::setSecondLength(20);
    // The server and the length of a second outlast this test, so the guard puts both back even
    // when an ASSERT leaves the body early.
    const auto restore = qScopeGuard([second] {
        InetTransfer::setSecondLength(second);
        if (!server->running())
            server->startOnSamePort();
    });
    struct Case {
        const char* name;
        qint32 error;
        std::function<void()> lose;
        std::function<void()> back;
    };
    // These rules carry no count, so they hold until clearFaults() is called.
    const auto fault = [](const char* rule) { return [rule] { server->injectFault(QString::fromLatin1(rule)); }; };
    const auto clear = [] { server->clearFaults(); };
    const Case cases[] = {
        {"stopped", InetTransfer::ErrTransferFailed, [] { server->stop(); }, [] { server->startOnSamePort(); }},
        {"cut", InetTransfer::ErrTransferFailed, fault("function=GetFileDate&kind=drop"), clear},
        {"timed out", InetTransfer::ErrRequestTimedOut, fault("function=GetFileDate&kind=delay&arg=1000"), clear},
    };
    Settings().gintUpdateInterval = 1;
    FORMS().gblnProblemListActive = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt->asked.clear();
        // Set by hand, so that the Disconnected found below comes from the loss.
        RunState().gstrConnectionState = ConnectionStates::Connected;
        c.lose();
        // A direct request gets the loss as its own error; the three rounds after it must not add
        // a second message.
        EXPECT_EQ(errorOf([] { clsWebInterface().GetFileDate(QStringLiteral("vantrel.key")); }), c.error);
        for (int round = 1; round <= 3; ++round) {
            ticks(6);
            EXPECT_TRUE(IdleTimer::Timer1().Enabled()) << "round " << round;
        }
        EXPECT_EQ(RunState().gstrConnectionState, ConnectionStates::Disconnected);
        ASSERT_EQ(prompt->asked.size(), 1);
        EXPECT_EQ(prompt->asked[0].text, text(10004));
        EXPECT_TRUE(prompt->errors.isEmpty());
        EXPECT_FALSE(InetComm::InetInUse());

        c.back();
        ticks(6);
        EXPECT_EQ(RunState().gstrConnectionState, ConnectionStates::Connected);
        EXPECT_TRUE(IdleTimer::Timer1().Enabled());
        EXPECT_EQ(prompt->asked.size(), 1);
        EXPECT_TRUE(prompt->errors.isEmpty());
    }
}

} // namespace
