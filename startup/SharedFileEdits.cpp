#include "startup/SharedFileEdits.h"

#include "core/ConnectionStates.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/system/KEY.h"
#include "startup/ClientSubs_Cache.h"
#include "startup/Interface.h"
#include "startup/ManageCache.h"

namespace {

bool connected()
{
    return G().gstrConnectionState == ConnectionStates::Connected;
}

// The transport for the lock and the refresh, so neither slips into a
// background update's series of requests.
bool reserve(std::optional<InetComm::Reservation>& inet)
{
    inet.emplace(InetComm::Reservation::Ask::WithTryAgainMessage, G().gstrConnectionState);
    return inet->held();
}

} // namespace

bool SharedFileEdits::WarnUnlessConnected(const QString& title)
{
    if (connected())
        return true;
    UserPrompt::current().msgBox(Local::ResolveLocString(3160), Vb::vbExclamation, title);
    return false;
}

void SharedFileEdits::RequireConnected()
{
    if (!connected())
        Raise(Interface::ErrNotConnected, Local::ResolveLocString(3160));
}

ServerFileLock SharedFileEdits::LockAndReadSystemConfiguration()
{
    return withErrorTag("SharedFileEdits:LockAndReadSystemConfiguration ", [&] {
        std::optional<InetComm::Reservation> inet;
        if (!reserve(inet))
            return ServerFileLock();
        ServerFileLock lock = ServerFileLock::SystemConfiguration();
        if (!lock.Held())
            return lock;
        ManageCache::UpdateDbFile(KEY::SystemConfigurationFileName());
        inet->release();
        KEY::Get_System_Configuration_32(G().gstrKeyFilePath);
        return lock;
    });
}

ServerFileLock SharedFileEdits::LockUserPrivileges(const QString& subdir)
{
    return withErrorTag("SharedFileEdits:LockUserPrivileges ", [&] {
        std::optional<InetComm::Reservation> inet;
        if (!reserve(inet))
            return ServerFileLock();
        return ServerFileLock::UserPrivileges(subdir);
    });
}

bool SharedFileEdits::ReplaceSharedFile(const QString& dbFilename)
{
    return withErrorTag("SharedFileEdits:ReplaceSharedFile ", [&] {
        RequireConnected();
        WebInterfacePtr server;
        if (Interface::ReplaceDbFile(dbFilename, server))
            return true;
        ClientSubs::SetDbFileDate(dbFilename, 0);
        return false;
    });
}

bool SharedFileEdits::SaveSystemConfiguration()
{
    return withErrorTag("SharedFileEdits:SaveSystemConfiguration ", [&] {
        RequireConnected();
        KEY::Save_System_Configuration32(G().gstrKeyFilePath);
        return ReplaceSharedFile(KEY::SystemConfigurationFileName());
    });
}
