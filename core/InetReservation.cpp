/*
 * Guards the transport with a counter in RunState(), which ReserveInet raises only from 0 and
 * ReleaseInet lowers. The free functions differ in how they answer a refusal: silently, by
 * raising, or with a message. Reservation ties one successful reserve to a scope through m_held.
 */
#include "core/InetReservation.h"

#include "core/Globals.h"
#include "core/Local.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"

bool InetComm::ReserveInet()
{
    if (RunState().gintInetInUse != 0)
        return false;
    RunState().gintInetInUse = 1;
    return true;
}

bool InetComm::ReserveInetOrRaise()
{
    if (!ReserveInet())
        Raise(ErrInetInUse, QString());
    return true;
}

void InetComm::ReleaseInet()
{
    if (RunState().gintInetInUse > 0)
        --RunState().gintInetInUse;
}

bool InetComm::InetInUse()
{
    return RunState().gintInetInUse > 0;
}

void InetComm::ShowTryAgainMessage(const QString& title)
{
    UserPrompt::current().msgBox(Local::ResolveLocString(3143), Vb::vbExclamation, title);
}

namespace {
void tryAgainLater(const QString& title)
{
    // Set before the message, so the stop request already stands while the user reads it.
    RunState().gblnStopUpdate = true;
    InetComm::ShowTryAgainMessage(title);
}
} // namespace

bool InetComm::ReserveWithTryAgainMessage(const QString& title)
{
    return withErrorTag("InetComm:ReserveWithTryAgainMessage ", [&] {
        if (ReserveInet())
            return true;
        tryAgainLater(title);
        return false;
    });
}

bool InetComm::RefusedWhileInUse(const QString& title)
{
    if (!InetInUse())
        return false;
    tryAgainLater(title);
    return true;
}

InetComm::Reservation::Reservation(Ask ask, const QString& title)
{
    take(ask, title);
}

bool InetComm::Reservation::take(Ask ask, const QString& title)
{
    // Without this, an object holding the reservation would be refused by its own count.
    if (m_held)
        return true;
    switch (ask) {
    case Ask::Quietly:
        m_held = ReserveInet();
        break;
    case Ask::WithTryAgainMessage:
        m_held = ReserveWithTryAgainMessage(title);
        break;
    case Ask::OrRaise:
        m_held = ReserveInetOrRaise();
        break;
    }
    return m_held;
}

void InetComm::Reservation::release()
{
    if (m_held)
        ReleaseInet();
    // Cleared so that the destructor after an explicit release() does not lower the counter again.
    m_held = false;
}

void InetComm::Reservation::handOver()
{
    take(Ask::Quietly);
    // Clearing m_held without ReleaseInet leaves the counter raised for the callee to lower.
    m_held = false;
}
