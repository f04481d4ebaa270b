#include "startup/SharedFileEdits.h"

#include "core/ConnectionStates.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/ProgramState.h"
#include "core/SaveFile.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/ProgramErrorNumbers.h"
#include "model/system/KEY.h"
#include "startup/ClientSubs_Cache.h"
#include "startup/INIT.h"
#include "startup/Interface.h"
#include "startup/ManageCache.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

bool connected()
{
    return RunState().gstrConnectionState == ConnectionStates::Connected;
}

// The server date of the copy a save started from that the server did not
// take, by lower-case file name: the cached copy's date is cleared then, and
// the same save pressed again still starts from that copy.
QHash<QString, double>& unsavedFrom()
{
    static QHash<QString, double> dates;
    return dates;
}

// Lower-case names of cached copies made afresh because the server could not
// give its own: whatever the server holds later was never read here.
QSet<QString>& withoutServerCopy()
{
    static QSet<QString> names;
    return names;
}

// What a replace the server did not confirm sent, by lower-case file name:
// when its answer was lost the server may hold it all the same.
QHash<QString, QByteArray>& unconfirmed()
{
    static QHash<QString, QByteArray> sent;
    return sent;
}

const bool registered = ProgramState::AddReset([] {
    unsavedFrom().clear();
    withoutServerCopy().clear();
    unconfirmed().clear();
});

// The bytes of a cached copy; none when it is not there.
std::optional<QByteArray> cachedBytes(const QString& dbFilename)
{
    const QString path = Paths::Resolve(Settings().gstrDatabaseHome, dbFilename);
    // Opened without waiting: a named pipe in its place is no copy.
    QFile file;
    if (qint32 error = 0; !Paths::OpenRegularFile(file, path, QIODevice::ReadOnly, error)) {
        if (error == VbErr::FileNotFound || error == VbErr::PathNotFound)
            return std::nullopt;
        Raise(VbErr::PathFileAccessError, QStringLiteral("Can't read ") + path);
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        Raise(VbErr::PathFileAccessError, QStringLiteral("Can't read ") + path);
    return bytes;
}

// Whether the server's copy of the file is these bytes.
bool serverHolds(const QString& dbFilename, const QByteArray& bytes, WebInterfacePtr& server)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ManageCache::ServerHolds(dbFilename, buffer, server);
}

bool holdsUnconfirmed(const QString& dbFilename, WebInterfacePtr& server)
{
    const auto sent = unconfirmed().constFind(dbFilename.toLower());
    return sent != unconfirmed().constEnd() && serverHolds(dbFilename, *sent, server);
}

// The server date of the copy a change of the file starts from; 0 when the
// copy was never the server's as far as this client knows.
double startedFrom(const QString& dbFilename)
{
    const double recorded = ClientSubs::GetDbFileDate(dbFilename);
    return recorded != 0 ? recorded : unsavedFrom().value(dbFilename.toLower(), 0);
}

