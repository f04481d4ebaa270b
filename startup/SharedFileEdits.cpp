#include "startup/SharedFileEdits.h"

#include "core/ConnectionStates.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/SaveFile.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/system/KEY.h"
#include "startup/ClientSubs_Cache.h"
#include "startup/Interface.h"
#include "startup/ManageCache.h"

#include <QFile>

namespace {

bool connected()
{
    return RunState().gstrConnectionState == ConnectionStates::Connected;
}

// The transport for the lock and the refresh, so neither slips into a
// background update's series of requests.
bool reserve(std::optional<InetComm::Reservation>& inet)
{
    inet.emplace(InetComm::Reservation::Ask::WithTryAgainMessage, RunState().gstrConnectionState);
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
        KEY::Get_System_Configuration_32(Settings().gstrKeyFilePath);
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

SharedFileEdits::CachedCopy::CachedCopy(const QString& dbFilename) : m_dbFilename(dbFilename)
{
    const QString path = Paths::Resolve(Settings().gstrDatabaseHome, dbFilename);
    if (!QFile::exists(path))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Raise(VbErr::PathFileAccessError, QStringLiteral("Can't read ") + path);
    m_bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        Raise(VbErr::PathFileAccessError, QStringLiteral("Can't read ") + path);
}

void SharedFileEdits::CachedCopy::PutBack() const
{
    ClientSubs::SetDbFileDate(m_dbFilename, 0);
    const QString path = Paths::Resolve(Settings().gstrDatabaseHome, m_dbFilename);
    if (!m_bytes) {
        if (QFile::exists(path) && !QFile::remove(path))
            Raise(VbErr::PermissionDenied, QStringLiteral("Can't delete ") + path);
        return;
    }
    const auto file = SaveFile::Open(path);
    SaveFile::Write(*file, *m_bytes);
    SaveFile::Commit(*file);
}

bool SharedFileEdits::WriteAndReplace(const QString& dbFilename, const std::function<void()>& write)
{
    const CachedCopy before(dbFilename);
    const auto putBack = [&] {
        try {
            before.PutBack();
        } catch (const VanError&) {
            // The cleared date stands in for it.
        }
    };
    try {
        write();
        WebInterfacePtr server;
        if (Interface::ReplaceDbFile(dbFilename, server))
            return true;
    } catch (...) {
        // The server may or may not have swapped it in before the transfer
        // failed: either way its next refresh brings the server's copy.
        putBack();
        throw;
    }
    putBack();
    return false;
}

bool SharedFileEdits::SaveSystemConfiguration()
{
    return withErrorTag("SharedFileEdits:SaveSystemConfiguration ", [&] {
        RequireConnected();
        return WriteAndReplace(KEY::SystemConfigurationFileName(),
                               [] { KEY::Save_System_Configuration32(Settings().gstrKeyFilePath); });
    });
}
