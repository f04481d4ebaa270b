#include "server/DataFolder.h"

#include "server/WindowsNames.h"

#include "core/PathChain.h"
#include "core/Paths.h"
#include "core/SaveFile.h"
#include "core/VanError.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void raiseIo(qint32 number, const QString& what, const QString& name)
{
    Raise(number, QStringLiteral("%1: %2").arg(what, name));
}

} // namespace

DataFolder::DataFolder(QString root)
    : m_root(QDir(root).absolutePath()), m_lastStamp(QDateTime::currentSecsSinceEpoch())
{
}

QString DataFolder::resolve(const QString& name) const
{
    QString path;
    try {
        if (!WindowsNames::HoldsControl(name))
            path = Paths::Resolve(m_root, WindowsNames::FileName(name));
    } catch (VanError&) {
    }
    if (path.isEmpty())
        Raise(VbErr::BadFileNameOrNumber, QStringLiteral("The name \"%1\" is not a file of the data folder.").arg(name));
    if (keptToItself(path))
        Raise(VbErr::PermissionDenied, QStringLiteral("The server keeps %1 to itself.").arg(name));
    return path;
}

void DataFolder::keepToItself(dev_t device, ino_t inode)
{
    m_ownFiles.append({device, inode});
}

bool DataFolder::keptToItself(const QString& path) const
{
    if (m_ownFiles.isEmpty())
        return false;
    // What the name leads to, whatever it is called or linked as.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return m_ownFiles.contains(std::pair{info.st_dev, info.st_ino});
}

QString DataFolder::resolveWritable(const QString& name) const
{
    const QString path = resolve(name);
    const QFileInfo file(path);
    if (isServerDatabase(path)
        || (file.fileName().startsWith(QLatin1String(LockStoreName), Qt::CaseInsensitive) && file.absolutePath() == m_root))
        Raise(VbErr::PermissionDenied, QStringLiteral("The server keeps %1 to itself.").arg(name));
    return path;
}

QString DataFolder::projectFolder(const QString& subdir) const
{
    if (subdir.contains(u'\\') || subdir.contains(u'/'))
        Raise(VbErr::BadFileNameOrNumber, QStringLiteral("\"%1\" is not a project subdirectory.").arg(subdir));
    const QString path = resolve(subdir);
    if (!QFileInfo(path).isDir())
        raiseIo(VbErr::PathNotFound, QStringLiteral("No project folder"), subdir);
    return path;
}

QString DataFolder::lockStorePath() const
{
    return m_root + u'/' + QLatin1String(LockStoreName);
}

bool DataFolder::isServerDatabase(const QString& path) const
{
    const QString file = QFileInfo(path).fileName().toLower();
    if (!file.endsWith(QLatin1String(".mdb")) && !file.contains(QLatin1String(".mdb-")))
        return false;
    // A report store is always "SUBDIR\SUBDIR.mdb": nothing below a
    // project's Attachments folder is one.
    const QStringList parts = QDir(m_root).relativeFilePath(path).split(u'/');
    return parts.size() < 3 || parts.at(1).compare(QLatin1String("Attachments"), Qt::CaseInsensitive) != 0;
}

QString DataFolder::existingFile(const QString& name) const
{
    const QString path = resolve(name);
    const QFileInfo info(path);
    if (!info.exists()) {
        if (!info.dir().exists())
            raiseIo(VbErr::PathNotFound, VbErr::Description(VbErr::PathNotFound), name);
        raiseIo(VbErr::FileNotFound, VbErr::Description(VbErr::FileNotFound), name);
    }
    if (!info.isFile())
        raiseIo(VbErr::PathFileAccessError, QStringLiteral("Not a file"), name);
    return path;
}

qint64 DataFolder::fileSize(const QString& name) const
{
    return QFileInfo(existingFile(name)).size();
}

QDateTime DataFolder::fileDate(const QString& name) const
{
    return QFileInfo(existingFile(name)).lastModified().toUTC();
}

DataFolder::Chunk::Chunk() = default;
DataFolder::Chunk::Chunk(Chunk&&) noexcept = default;
DataFolder::Chunk& DataFolder::Chunk::operator=(Chunk&&) noexcept = default;
DataFolder::Chunk::~Chunk() = default;

DataFolder::Chunk DataFolder::openChunk(const QString& name, qint64 start, qint64 length) const
{
    if (start < 1 || length < 0 || length > MaxChunk)
        Raise(VbErr::InvalidProcedureCall,
              QStringLiteral("A chunk starts at byte 1 or later and holds at most %1 bytes.").arg(MaxChunk));
    Chunk chunk;
    chunk.m_name = name;
    chunk.m_file = std::make_unique<QFile>(existingFile(name));
    if (!chunk.m_file->open(QIODevice::ReadOnly))
        raiseIo(VbErr::PermissionDenied, chunk.m_file->errorString(), name);
    chunk.m_offset = start - 1;
    chunk.m_length = std::clamp<qint64>(chunk.m_file->size() - chunk.m_offset, 0, length);
    return chunk;
}

