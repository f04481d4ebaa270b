#include "core/Paths.h"

#include "core/Local.h"
#include "core/OwnFiles.h"
#include "core/VanError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <acl/libacl.h>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList components(const QString& name, bool* ok)
{
    *ok = false;
    if (name.isEmpty() || name.startsWith(u'\\') || name.startsWith(u'/'))
        return {};
    QStringList parts;
    QString cur;
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c == u':' || c.unicode() == 0x7F)
            return {};
        if (c == u'\\' || c == u'/') {
            parts.append(cur);
            cur.clear();
        } else {
            cur.append(c);
        }
    }
    parts.append(cur);
    QStringList out;
    for (const QString& p : parts) {
        if (p.isEmpty() || p == u".")
            continue;
        // Windows drops trailing dots and blanks, so "..." or ".. " is a parent reference there.
        QString bare = p;
        while (!bare.isEmpty() && (bare.endsWith(u'.') || bare.endsWith(u' ')))
            bare.chop(1);
        if (bare.isEmpty())
            return {};
        out.append(p);
    }
    *ok = !out.isEmpty();
    return out;
}

// The user's own group with no other member: the user's primary group, with
// no member listed but the user in any entry of the group list that has its
// number (a second group made on the same number shares its rights), and no
// other account whose primary group it is. Only the administrator can change
// who is in it, as with the user's own folders. A group or account list that
// cannot be read whole counts as others.
bool groupIsTheUsersAlone(gid_t group, uid_t me)
{
    const passwd* self = ::getpwuid(me);
    if (!self || self->pw_gid != group)
        return false;
    const QByteArray name(self->pw_name);
    // A list read only in part could hide a member.
    const auto readWhole = [] { return errno == 0 || errno == ENOENT; };
    bool listed = false;
    bool alone = true;
    ::setgrent();
    for (;;) {
        errno = 0;
        const struct group* entry = ::getgrent();
        if (!entry) {
            alone = alone && readWhole();
            break;
        }
        if (entry->gr_gid != group)
            continue;
        listed = true;
        for (char* const* member = entry->gr_mem; member && *member; ++member)
            if (name != *member)
                alone = false;
        if (!alone)
            break;
    }
    ::endgrent();
    if (!listed || !alone)
        return false;
    ::setpwent();
    for (;;) {
        errno = 0;
        const passwd* account = ::getpwent();
        if (!account) {
            alone = readWhole();
            break;
        }
        if (account->pw_gid == group && account->pw_uid != me) {
            alone = false;
            break;
        }
    }
    ::endpwent();
    return alone;
}

// Whether an access list (or a folder's default list, which new entries
// take) lets anyone but the owner, root and the user write: a user other
// than these, or a group that is not the user's alone, with write left to it
// by the list's mask. A list that cannot be read counts as others. None when
// the filesystem keeps no lists (ramfs, NFSv4, some FUSE filesystems): the
// mode bits are then the whole answer.
std::optional<bool> listLetsOthersWrite(const QByteArray& path, acl_type_t type, gid_t owningGroup, uid_t me)
{
    acl_t list = ::acl_get_file(path.constData(), type);
    if (!list) {
        if (errno == ENOTSUP || errno == ENOSYS)
            return std::nullopt;
        return true;
    }
    const auto writes = [](acl_entry_t entry) {
        acl_permset_t permissions = nullptr;
        return ::acl_get_permset(entry, &permissions) != 0 || ::acl_get_perm(permissions, ACL_WRITE) != 0;
    };
    // The mask bounds every entry but the owner's and all users'.
    bool maskWrites = true;
    acl_entry_t entry = nullptr;
    for (int got = ::acl_get_entry(list, ACL_FIRST_ENTRY, &entry); got == 1;
         got = ::acl_get_entry(list, ACL_NEXT_ENTRY, &entry)) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        if (::acl_get_tag_type(entry, &tag) == 0 && tag == ACL_MASK)
            maskWrites = writes(entry);
    }
    bool others = false;
    int got = ::acl_get_entry(list, ACL_FIRST_ENTRY, &entry);
    for (; got == 1 && !others; got = ::acl_get_entry(list, ACL_NEXT_ENTRY, &entry)) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        if (::acl_get_tag_type(entry, &tag) != 0) {
            others = true;
            break;
        }
        if (tag == ACL_OTHER) {
            others = writes(entry);
        } else if (tag == ACL_GROUP_OBJ || tag == ACL_USER || tag == ACL_GROUP) {
            if (!maskWrites || !writes(entry))
                continue;
            if (tag == ACL_GROUP_OBJ) {
                others = !groupIsTheUsersAlone(owningGroup, me);
                continue;
            }
            void* qualifier = ::acl_get_qualifier(entry);
            if (!qualifier) {
                others = true;
                break;
            }
            if (tag == ACL_USER) {
                const uid_t user = *static_cast<uid_t*>(qualifier);
                others = user != me && user != 0;
            } else {
                others = !groupIsTheUsersAlone(*static_cast<gid_t*>(qualifier), me);
            }
            ::acl_free(qualifier);
        }
    }
    ::acl_free(list);
    return others || got < 0;
}

