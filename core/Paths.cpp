/*
 * Turns names written with either slash into local paths, and decides which files and folders may
 * be made, narrowed, opened or deleted. A relative name passes through components, which refuses
 * it whole or splits it; Resolve then matches the parts one by one against what is on disk, and
 * NameBelow leads back from a local path to such a name. The folder functions keep what they make
 * to the owner and leave the harder questions of who else may write to FolderRule and PathChain.
 * No state is kept between calls, so each answer holds only for the moment of the call.
 */
#include "core/Paths.h"

#include "core/Local.h"
#include "core/PathChain.h"
#include "core/VanError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <acl/libacl.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One refused part refuses the whole name. Empty and "." parts are dropped, so "a\.\b//c" gives a,
// b, c, while "." alone leaves nothing and ok stays false.
QStringList components(const QString& name, bool* ok)
{
    *ok = false;
    if (name.isEmpty() || name.startsWith(u'\\') || name.startsWith(u'/'))
        return {};
    QStringList parts;
    QString cur;
    for (QChar c : name) {
        // With no colon allowed anywhere, a drive such as "C:" cannot come in as a part.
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
        // Kept as written: "a." stays "a.", since the shortened copy serves only the test above.
        out.append(p);
    }
    *ok = !out.isEmpty();
    return out;
}

// Made the user's alone: the mode, and no default list that would give
// what is made in it to others.
void keepToOwner(const QByteArray& path)
{
    ::chmod(path.constData(), S_IRWXU);
    ::acl_delete_def_file(path.constData());
}

} // namespace

bool Paths::IsSafeName(const QString& name)
{
    bool ok = false;
    components(name, &ok);
    return ok;
}

// Separators are ruled out first, because IsSafeName accepts names with folders in them, such as
// "a\b".
bool Paths::IsPlainFileName(const QString& name)
{
    return !name.contains(u'\\') && !name.contains(u'/') && IsSafeName(name);
}

