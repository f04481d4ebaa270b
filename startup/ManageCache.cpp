#include "startup/ManageCache.h"

#include "core/ConnectionStates.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/SaveFile.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/ProgramErrorNumbers.h"
#include "model/system/KEY.h"
#include "startup/ClientSubs_Status.h"
#include "startup/ClientSubs_Cache.h"
#include "startup/INIT.h"
#include "startup/Interface.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>
#include <optional>

namespace {

bool offline()
{
    return RunState().gstrConnectionState == ConnectionStates::Offline;
}

// The local path of a cached file's relative name.
QString cachePath(const QString& name)
{
    return Paths::Resolve(Settings().gstrDatabaseHome, name);
}

// The status text while a file of that kind is checked; none for other files.
std::optional<qint32> checkingText(const QString& name)
{
    if (name.endsWith(QLatin1String("key"), Qt::CaseInsensitive))
        return name.endsWith(KEY::SystemConfigurationFileName(), Qt::CaseInsensitive) ? 7204 : 7205;
    if (name.endsWith(QLatin1String("cfg"), Qt::CaseInsensitive))
        return name.endsWith(QLatin1String("reports.cfg"), Qt::CaseInsensitive) ? 7206 : 7207;
    return std::nullopt;
}

// Whether the cached copy at local is as long as the server's file of the
// name: a size answer that is no number confirms nothing.
bool hasServersLength(const QString& local, const QString& name, clsWebInterface& server)
{
    const QString reply = server.GetFileSize(name);
    return UTIL::IsNumber(reply) && double(QFileInfo(local).size()) == UTIL::Val(reply);
}

// Whether the server's file of the name holds exactly the cached copy at
// local: a copy that cannot be read in full holds nothing.
bool serverHoldsCopy(const QString& local, const QString& name, std::shared_ptr<clsWebInterface>& server)
{
    QFile file;
    if (qint32 error = 0; !Paths::OpenRegularFile(file, local, QIODevice::ReadOnly, error))
        return false;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return ManageCache::ServerHolds(name, buffer, server);
}

// What keeps a cached copy without a download: its recorded date and its
// length, or, for a copy a command changes and puts back, its every byte.
enum class Kept { ByDateAndLength, ByContent };

// Runs one step of a download, repeating it at once after a failure while the
// download's repeats last; the failure that exceeds them is raised.
class Repeats {
public:
    template <class F>
    decltype(auto) run(F&& step)
    {
        for (;;) {
            try {
                return step();
            } catch (const VanError&) {
                if (m_used >= ManageCache::MaxRepeats)
                    throw;
                ++m_used;
            }
        }
    }

private:
    int m_used = 0;
};

} // namespace

void ManageCache::UpdateDbFile(const QString& strDbFilename)
{
    std::shared_ptr<clsWebInterface> server;
    UpdateDbFile(strDbFilename, server);
}

namespace {

// Refreshes the cached copy; true when it is now the server's, downloaded
// or kept (for a copy kept by its date and length, as far as those tell).
bool refresh(const QString& strDbFilename, std::shared_ptr<clsWebInterface>& server, Kept kept)
{
    if (offline())
        return false;
    try {
        return withErrorTag("ManageCache:UpdateDbFile ", [&] {
            if (!server)
                server = Interface::MakeVantrelObjectInterface();
            // A name that would leave the cache folder is refused before the
            // server is asked, and so is a folder another user owns.
            const QString local = cachePath(strDbFilename);
            Paths::KeepOwnFolder(Settings().gstrDatabaseHome, UTIL::DirectoryFromPath(local));
            if (const auto text = checkingText(strDbFilename))
                ClientSubs::StatusBarMessage(Local::ResolveLocString(*text));

            const double serverDate = Interface::GetFileDateTime(strDbFilename, server);

            if (QFile::exists(local)) {
                // A copy someone else put there, or a link, is not the one
                // downloaded, whatever its recorded date; nor is one cut
                // short since (a full disk, a crash), which would be read
                // as the whole file: its length is held against the server's.
                // A copy damaged in place keeps its date and length: one
                // that is to be put back is held against the server's bytes.
                if (Paths::IsOwnFile(local) && ClientSubs::GetDbFileDate(strDbFilename) == serverDate) {
                    const bool same = kept == Kept::ByContent ? serverHoldsCopy(local, strDbFilename, server)
                                                              : hasServersLength(local, strDbFilename, *server);
                    if (same) {
                        ClientSubs::StatusBarMessage(QString());
                        return true;
                    }
                    if (kept == Kept::ByContent)
                        ErrorLog::LogError(0, QStringLiteral("ManageCache:ConfirmDbFile "),
                                           Local::ResolveLocString(10860, {QStringLiteral("$FileName"), local}));
                }
            } else {
                // One level only: a project's folder below the cache folder.
                const QString folder = UTIL::DirectoryFromPath(local);
                if (!folder.isEmpty() && !UTIL::DirectoryExists(folder))
                    Paths::MakeOwnFolder(folder);
            }

            ClientSubs::StatusBarMessage(
                Local::ResolveLocString(7231, {QStringLiteral("$FileName"), strDbFilename.toLower()}));
            ManageCache::DownloadDbFile(strDbFilename, server);
            ClientSubs::SetDbFileDate(strDbFilename, serverDate);
            INIT::WriteSettings();
            ClientSubs::StatusBarMessage(QString());
            return true;
        });
    } catch (...) {
        ClientSubs::StatusBarMessage(QString());
        throw;
    }
}

} // namespace

void ManageCache::UpdateDbFile(const QString& strDbFilename, std::shared_ptr<clsWebInterface>& server)
{
    refresh(strDbFilename, server, Kept::ByDateAndLength);
}