// Whether a user other than the owner (and root) may change the folder's
// entries, or the file: all users may, or a group that is not the user's
// alone, or a user or group its access list names.
bool othersMayWrite(const QByteArray& path, const struct stat& folder)
{
    if (folder.st_mode & S_IWOTH)
        return true;
    const uid_t me = ::geteuid();
    if (const std::optional<bool> listed = listLetsOthersWrite(path, ACL_TYPE_ACCESS, folder.st_gid, me))
        return *listed;
    // Without lists the group's bit is the only other way in.
    return (folder.st_mode & S_IWGRP) && !groupIsTheUsersAlone(folder.st_gid, me);
}

// Whether the folder's default list gives others write to what is made in it.
bool othersMayWriteWhatIsMade(const QByteArray& path, const struct stat& folder)
{
    return S_ISDIR(folder.st_mode)
           && listLetsOthersWrite(path, ACL_TYPE_DEFAULT, folder.st_gid, ::geteuid()).value_or(false);
}

// Made the user's alone: the mode, and no default list that would give
// what is made in it to others.
void keepToOwner(const QByteArray& path)
{
    ::chmod(path.constData(), S_IRWXU);
    ::acl_delete_def_file(path.constData());
}

// What was opened, kept to the user: the user's that others may change is
// made the user's alone (a folder 0700 without a default list, a file
// 0600); false for another user's (root's aside) and for root's that others
// may change.
bool narrowToUser(int handle, const QByteArray& path, const struct stat& info)
{
    const uid_t me = ::geteuid();
    if (info.st_uid != me && info.st_uid != 0)
        return false;
    const bool folder = S_ISDIR(info.st_mode);
    if (!((info.st_mode & (S_IWGRP | S_IWOTH)) || othersMayWrite(path, info) || othersMayWriteWhatIsMade(path, info)))
        return true;
    if (info.st_uid != me || ::fchmod(handle, folder ? S_IRWXU : S_IRUSR | S_IWUSR) != 0)
        return false;
    if (folder)
        ::acl_delete_def_file(path.constData());
    return true;
}

// The refusal of what another user could change, naming it.
[[noreturn]] void refuseShared(const QString& path, const char* source)
{
    Raise(VbErr::PermissionDenied,
          Local::ResolveLocString(10200, {QStringLiteral("$Folder"), QDir::toNativeSeparators(path)}),
          QString::fromLatin1(source));
}

// OpenRegularFile, and for the user's own files never through a link, a
// link refused.
bool openRegular(QFile& file, const QString& path, QIODevice::OpenMode mode, qint32& errorNumber, bool usersOwn);

} // namespace

bool Paths::IsSafeName(const QString& name)
{
    bool ok = false;
    components(name, &ok);
    return ok;
}

bool Paths::IsPlainFileName(const QString& name)
{
    return !name.contains(u'\\') && !name.contains(u'/') && IsSafeName(name);
}