QByteArray DataFolder::Chunk::read()
{
    if (!m_file || m_length == 0)
        return {};
    if (!m_file->seek(m_offset))
        raiseIo(VbErr::DeviceIOError, m_file->errorString(), m_name);
    return m_file->read(m_length);
}

void DataFolder::putFile(const QString& name, QByteArrayView content)
{
    const QString path = resolveWritable(name);
    makeFolders(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    // The new content is flushed and on disk before it takes the old one's
    // place; on a full disk the old file stays.
    QString reason;
    // The new file takes the mode of one it replaces: the server's own is
    // its user's alone, whoever put the old one there.
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        raiseIo(VbErr::PathFileAccessError, f.errorString(), name);
    errno = 0;
    if (f.write(content.data(), content.size()) != content.size())
        raiseIo(VbErr::PathFileAccessError, SaveFile::FailureReason(f), name);
    if (!SaveFile::TryCommit(f, &reason))
        raiseIo(VbErr::PathFileAccessError, reason, name);
    // The content, its date and the name are on disk before the answer.
    stamp(path);
    syncFile(path);
    syncFolder(QFileInfo(path).absolutePath());
}

void DataFolder::appendToFile(const QString& name, QByteArrayView content)
{
    const QString path = resolveWritable(name);
    existingFile(name);
    // Unbuffered: no bytes of a failed write are left to go out at the close.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        raiseIo(VbErr::PathFileAccessError, f.errorString(), name);
    const qint64 former = f.size();
    // A failed append leaves none of its bytes: the file is cut back to its
    // former length.
    auto cutBack = [&](qint32 number, const QString& reason) {
        f.unsetError();
        if (::ftruncate(f.handle(), former) == 0)
            ::fsync(f.handle());
        raiseIo(number, reason, name);
    };
    errno = 0;
    if (f.write(content.data(), content.size()) != content.size() || !f.flush())
        cutBack(VbErr::PathFileAccessError, SaveFile::FailureReason(f));
    stamp(path);
    if (::fsync(f.handle()) != 0)
        cutBack(VbErr::DeviceIOError, QString::fromLocal8Bit(std::strerror(errno)));
    f.close();
}

void DataFolder::replaceFile(const QString& source, const QString& destination)
{
    const QString from = resolveWritable(source);
    existingFile(source);
    const QString to = resolveWritable(destination);
    if (QFileInfo(from).absoluteFilePath() == QFileInfo(to).absoluteFilePath())
        Raise(VbErr::InvalidProcedureCall, QStringLiteral("A file can't replace itself: %1").arg(source));
    const QFileInfo target(to);
    if (!target.dir().exists())
        raiseIo(VbErr::PathNotFound, VbErr::Description(VbErr::PathNotFound), destination);
    if (target.isDir())
        raiseIo(VbErr::PathFileAccessError, QStringLiteral("Not a file"), destination);
    // The new content is on disk before the name points at it, and rename(2)
    // swaps it in at once: readers see the old file or the new one, never a mix.
    syncFile(from);
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        raiseIo(VbErr::PathFileAccessError, QString::fromLocal8Bit(std::strerror(errno)), destination);
    stamp(to);
    syncFile(to);
    syncFolder(target.absolutePath());
}

void DataFolder::deleteFile(const QString& name)
{
    const QString path = resolveWritable(name);
    existingFile(name);
    if (!QFile::remove(path))
        raiseIo(VbErr::PermissionDenied, VbErr::Description(VbErr::PermissionDenied), name);
    syncFolder(QFileInfo(path).absolutePath());
}

void DataFolder::makeFolders(const QString& dir, QStringList* made)
{
    // The folders to make, from the outermost: each new name goes to disk in
    // its parent.
    QStringList missing;
    for (QFileInfo at(dir); !at.exists(); at = QFileInfo(at.absolutePath()))
        missing.prepend(at.absoluteFilePath());
    for (const QString& folder : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) != 0)
            Raise(VbErr::PathFileAccessError,
                  QStringLiteral("Can't create the folder %1.").arg(QDir(m_root).relativeFilePath(dir)));
        if (made)
            made->append(folder);
        syncFolder(QFileInfo(folder).absolutePath());
    }
}

void DataFolder::removeFolders(const QStringList& made)
{
    for (auto it = made.crbegin(); it != made.crend(); ++it)
        QDir().rmdir(*it);
}