// The server's date of its copy; none when the server has no such file.
std::optional<double> serverDate(const QString& dbFilename, WebInterfacePtr& server)
{
    try {
        return Interface::GetFileDateTime(dbFilename, server);
    } catch (const VanError& e) {
        if (e.Number == ProgramErrorNumbers::DatabaseBeingUpdated || e.Number == ProgramErrorNumbers::CantAccessFile)
            return std::nullopt;
        throw;
    }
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
        Raise(ProgramErrorNumbers::NotConnected, Local::ResolveLocString(3160));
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
        ManageCache::ConfirmDbFile(KEY::SystemConfigurationFileName());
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

void SharedFileEdits::RefreshSystemUsers()
{
    withErrorTag("SharedFileEdits:RefreshSystemUsers ", [&] {
        ManageCache::ConfirmDbFile(KEY::SystemConfigurationFileName());
        KeyState fresh = KEY::State();
        KEY::ReadSystemConfiguration(Settings().gstrKeyFilePath, fresh);
        KEY::State().gcolUsers = fresh.gcolUsers;
    });
}

SharedFileEdits::CachedCopy::CachedCopy(const QString& dbFilename)
    : m_dbFilename(dbFilename), m_bytes(cachedBytes(dbFilename))
{
}

bool SharedFileEdits::CachedCopy::IsServers(double from, WebInterfacePtr& server) const
{
    // Offline nothing is sent; a copy never had from the server, or none at
    // all, has no bytes of the server's to be held against.
    if (!connected() || from == 0 || !m_bytes)
        return true;
    // A save of this client whose answer was lost may have put its own
    // bytes there (ServerCopyChanged): the change goes on from them.
    return serverHolds(m_dbFilename, *m_bytes, server) || holdsUnconfirmed(m_dbFilename, server);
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

void SharedFileEdits::TellChangedMeanwhile(const QString& dbFilename)
{
    UserPrompt::current().msgBox(Local::ResolveLocString(9990, {QStringLiteral("$FileName"), dbFilename}),
                                 Vb::vbExclamation, Local::ResolveLocString(9991));
}

void SharedFileEdits::StartWithoutServerCopy(const QString& dbFilename)
{
    // The date of a copy read earlier (a list deleted since) is no date of this one.
    ClientSubs::SetDbFileDate(dbFilename, 0);
    unsavedFrom().remove(dbFilename.toLower());
    withoutServerCopy().insert(dbFilename.toLower());
}

bool SharedFileEdits::ServerCopyChanged(const QString& dbFilename, WebInterfacePtr& server)
{
    if (RunState().gstrConnectionState == ConnectionStates::Offline)
        return false;
    const QString key = dbFilename.toLower();
    const double from = startedFrom(dbFilename);
    if (from != 0)
        withoutServerCopy().remove(key);
    // A copy this client never had from the server has no date to hold
    // against the server's, unless it was made afresh for want of the
    // server's: then any file the server has reached again unseen.
    else if (!withoutServerCopy().contains(key))
        return false;
    std::optional<double> now;
    try {
        now = Interface::GetFileDateTime(dbFilename, server);
    } catch (const VanError& e) {
        // Being updated, the server says nothing of the file.
        if (e.Number == ProgramErrorNumbers::DatabaseBeingUpdated)
            return false;
        if (e.Number != ProgramErrorNumbers::CantAccessFile)
            throw;
    }
    // Deleted since this copy was read from it (another computer's "All
    // users"), the file is changed: writing the copy back would undo that.
    // One the server never had here loses nothing.
    if (!now)
        return from != 0;
    if (from != 0 && *now == from)
        return false;
    // A save of this client whose answer was lost may have put it there:
    // then the server's copy is the one this client sent, and the change
    // goes on from it.
    if (holdsUnconfirmed(dbFilename, server)) {
        withoutServerCopy().remove(key);
        unsavedFrom().insert(key, *now);
        return false;
    }
    return true;
}

bool SharedFileEdits::WriteAndReplace(const QString& dbFilename, const std::function<void()>& write, qint32 lostAnswerText)
{
    WebInterfacePtr server;
    // Another window or another desk of the same user (a lock is granted to
    // its holder again) may have replaced the file since this copy was read:
    // replacing it now would undo that change.
    if (ServerCopyChanged(dbFilename, server)) {
        TellChangedMeanwhile(dbFilename);
        return false;
    }
    const double from = startedFrom(dbFilename);
    const CachedCopy before(dbFilename);
    // The same date and length say nothing of a copy damaged in place, nor
    // of a server file changed under them: the change goes back only over
    // the bytes it started from. The copy's date is cleared, so the next
    // refresh brings the server's.
    if (!before.IsServers(from, server)) {
        ClientSubs::SetDbFileDate(dbFilename, 0);
        INIT::WriteSettings();
        TellChangedMeanwhile(dbFilename);
        return false;
    }
    std::optional<QByteArray> sent;
    // Asked again between the upload and the swap: the other computer's
    // change may have landed while this one travelled.
    bool changedMeanwhile = false;
    const auto stillChanged = [&] { return changedMeanwhile = ServerCopyChanged(dbFilename, server); };
    const auto putBack = [&] {
        try {
            before.PutBack();
        } catch (const VanError&) {
            // The cleared date stands in for it.
        }
        if (from != 0)
            unsavedFrom().insert(dbFilename.toLower(), from);
        if (sent)
            unconfirmed().insert(dbFilename.toLower(), *sent);
    };
    // A swap may have been made whose answer came garbled: then the change
    // is in force, and saved. A copy the server has not replaced since it
    // was read holds nothing of this save.
    const auto sentIsThere = [&] {
        if (!sent || RunState().gstrConnectionState == ConnectionStates::Offline)
            return false;
        try {
            const std::optional<double> now = serverDate(dbFilename, server);
            if (!now || (from != 0 && *now == from))
                return false;
            return serverHolds(dbFilename, *sent, server);
        } catch (const VanError&) {
            return false;
        }
    };
    try {
        // Until the server has taken it, the written copy is not the
        // server's: no date of it is on record, so a client that ends before
        // the swap fetches the server's copy at its next start instead of
        // keeping this one. The change still starts from the date it read.
        if (from != 0)
            unsavedFrom().insert(dbFilename.toLower(), from);
        ClientSubs::SetDbFileDate(dbFilename, 0);
        INIT::WriteSettings();
        write();
        sent = cachedBytes(dbFilename);
        if (!Interface::ReplaceDbFile(dbFilename, server, stillChanged)) {
            if (!sentIsThere()) {
                putBack();
                if (changedMeanwhile)
                    TellChangedMeanwhile(dbFilename);
                return false;
            }
        } else {
            // The same user's other computer holds the same lock and may have
            // swapped its own file in right after this one. (Offline nothing
            // was sent.)
            bool swappedIn = true;
            try {
                swappedIn = !sent || RunState().gstrConnectionState == ConnectionStates::Offline
                    || serverHolds(dbFilename, *sent, server);
            } catch (const VanError& e) {
                // The server said the swap was made; that stands.
                ErrorLog::LogError(e.Number, QStringLiteral("SharedFileEdits:WriteAndReplace ") + e.Source, e.Description);
            }
            if (!swappedIn) {
                putBack();
                TellChangedMeanwhile(dbFilename);
                return false;
            }
        }
    } catch (const VanError& e) {
        // A swap whose answer was lost is told as that; the next change of
        // the file goes on from the server's copy when it is this one.
        const bool swapAnswerLost = e.Source.contains(QStringLiteral("clsWebInterface:ReplaceFile "));
        if (!swapAnswerLost && sentIsThere()) {
            ErrorLog::LogError(e.Number, QStringLiteral("SharedFileEdits:WriteAndReplace ") + e.Source, e.Description);
        } else {
            // The server may or may not have swapped it in before the transfer
            // failed: either way its next refresh brings the server's copy.
            putBack();
            if (!swapAnswerLost)
                throw;
            // The swap was asked for and its answer lost.
            throw VanError(e.Number,
                           Local::ResolveLocString(lostAnswerText, {QStringLiteral("$FileName"), dbFilename}) +
                               QStringLiteral("\r\n\r\n") + e.Description,
                           e.Source);
        }
    } catch (...) {
        putBack();
        throw;
    }
    unsavedFrom().remove(dbFilename.toLower());
    withoutServerCopy().remove(dbFilename.toLower());
    unconfirmed().remove(dbFilename.toLower());
    // The cached copy is now the server's: the next change of it in this
    // client starts from the server's date. Without that date the copy is
    // held against nothing, and the next refresh brings the server's.
    double now = 0;
    if (RunState().gstrConnectionState != ConnectionStates::Offline) {
        try {
            now = serverDate(dbFilename, server).value_or(0);
        } catch (const VanError&) {
        }
    }
    ClientSubs::SetDbFileDate(dbFilename, now);
    return true;
}

bool SharedFileEdits::SaveSystemConfiguration(qint32 lostAnswerText)
{
    return withErrorTag("SharedFileEdits:SaveSystemConfiguration ", [&] {
        RequireConnected();
        return WriteAndReplace(
            KEY::SystemConfigurationFileName(), [] { KEY::Save_System_Configuration32(Settings().gstrKeyFilePath); },
            lostAnswerText);
    });
}