QString Paths::Resolve(const QString& root, const QString& name)
{
    bool ok = false;
    const QStringList parts = components(name, &ok);
    if (!ok)
        Raise(VbErr::BadFileNameOrNumber,
              QStringLiteral("The file name \"%1\" is not allowed here.").arg(name), QStringLiteral("Paths:Resolve "));

    QString path = QDir::cleanPath(root);
    bool existing = true;
    for (const QString& part : parts) {
        QString chosen = part;
        if (existing) {
            const QString exact = path + u'/' + part;
            if (!QFileInfo::exists(exact)) {
                existing = false;
                const QStringList entries =
                    QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
                for (const QString& e : entries) {
                    if (e.compare(part, Qt::CaseInsensitive) == 0) {
                        chosen = e;
                        existing = true;
                        break;
                    }
                }
            }
        }
        path += u'/' + chosen;
    }
    return path;
}

QString Paths::Join(const QString& dir, const QString& name)
{
    if (dir.isEmpty())
        return name;
    if (dir.endsWith(u'/'))
        return dir + name;
    return dir + u'/' + name;
}

QString Paths::ToNative(const QString& path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    return p;
}

QString Paths::ProjectFileName(const QString& subdir, const QString& extension)
{
    return subdir + u'\\' + subdir + extension;
}

QString Paths::NameBelow(const QString& root, const QString& localPath)
{
    if (root.isEmpty() || localPath.isEmpty())
        return {};
    const QString top = QDir::cleanPath(QFileInfo(ToNative(root)).absoluteFilePath()) + u'/';
    const QString path = QDir::cleanPath(QFileInfo(ToNative(localPath)).absoluteFilePath());
    if (!path.startsWith(top) || path.size() == top.size())
        return {};
    return path.mid(top.size()).replace(u'/', u'\\');
}

bool Paths::MakeOwnFolder(const QString& dir)
{
    const QByteArray local = QFile::encodeName(ToNative(dir));
    // Made owner-only: a default list of the parent's then grants nothing
    // meanwhile, and none is kept for what is made in it.
    if (local.isEmpty() || ::mkdir(local.constData(), S_IRWXU) != 0)
        return false;
    keepToOwner(local);
    return true;
}

bool Paths::MakePrivateFolder(const QString& dir)
{
    if (dir.isEmpty())
        return false;
    QString local = QDir::cleanPath(QFileInfo(ToNative(dir)).absoluteFilePath());
    QStringList missing;
    while (!QFileInfo::exists(local)) {
        missing.prepend(local);
        const QString parent = QFileInfo(local).path();
        if (parent == local)
            break;
        local = parent;
    }
    for (const QString& folder : std::as_const(missing))
        MakeOwnFolder(folder);
    return QFileInfo(ToNative(dir)).isDir();
}

void Paths::KeepOwnFolder(const QString& root, const QString& dir)
{
    if (root.isEmpty() || dir.isEmpty())
        return;
    const QString local = QDir::cleanPath(QFileInfo(ToNative(dir)).absoluteFilePath());
    // The root too: the users' rights are read from it and sent back to the server.
    if (local != QDir::cleanPath(QFileInfo(ToNative(root)).absoluteFilePath()) && NameBelow(root, dir).isEmpty())
        return;
    const QByteArray path = QFile::encodeName(local);
    struct stat entry {};
    struct stat folder {};
    if (::lstat(path.constData(), &entry) != 0 || ::stat(path.constData(), &folder) != 0)
        return;
    // A link another user made could be pointed elsewhere at any time.
    const uid_t me = ::geteuid();
    if (entry.st_uid != me || folder.st_uid != me)
        Raise(VbErr::PermissionDenied,
              Local::ResolveLocString(10041, {QStringLiteral("$Folder"), QDir::toNativeSeparators(local)}),
              QStringLiteral("Paths:KeepOwnFolder "));
    if (S_ISDIR(folder.st_mode)
        && ((folder.st_mode & (S_IWGRP | S_IWOTH)) || othersMayWrite(path, folder) || othersMayWriteWhatIsMade(path, folder)))
        keepToOwner(path);
}