int DataFolder::keepToItsUser(const QString& root)
{
    const uid_t me = ::geteuid();
    const auto refuse = [&root](const QString& entry, const QString& why) {
        Raise(VbErr::PermissionDenied,
              QStringLiteral("the data folder %1 can't be made this account's alone: %2 %3")
                  .arg(root, entry == root ? QStringLiteral("the folder") : entry, why));
    };
    // Whoever may rename an entry of a folder above it, or change a link on
    // its way, could put a folder of his own in its place while it is
    // served: the client's rule for its own folders.
    const auto othersMayChange = [&root] {
        Raise(VbErr::PermissionDenied,
              QStringLiteral("the data folder %1 can be changed by other accounts: a folder above it or a link on its "
                             "way belongs to another account, or another account may write to it")
                  .arg(root));
    };
    // The folder itself may be named through a link, one only its user or
    // root could have made.
    struct stat named {};
    if (::lstat(QFile::encodeName(root).constData(), &named) != 0)
        refuse(root, QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISLNK(named.st_mode) && named.st_uid != me && named.st_uid != 0)
        refuse(root, QStringLiteral("is a link of another account's"));
    // The way to it first, so that a folder refused is left as it was: only
    // the folder's own mode (made this account's alone below) may fail.
    const PathChain way = PathChain::Walk(QFile::encodeName(root), PathChain::End::Folder);
    // Whoever writes its filesystem beneath the files writes every entry there, modes or not.
    if (way.beneath) {
        using Kind = MountWriters::Writer::Kind;
        const QString name = QFile::decodeName(way.beneath.name);
        Raise(VbErr::PermissionDenied,
              QStringLiteral("the data folder %1 is on a filesystem another account can write beneath its files: %2")
                  .arg(root, way.beneath.kind == Kind::Image    ? QStringLiteral("its image file %1").arg(name)
                             : way.beneath.kind == Kind::Device ? QStringLiteral("its device %1").arg(name)
                                                                : QStringLiteral("a FUSE filesystem mounted at %1 "
                                                                                 "by another account")
                                                                      .arg(name)));
    }
    if (way.fault == PathChain::Fault::Folder || way.fault == PathChain::Fault::Link
        || (way.fault == PathChain::Fault::Final && FolderRule::OthersMayWriteWhatIsMade(way.resolved, way.last)))
        othersMayChange();
    // Changed through what was opened, never through a link put in an
    // entry's place; links in it are let be. Another account's entry stays
    // that account's to change, whatever its mode: the folder is refused.
    const auto keep = [&](const QString& path, bool top, bool change) {
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_RDONLY | (top ? O_DIRECTORY : O_NOFOLLOW) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            if (!top && errno == ELOOP)
                return false;
            refuse(path, QString::fromLocal8Bit(std::strerror(errno)));
        }
        struct stat info {};
        bool changed = false;
        QString failure;
        if (::fstat(fd, &info) != 0) {
            failure = QString::fromLocal8Bit(std::strerror(errno));
        } else if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) {
            const mode_t wanted = S_ISDIR(info.st_mode) ? S_IRWXU : S_IRUSR | S_IWUSR;
            if (info.st_uid != me)
                failure = QStringLiteral("belongs to another account");
            else if (change && (info.st_mode & 07777) != wanted) {
                changed = ::fchmod(fd, wanted) == 0;
                if (!changed)
                    failure = QString::fromLocal8Bit(std::strerror(errno));
            }
        }
        ::close(fd);
        if (!failure.isEmpty())
            refuse(path, failure);
        return changed;
    };
    // Every entry is looked at before any is changed: a refusal changes nothing.
    int changed = 0;
    for (const bool change : {false, true}) {
        changed = keep(root, true, change) ? 1 : 0;
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            if (keep(it.next(), false, change))
                ++changed;
    }
    if (!Paths::IsOwnFolder(root))
        othersMayChange();
    return changed;
}

void DataFolder::stamp(const QString& path)
{
    const qint64 old = QFileInfo(path).lastModified().toSecsSinceEpoch();
    const qint64 next = std::max({QDateTime::currentSecsSinceEpoch(), m_lastStamp + 1, old + 1});
    m_lastStamp = next;
    struct timespec times[2];
    times[0].tv_sec = next;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

namespace {

// A file or folder's data and name on disk; a failure raises 57.
void syncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | flags);
    const int failed = fd < 0 || ::fsync(fd) != 0 ? errno : 0;
    if (fd >= 0)
        ::close(fd);
    if (failed != 0)
        Raise(VbErr::DeviceIOError,
              QStringLiteral("Can't write %1 to disk: %2").arg(path, QString::fromLocal8Bit(std::strerror(failed))));
}

} // namespace

void DataFolder::syncFile(const QString& path)
{
    syncPath(path, 0);
}

void DataFolder::syncFolder(const QString& path)
{
    syncPath(path, O_DIRECTORY);
}