bool ManageCache::ConfirmDbFile(const QString& strDbFilename)
{
    std::shared_ptr<clsWebInterface> server;
    return ConfirmDbFile(strDbFilename, server);
}

bool ManageCache::ConfirmDbFile(const QString& strDbFilename, std::shared_ptr<clsWebInterface>& server)
{
    if (offline())
        return false;
    return withErrorTag("ManageCache:ConfirmDbFile ", [&] { return refresh(strDbFilename, server, Kept::ByContent); });
}

void ManageCache::DownloadDbFile(const QString& strDbFilename, std::shared_ptr<clsWebInterface>& server)
{
    withErrorTag("ManageCache:DownloadDbFile ", [&] {
        const QString local = cachePath(strDbFilename);
        UTIL::MakeDirectoryPath(UTIL::DirectoryFromPath(local));

        Repeats repeats;
        server = repeats.run([] { return Interface::MakeVantrelObjectInterface(); });

        const auto unexpectedSize = [&](const QString& reply) {
            Raise(ProgramErrorNumbers::DownloadSize,
                  QStringLiteral("Unexpected file size value returned from server.\r\nFile='%1'\r\n%2")
                      .arg(local, reply));
        };
        const QString reply = repeats.run([&] { return server->GetFileSize(strDbFilename); });
        // A size reply that is not a number is not asked again.
        const double value = UTIL::IsNumber(reply) ? UTIL::Val(reply) : -1;
        if (value < 0 || value > 2147483647.0 || value != std::floor(value))
            unexpectedSize(reply);
        const qint32 size = qint32(value);

        // The chunks go to a temporary file that takes the cached copy's place
        // only when the whole file is there.
        const std::unique_ptr<QSaveFile> saved = SaveFile::Make(local);
        QSaveFile& file = *saved;
        file.setDirectWriteFallback(false);
        repeats.run([&] {
            if (!file.open(QIODevice::WriteOnly))
                Raise(VbErr::PathFileAccessError, QStringLiteral("Can't write %1: %2").arg(local, file.errorString()));
        });
        const QString fileName = strDbFilename.toLower();
        qint32 offset = 0;
        while (offset < size) {
            const qint32 length = std::min(ChunkSize, size - offset);
            const QByteArray chunk = repeats.run([&] { return server->GetFileChunk(strDbFilename, qint64(offset) + 1, length); });
            repeats.run([&] {
                if (!file.seek(offset) || file.write(chunk) != chunk.size())
                    Raise(VbErr::DeviceIOError, QStringLiteral("Can't write %1: %2").arg(local, file.errorString()));
            });
            offset += length;
            ClientSubs::StatusBarMessage(Local::ResolveLocString(
                7212, {QStringLiteral("$DBFileName"), fileName, QStringLiteral("$KBytesReceived"),
                       QString::number(offset / 1024), QStringLiteral("$FileSize"), QString::number(size / 1024)}));
        }
        // A size cut short on its way, or a file replaced meanwhile, would
        // leave a cut copy that its date then keeps for good: the size is
        // asked again, and a different answer fails the download.
        const QString again = repeats.run([&] { return server->GetFileSize(strDbFilename); });
        if (again != reply)
            unexpectedSize(again);
        if (QString reason; !SaveFile::TryCommit(file, &reason))
            Raise(VbErr::DeviceIOError, QStringLiteral("Can't write %1: %2").arg(local, reason));
    });
}

bool ManageCache::ServerHolds(const QString& strDbFilename, QIODevice& bytes, std::shared_ptr<clsWebInterface>& server)
{
    return withErrorTag("ManageCache:ServerHolds ", [&] {
        if (!server)
            server = Interface::MakeVantrelObjectInterface();
        const qint64 size = bytes.size();
        const QString reply = server->GetFileSize(strDbFilename);
        if (!UTIL::IsNumber(reply) || UTIL::Val(reply) != double(size))
            return false;
        if (!bytes.seek(0))
            Raise(VbErr::DeviceIOError, QStringLiteral("Can't read the file held against ") + strDbFilename);
        for (qint64 at = 0; at < size; at += ChunkSize) {
            const qint32 length = qint32(std::min<qint64>(ChunkSize, size - at));
            const QByteArray mine = bytes.read(length);
            if (mine.size() != length)
                Raise(VbErr::DeviceIOError, QStringLiteral("Can't read the file held against ") + strDbFilename);
            if (server->GetFileChunk(strDbFilename, at + 1, length) != mine)
                return false;
        }
        return true;
    });
}

namespace {

void refreshUserPrivileges(const QString& strSubdir, Kept kept)
{
    using namespace ManageCache;
    withErrorTag("ManageCache:UpdateUserPrivileges ", [&] {
        if (offline())
            return;
        const QString name = strSubdir + QStringLiteral("\\UserPrivileges.key");
        if (Interface::DatabaseFileExists(name)) {
            // The privilege checks that follow read it: a copy cut short
            // under the server's date would decide them.
            if (kept == Kept::ByContent)
                ConfirmDbFile(name);
            else
                UpdateDbFile(name);
            return;
        }
        // Without a privilege file the project is open to every user with
        // the user's system-wide privileges.
        try {
            QFile::remove(cachePath(name));
        } catch (const VanError&) {
        }
    });
}

} // namespace

void ManageCache::UpdateUserPrivileges(const QString& strSubdir)
{
    refreshUserPrivileges(strSubdir, Kept::ByDateAndLength);
}

void ManageCache::ConfirmUserPrivileges(const QString& strSubdir)
{
    refreshUserPrivileges(strSubdir, Kept::ByContent);
}