bool Paths::RemoveLink(const QString& path)
{
    const QByteArray local = QFile::encodeName(ToNative(path));
    struct stat entry {};
    if (local.isEmpty() || ::lstat(local.constData(), &entry) != 0 || !S_ISLNK(entry.st_mode))
        return true;
    return ::unlink(local.constData()) == 0;
}

bool Paths::IsOwnFile(const QString& path)
{
    struct stat entry {};
    return ::lstat(QFile::encodeName(ToNative(path)).constData(), &entry) == 0 && S_ISREG(entry.st_mode)
           && entry.st_uid == ::geteuid();
}

bool Paths::IsOwnFolder(const QString& dir)
{
    if (dir.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(QDir::cleanPath(QFileInfo(ToNative(dir)).absoluteFilePath()));
    struct stat entry {};
    struct stat folder {};
    if (::lstat(path.constData(), &entry) != 0 || ::stat(path.constData(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return false;
    const uid_t me = ::geteuid();
    const auto trusted = [me](uid_t owner) { return owner == me || owner == 0; };
    // A link another user made could be pointed elsewhere at any time.
    // What the user writes in it would be theirs to change too.
    if (!(trusted(entry.st_uid) && trusted(folder.st_uid) && !othersMayWrite(path, folder)
          && !othersMayWriteWhatIsMade(path, folder)))
        return false;
    // Whoever may rename an entry of a folder above could put a folder of
    // his own in its place: every folder above, along the path as named and
    // as it resolves, is the user's or root's, and one others may write to
    // keeps its entries to their owners (the sticky bit, as /tmp has).
    const auto heldAbove = [&trusted](const QByteArray& below) {
        QByteArray entryPath = below;
        while (entryPath.size() > 1) {
            const qsizetype slash = entryPath.lastIndexOf('/');
            const QByteArray parent = slash > 0 ? entryPath.left(slash) : QByteArray("/");
            struct stat item {};
            struct stat above {};
            if (::lstat(entryPath.constData(), &item) != 0 || ::stat(parent.constData(), &above) != 0)
                return false;
            if (!trusted(above.st_uid))
                return false;
            if (othersMayWrite(parent, above) && !((above.st_mode & S_ISVTX) && trusted(item.st_uid)))
                return false;
            entryPath = parent;
        }
        return true;
    };
    const QByteArray resolved = QFile::encodeName(QFileInfo(QString::fromLocal8Bit(path)).canonicalFilePath());
    return heldAbove(path) && !resolved.isEmpty() && heldAbove(resolved);
}

void Paths::KeepUsersFolder(const QString& dir)
{
    if (dir.isEmpty())
        return;
    const QString local = QDir::cleanPath(QFileInfo(ToNative(dir)).absoluteFilePath());
    const QByteArray path = QFile::encodeName(local);
    struct stat entry {};
    if (::lstat(path.constData(), &entry) != 0 || !(S_ISDIR(entry.st_mode) || S_ISLNK(entry.st_mode)))
        return;
    // A link could be pointed elsewhere, by whoever made it, at any time.
    if (S_ISLNK(entry.st_mode))
        refuseShared(local, "Paths:KeepUsersFolder ");
    const int handle = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) {
        if (errno == ENOENT)
            return;
        refuseShared(local, "Paths:KeepUsersFolder ");
    }
    struct stat folder {};
    const bool kept = ::fstat(handle, &folder) == 0 && narrowToUser(handle, path, folder);
    ::close(handle);
    if (!kept)
        refuseShared(local, "Paths:KeepUsersFolder ");
}

void Paths::KeepOwnProgram(const QString& program)
{
    if (program.isEmpty())
        return;
    const QString local = QDir::cleanPath(QFileInfo(ToNative(program)).absoluteFilePath());
    const QString folder = QFileInfo(local).absolutePath();
    if (!IsOwnFolder(folder))
        refuseShared(folder, "Paths:KeepOwnProgram ");
    const QString resolved = QFileInfo(local).canonicalFilePath();
    if (resolved.isEmpty())
        return;
    if (const QString resolvedFolder = QFileInfo(resolved).absolutePath(); !IsOwnFolder(resolvedFolder))
        refuseShared(resolvedFolder, "Paths:KeepOwnProgram ");
    const QByteArray path = QFile::encodeName(resolved);
    struct stat entry {};
    struct stat file {};
    const uid_t me = ::geteuid();
    const auto trusted = [me](uid_t owner) { return owner == me || owner == 0; };
    // The link in its place too: only the user or root could have put it
    // in a folder of the user's own, but a link of another's is refused alike.
    if (::lstat(QFile::encodeName(local).constData(), &entry) != 0 || ::stat(path.constData(), &file) != 0
        || !trusted(entry.st_uid) || !trusted(file.st_uid) || othersMayWrite(path, file))
        refuseShared(local, "Paths:KeepOwnProgram ");
}

bool Paths::OpenUsersFile(QFile& file, const QString& path, qint32& errorNumber)
{
    if (!openRegular(file, path, QIODevice::ReadOnly, errorNumber, true))
        return false;
    struct stat info {};
    const QByteArray local = QFile::encodeName(ToNative(path));
    if (::fstat(file.handle(), &info) != 0 || !narrowToUser(file.handle(), local, info)) {
        file.close();
        refuseShared(QFileInfo(ToNative(path)).absoluteFilePath(), "Paths:OpenUsersFile ");
    }
    return true;
}

bool Paths::OpenRegularFile(QFile& file, const QString& path, QIODevice::OpenMode mode, qint32& errorNumber)
{
    return openRegular(file, path, mode, errorNumber, false);
}

namespace {

bool openRegular(QFile& file, const QString& path, QIODevice::OpenMode mode, qint32& errorNumber, bool usersOwn)
{
    using Paths::ToNative;
    const QByteArray local = QFile::encodeName(ToNative(path));
    const bool writing = mode & QIODevice::WriteOnly;
    const bool followLink = !writing && !usersOwn;
    const auto fail = [&errorNumber](qint32 number) {
        errorNumber = number;
        return false;
    };
    if (local.isEmpty())
        return fail(VbErr::BadFileNameOrNumber);
    // What is there already is told without opening it.
    struct stat info {};
    if ((followLink ? ::stat(local.constData(), &info) : ::lstat(local.constData(), &info)) == 0
        && !S_ISREG(info.st_mode)) {
        if (usersOwn && S_ISLNK(info.st_mode))
            refuseShared(QFileInfo(ToNative(path)).absoluteFilePath(), "Paths:OpenUsersFile ");
        return fail(VbErr::PathFileAccessError);
    }
    int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    if (writing)
        flags |= O_WRONLY | O_CREAT | ((mode & QIODevice::Append) ? O_APPEND : 0);
    else
        flags |= O_RDONLY;
    const int handle = ::open(local.constData(), flags, S_IRUSR | S_IWUSR);
    if (handle < 0) {
        const int error = errno;
        // A link put in the file's place since it was looked at.
        if (usersOwn && error == ELOOP)
            refuseShared(QFileInfo(ToNative(path)).absoluteFilePath(), "Paths:OpenUsersFile ");
        if (error == ENOENT || error == ENOTDIR)
            return fail(!writing && QFileInfo(QFileInfo(QString::fromLocal8Bit(local)).absolutePath()).isDir()
                            ? VbErr::FileNotFound
                            : VbErr::PathNotFound);
        return fail(error == EACCES || error == EPERM ? VbErr::PermissionDenied : VbErr::PathFileAccessError);
    }
    // Another thing may have been put under the name since it was looked at.
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(handle);
        return fail(VbErr::PathFileAccessError);
    }
    ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(handle, mode, QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        return fail(VbErr::PathFileAccessError);
    }
    return true;
}

} // namespace

std::optional<Paths::FileIdentity> Paths::IdentityOf(const QString& path)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(ToNative(path)).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{quint64(info.st_dev), quint64(info.st_ino)};
}

std::optional<Paths::FileIdentity> Paths::IdentityOf(int handle)
{
    struct stat info {};
    if (handle < 0 || ::fstat(handle, &info) != 0)
        return std::nullopt;
    return FileIdentity{quint64(info.st_dev), quint64(info.st_ino)};
}
