#include "startup/IdleTimer.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/ProgramState.h"
#include "model/ClientSubs_Forms.h"
#include "model/query/ProblemListWindow.h"
#include "startup/ManageCache.h"
#include "startup/ProgramEnd.h"

#include <algorithm>
#include <cmath>

namespace {
IdleState& idleState()
{
    static IdleState s;
    return s;
}
} // namespace

IdleState& IDLE()
{
    return idleState();
}

void ResetIdleState()
{
    idleState() = IdleState{};
}

IdleTimer::IdleTimer()
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &IdleTimer::Timer1_Timer);
}

IdleTimer& IdleTimer::Timer1()
{
    static IdleTimer* timer = new IdleTimer; // lives as long as the program
    return *timer;
}

void IdleTimer::Start(int intervalMs)
{
    m_interval = intervalMs;
    m_timer.start(std::max(1, intervalMs / m_speed));
}

void IdleTimer::Stop()
{
    m_timer.stop();
}

void IdleTimer::Timer1_Timer()
{
    m_timer.stop();
    IdleState& idle = IDLE();
    {
        // An end asked for during the update (a server that has moved) waits
        // until the update has unwound and the menus are on again, or the
        // list windows would refuse to close.
        const ProgramEnd::DeferEnd deferred;
        const bool ran = ErrorLog::EndOfChain(
            "frmConnect:Timer1_Timer ",
            [&] {
                if (FORMS().gblnProblemListActive)
                    idle.glngIdleSeconds += qint32(std::lround(m_interval / 1000.0));
                else
                    idle.glngIdleSeconds = 0;
                if (idle.glngIdleSeconds / 60 >= Settings().gintUpdateInterval) {
                    ClientSubs::disableProblemListMenus();
                    try {
                        ManageCache::DoTimedUpdateOfMdbFiles();
                    } catch (const ProgramEnd::EndNow&) {
                        // Start-up is still on its way: it ends the program when it sees the request.
                        RunState().gblnEndingProgram = true;
                    }
                    ClientSubs::EnableProblemListMenus();
                    idle.glngIdleSeconds = 0;
                }
            },
            Local::ResolveLocString(3900));
        if (!ran) {
            ClientSubs::EnableProblemListMenus();
            idle.glngIdleSeconds = 0;
        }
    }
    // After a shown error the next update comes at the next interval, as
    // after a server that stopped answering: Connect is not offered while
    // connected, so waiting for it would end the updates for the session.
    // An end the user called off (a report window kept open) lets it go on.
    if (!ProgramEnd::Ending())
        m_timer.start();
}

namespace {
const bool registered =
    ProgramState::AddReset(&ResetIdleState);
} // namespace
