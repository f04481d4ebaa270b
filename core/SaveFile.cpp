#include "core/SaveFile.h"

#include "core/Globals.h"
#include "core/Local.h"
#include "core/OwnFiles.h"
#include "core/Paths.h"
#include "core/ProgramState.h"
#include "core/VanError.h"

#include <QDir>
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

// A file of a local path. In the link's place: in a folder others can
// write, a link there may be theirs, so the file is written where the link
// was and never at its target. A private file (the cache's files, which
// hold the users and the projects' data, and exports) is readable and
// writable by its owner alone from the moment it is opened. Through the
// user's own link (ThroughLink), the new file takes the place of the one
// there with its mode, and its group where the user may give it (else no
// group is let in, so that no other group gains what the file holds). A
// failure on a read-only filesystem says so, naming the file.
class LocalSaveFile : public QSaveFile {
public:
    enum class Kind { InLinksPlace, ThroughLink };
    LocalSaveFile(const QString& name, Kind kind, bool ownerOnly)
        : QSaveFile(name), m_inLinksPlace(kind == Kind::InLinksPlace), m_throughLink(kind == Kind::ThroughLink),
          m_ownerOnly(ownerOnly && !m_throughLink)
    {
    }
    bool open(OpenMode mode) override
    {
        if (m_inLinksPlace && !Paths::RemoveLink(fileName())) {
            setErrorString(QStringLiteral("Can't remove the link %1").arg(fileName()));
            return false;
        }
        if (!QSaveFile::open(mode)) {
            if (const QString readOnly = SaveFile::ReadOnlyReason(fileName()); !readOnly.isEmpty())
                setErrorString(readOnly);
            return false;
        }
        // A link made there meanwhile would have been followed: nothing is written.
        if (m_inLinksPlace && isLink(fileName())) {
            cancelWriting();
            (void)commit();
            setErrorString(QStringLiteral("Can't remove the link %1").arg(fileName()));
            return false;
        }
        if (m_throughLink)
            keepModeOfTarget();
        return !m_ownerOnly || setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

private:
    void keepModeOfTarget()
    {
        struct stat target {};
        struct stat made {};
        const int handle = this->handle();
        if (::stat(QFile::encodeName(fileName()).constData(), &target) != 0 || ::fstat(handle, &made) != 0)
            return;
        mode_t mode = target.st_mode & 07777;
        if (made.st_gid != target.st_gid && ::fchown(handle, uid_t(-1), target.st_gid) != 0)
            mode &= ~(S_IRWXG | S_ISGID);
        (void)::fchmod(handle, mode);
    }

    bool m_inLinksPlace;
    bool m_throughLink;
    bool m_ownerOnly;
};
} // namespace

std::unique_ptr<QSaveFile> SaveFile::Make(const QString& localPath, bool privateFile)
{
    if (factory())
        return factory()(localPath);
    using Kind = LocalSaveFile::Kind;
    if (!Paths::NameBelow(Settings().gstrDatabaseHome, localPath).isEmpty())
        return std::make_unique<LocalSaveFile>(localPath, Kind::InLinksPlace, true);
    // A link of the user's own, in a folder no other user can change, that
    // leads by a way no other user can change to a file of the user's (the
    // settings file, a query or an export kept elsewhere) is written
    // through: the file there takes the new content and keeps its mode,
    // private or not, as the user set it.
    if (const QString target = Paths::WriteThroughTarget(localPath); !target.isEmpty())
        return std::make_unique<LocalSaveFile>(target, Kind::ThroughLink, privateFile);
    return std::make_unique<LocalSaveFile>(localPath, Kind::InLinksPlace, privateFile);
}

QString SaveFile::ReadOnlyReason(const QString& path)
{
    const QFileInfo file(Paths::ToNative(path));
    // The nearest folder that is there tells the filesystem; a missing
    // folder on the way is the one that cannot be made.
    QString missing;
    QString folder = file.absolutePath();
    while (!QFileInfo(folder).isDir()) {
        missing = folder;
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            return {};
        folder = parent;
    }
    if (!Paths::OnReadOnlyFilesystem(folder))
        return {};
    if (!missing.isEmpty())
        return Local::ResolveLocString(10204, {QStringLiteral("$Folder"), QDir::toNativeSeparators(file.absolutePath())});
    return Local::ResolveLocString(10203, {QStringLiteral("$File"), QDir::toNativeSeparators(file.absoluteFilePath())});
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
    const QString readOnly = ReadOnlyReason(local);
    if (!QFileInfo(info.absolutePath()).isDir()) {
        if (!readOnly.isEmpty())
            Raise(VbErr::PermissionDenied, readOnly);
        Raise(VbErr::PathNotFound);
    }
    if (info.isDir())
        Raise(VbErr::PathFileAccessError);
    auto file = Make(local, ownerOnly);
    if (!file->open(QIODevice::WriteOnly)) {
        if (!readOnly.isEmpty())
            Raise(VbErr::PermissionDenied, readOnly);
        const bool denied = file->error() == QFileDevice::PermissionsError || (info.exists() && !info.isWritable()) ||
                            !QFileInfo(info.absolutePath()).isWritable();
        Raise(denied ? VbErr::PermissionDenied : VbErr::PathFileAccessError);
    }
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