// Finds the local spelling of a name whose case may differ: with "maps/town.map" on disk below
// /srv, "Maps\Town.map" gives "/srv/maps/town.map". A name that matches nothing still gives a
// path, so it can be used for a file yet to be made.
QString Paths::Resolve(const QString& root, const QString& name)
{
    bool ok = false;
    const QStringList parts = components(name, &ok);
    if (!ok)
        Raise(VbErr::BadFileNameOrNumber,
              QStringLiteral("The file name \"%1\" is not allowed here.").arg(name), QStringLiteral("Paths:Resolve "));

    QString path = QDir::cleanPath(root);
    // Once a part has no match, nothing below it can exist either, so the remaining parts are
    // taken as written without reading folders.
    bool existing = true;
    for (const QString& part : parts) {
        QString chosen = part;
        if (existing) {
            const QString exact = path + u'/' + part;
            if (!QFileInfo::exists(exact)) {
                existing = false;
                // Reached only when the exact spelling is absent, so where "Map" and "map" both
                // exist the one asked for wins.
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

// Joins text only: unlike Resolve, it neither checks the name nor looks up its case.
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

// Paths are made absolute and cleaned as text, without following links. For root "/srv/maps",
// "/srv/maps/a/b.map" gives "a\b.map"; the root itself and anything outside it give an empty
// string.
QString Paths::NameBelow(const QString& root, const QString& localPath)
{
    if (root.isEmpty() || localPath.isEmpty())
        return {};
    // The slash at the end keeps "/srv/mapsold" from counting as below "/srv/maps".
    const QString top = QDir::cleanPath(QFileInfo(ToNative(root)).absoluteFilePath()) + u'/';
    const QString path = QDir::cleanPath(QFileInfo(ToNative(localPath)).absoluteFilePath());
    if (!path.startsWith(top) || path.size() == top.size())
        return {};
    return path.mid(top.size()).replace(u'/', u'\\');
}

// The parent must exist. Where something already has the name, mkdir fails and its mode is left
// alone.
bool Paths::MakeOwnFolder(const QString& dir)
{
    const QByteArray local = QFile::encodeName(ToNative(dir));
    // Made owner-only: a default list of the parent's then grants nothing
    // meanwhile, and none is kept for what is made in it.
    if (local.isEmpty() || ::mkdir(local.constData(), S_IRWXU) != 0)
        return false;
    // The umask can take bits from mkdir's mode; this sets the owner's rights exactly.
    keepToOwner(local);
    return true;
}

bool Paths::MakePrivateFolder(const QString& dir)
{
    if (dir.isEmpty())
        return false;
    QString local = QDir::cleanPath(QFileInfo(ToNative(dir)).absoluteFilePath());
    QStringList missing;
    // Climbs to the nearest existing folder, putting each missing one in front so that parents are
    // made before children: with only /home/u there, /home/u/a/b gives /home/u/a, then
    // /home/u/a/b.
    while (!QFileInfo::exists(local)) {
        missing.prepend(local);
        const QString parent = QFileInfo(local).path();
        if (parent == local)
            break;
        local = parent;
    }
    for (const QString& folder : std::as_const(missing))
        MakeOwnFolder(folder);
    // Single failures above are not looked at; a folder another process made meanwhile counts as
    // well.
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
    // entry is the name itself, perhaps a link, and folder is what it leads to; the two may have
    // different owners.
    struct stat entry {};
    struct stat folder {};
    if (::lstat(path.constData(), &entry) != 0 || ::stat(path.constData(), &folder) != 0)
        return;
    // Comes before any narrowing, since no mode or access list keeps out someone who writes
    // beneath the files.
    if (const MountWriters::Writer writer = FolderRule::WrittenBeneath(folder))
        Raise(VbErr::PermissionDenied, WrittenBeneathText(local, true, writer), QStringLiteral("Paths:KeepOwnFolder "));
    // A link another user made could be pointed elsewhere at any time.
    const uid_t me = ::geteuid();
    // Stricter than FolderRule::TrustedOwner: root's folder is refused too.
    if (entry.st_uid != me || folder.st_uid != me)
        Raise(VbErr::PermissionDenied,
              Local::ResolveLocString(10041, {QStringLiteral("$Folder"), QDir::toNativeSeparators(local)}),
              QStringLiteral("Paths:KeepOwnFolder "));
    // The bits are tested on their own because OthersMayWrite passes a group that is the user's
    // alone. So 0775 becomes 0700, while 0755 stays unless a list lets others write.
    if (S_ISDIR(folder.st_mode)
        && ((folder.st_mode & (S_IWGRP | S_IWOTH)) || FolderRule::OthersMayWrite(path, folder)
            || FolderRule::OthersMayWriteWhatIsMade(path, folder)))
        keepToOwner(path);
}

// The sentence on who writes is built first, then set into the outer one as $Writer.
QString Paths::WrittenBeneathText(const QString& path, bool folder, const MountWriters::Writer& writer)
{
    using Kind = MountWriters::Writer::Kind;
    const qint32 how = writer.kind == Kind::Image ? 10942 : writer.kind == Kind::Device ? 10943 : 10944;
    const QString who = Local::ResolveLocString(how, {QStringLiteral("$Path"), QFile::decodeName(writer.name)});
    return Local::ResolveLocString(folder ? 10940 : 10941, {folder ? QStringLiteral("$Folder") : QStringLiteral("$File"),
                                                            QDir::toNativeSeparators(path), QStringLiteral("$Writer"),
                                                            who});
}

// True also when there is no link to remove; anything else under the name stays. unlink takes the
// link, not its target.
bool Paths::RemoveLink(const QString& path)
{
    const QByteArray local = QFile::encodeName(ToNative(path));
    struct stat entry {};
    if (local.isEmpty() || ::lstat(local.constData(), &entry) != 0 || !S_ISLNK(entry.st_mode))
        return true;
    return ::unlink(local.constData()) == 0;
}

// Looks at the last name only, without following it: a link is never an own file, nor is root's
// file.
bool Paths::IsOwnFile(const QString& path)
{
    struct stat entry {};
    return ::lstat(QFile::encodeName(ToNative(path)).constData(), &entry) == 0 && S_ISREG(entry.st_mode)
           && entry.st_uid == ::geteuid();
}

// Unlike IsOwnFile, this judges the whole path, follows links and accepts root as owner.
bool Paths::IsOwnFolder(const QString& dir)
{
    return !dir.isEmpty() && PathChain::Walk(QFile::encodeName(ToNative(dir)), PathChain::End::Folder).Held();
}

bool Paths::OnReadOnlyFilesystem(const QString& path)
{
    return !path.isEmpty() && FolderRule::ReadOnlyFilesystem(QFile::encodeName(ToNative(path)));
}

// On failure errorNumber says why; on success it is left unchanged. Reading follows a link at the
// last name, writing refuses it.
bool Paths::OpenRegularFile(QFile& file, const QString& path, QIODevice::OpenMode mode, qint32& errorNumber)
{
    const QByteArray local = QFile::encodeName(ToNative(path));
    const bool writing = mode & QIODevice::WriteOnly;
    const bool followLink = !writing;
    const auto fail = [&errorNumber](qint32 number) {
        errorNumber = number;
        return false;
    };
    if (local.isEmpty())
        return fail(VbErr::BadFileNameOrNumber);
    // What is there already is told without opening it.
    struct stat info {};
    // If the lookup fails, open goes ahead: it may create the file, or gives the error to report.
    if ((followLink ? ::stat(local.constData(), &info) : ::lstat(local.constData(), &info)) == 0
        && !S_ISREG(info.st_mode))
        return fail(VbErr::PathFileAccessError);
    // O_NONBLOCK keeps open from waiting on a pipe put there after the check; it is cleared again
    // once the handle proves to be a regular file.
    int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    if (writing)
        flags |= O_WRONLY | O_CREAT | ((mode & QIODevice::Append) ? O_APPEND : 0);
    else
        flags |= O_RDONLY;
    const int handle = ::open(local.constData(), flags, S_IRUSR | S_IWUSR);
    if (handle < 0) {
        const int error = errno;
        // When writing, O_CREAT would have made a missing file, so it is the folder that is
        // missing. When reading, the parent folder is looked at to tell the two apart.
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
    // Once this succeeds the QFile owns the handle and closes it.
    if (!file.open(handle, mode, QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        return fail(VbErr::PathFileAccessError);
    }
    return true;
}

// Device and inode together: two names for one file, by hard link or symbolic link, give the same
// identity.
std::optional<Paths::FileIdentity> Paths::IdentityOf(const QString& path)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(ToNative(path)).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{quint64(info.st_dev), quint64(info.st_ino)};
}

// Tells of the file actually opened, even if its name has since been given to another.
std::optional<Paths::FileIdentity> Paths::IdentityOf(int handle)
{
    struct stat info {};
    if (handle < 0 || ::fstat(handle, &info) != 0)
        return std::nullopt;
    return FileIdentity{quint64(info.st_dev), quint64(info.st_ino)};
}
