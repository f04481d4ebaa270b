#include "core/SaveFile.h"

#include "core/Globals.h"
#include "core/Paths.h"
#include "core/ProgramState.h"
#include "core/VanError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
SaveFile::Factory& factory()
{
    static SaveFile::Factory f;
    return f;
}

const bool registered = ProgramState::AddReset([] { factory() = {}; });

bool isLink(const QString& path)
{
    struct stat entry {};
    return ::lstat(QFile::encodeName(Paths::ToNative(path)).constData(), &entry) == 0 && S_ISLNK(entry.st_mode);
}

// A file written in its place, never at the target of a link found there:
// in a folder others can write, a link there may be theirs. A private file
// (the cache's files, which hold the users and the projects' data) is
// readable and writable by its owner alone from the moment it is opened.
class InPlaceFile : public QSaveFile {
public:
    InPlaceFile(const QString& name, bool ownerOnly) : QSaveFile(name), m_ownerOnly(ownerOnly) {}
    bool open(OpenMode mode) override
    {
        if (!Paths::RemoveLink(fileName())) {
            setErrorString(QStringLiteral("Can't remove the link %1").arg(fileName()));
            return false;
        }
        if (!QSaveFile::open(mode))
            return false;
        // A link made there meanwhile would have been followed: nothing is written.
        if (isLink(fileName())) {
            cancelWriting();
            (void)commit();
            setErrorString(QStringLiteral("Can't remove the link %1").arg(fileName()));
            return false;
        }
        return !m_ownerOnly || setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

private:
    bool m_ownerOnly;
};
} // namespace

std::unique_ptr<QSaveFile> SaveFile::Make(const QString& localPath, bool privateFile)
{
    if (factory())
        return factory()(localPath);
    if (privateFile || !Paths::NameBelow(Settings().gstrDatabaseHome, localPath).isEmpty())
        return std::make_unique<InPlaceFile>(localPath, true);
    // In a folder no other user can change, a link there is the user's own
    // (the settings file kept elsewhere, say) and is written through.
    if (!Paths::IsOwnFolder(QFileInfo(Paths::ToNative(localPath)).absolutePath()))
        return std::make_unique<InPlaceFile>(localPath, false);
    return std::make_unique<QSaveFile>(localPath);
}

void SaveFile::SetFactory(Factory f)
{
    factory() = std::move(f);
}

std::unique_ptr<QSaveFile> SaveFile::Open(const QString& path, bool ownerOnly)
{
    const QString local = Paths::ToNative(path);
    const QFileInfo info(local);
    if (local.isEmpty())
        Raise(VbErr::BadFileNameOrNumber);
    if (!QFileInfo(info.absolutePath()).isDir())
        Raise(VbErr::PathNotFound);
    if (info.isDir())
        Raise(VbErr::PathFileAccessError);
    auto file = Make(local);
    if (!file->open(QIODevice::WriteOnly)) {
        const bool denied = file->error() == QFileDevice::PermissionsError || (info.exists() && !info.isWritable()) ||
                            !QFileInfo(info.absolutePath()).isWritable();
        Raise(denied ? VbErr::PermissionDenied : VbErr::PathFileAccessError);
    }
    if (ownerOnly && !file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        Raise(VbErr::PermissionDenied);
    return file;
}

void SaveFile::Write(QSaveFile& file, const QByteArray& bytes)
{
    if (file.write(bytes) != bytes.size())
        Raise(VbErr::DeviceIOError);
}

bool SaveFile::TryCommit(QSaveFile& file, QString* reason)
{
    QString why;
    errno = 0;
    if (!file.flush()) {
        why = FailureReason(file);
    } else if (const int fd = file.handle(); fd >= 0 && ::fsync(fd) != 0 && errno != EINVAL) {
        why = QString::fromLocal8Bit(std::strerror(errno));
    }
    if (why.isEmpty()) {
        if (file.commit())
            return true;
        why = file.errorString();
    } else {
        // commit() after cancelWriting() removes the new file and keeps the old.
        file.cancelWriting();
        (void)file.commit();
    }
    if (reason)
        *reason = why;
    return false;
}

QString SaveFile::FailureReason(const QFileDevice& file)
{
    return errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : file.errorString();
}

void SaveFile::Commit(QSaveFile& file)
{
    if (!TryCommit(file))
        Raise(VbErr::DeviceIOError);
}
