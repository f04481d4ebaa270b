#include "core/SaveFile.h"

#include "core/Globals.h"
#include "core/Paths.h"
#include "core/ProgramState.h"
#include "core/VanError.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {
SaveFile::Factory& factory()
{
    static SaveFile::Factory f;
    return f;
}

const bool registered = ProgramState::AddReset([] { factory() = {}; });

// A file of the cache folder, which holds the users and the projects' data:
// readable and writable by its owner alone from the moment it is opened, and
// written in its place, never at the target of a link found there.
class OwnerOnlyFile : public QSaveFile {
public:
    using QSaveFile::QSaveFile;
    bool open(OpenMode mode) override
    {
        if (!Paths::RemoveLink(fileName())) {
            setErrorString(QStringLiteral("Can't remove the link %1").arg(fileName()));
            return false;
        }
        return QSaveFile::open(mode) && setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
};
} // namespace

std::unique_ptr<QSaveFile> SaveFile::Make(const QString& localPath)
{
    if (factory())
        return factory()(localPath);
    if (!Paths::NameBelow(Settings().gstrDatabaseHome, localPath).isEmpty())
        return std::make_unique<OwnerOnlyFile>(localPath);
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
