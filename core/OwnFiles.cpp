#include "core/OwnFiles.h"

#include "core/Local.h"
#include "core/PathChain.h"
#include "core/Paths.h"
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

// The path as the user named it, made absolute: what a refusal names.
QString namedPath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(Paths::ToNative(path)).absoluteFilePath());
}

// A path that leads nowhere, or to something else than was asked, is no
// question of who may change it: it is told as what it is.
bool pathFault(const PathChain& chain)
{
    return chain.fault == PathChain::Fault::Missing || chain.fault == PathChain::Fault::NotWanted;
}

QString refusalText(const QString& named, const PathChain& chain, bool folder)
{
    const auto say = [](qint32 number, const char* placeholder, const QString& path) {
        return Local::ResolveLocString(number, {QString::fromLatin1(placeholder), QDir::toNativeSeparators(path)});
    };
    // A file named where the path needs a folder: as the last name, or on the way.
    if (chain.fault == PathChain::Fault::NotWanted)
        return folder ? say(10813, "$Folder", named) : say(10814, "$File", named);
    if (chain.fault == PathChain::Fault::Missing) {
        if (chain.error == ENOTDIR)
            return say(10813, "$Folder", QFile::decodeName(chain.at));
        return Local::ResolveLocString(10815, {QStringLiteral("$Path"), QDir::toNativeSeparators(named),
                                               QStringLiteral("$Reason"), qt_error_string(chain.error)});
    }
    // Whoever writes the filesystem beneath its files is named with what lies on it.
    if (chain.beneath)
        return Paths::WrittenBeneathText(QFile::decodeName(chain.at), folder || chain.fault != PathChain::Fault::Final,
                                         chain.beneath);
    // The link the user gave that leads where others could change something.
    if (!chain.namedLink.isEmpty())
        return say(10202, "$Link", QFile::decodeName(chain.namedLink));
    if (chain.fault == PathChain::Fault::Link)
        return say(10202, "$Link", QFile::decodeName(chain.at));
    if (chain.fault == PathChain::Fault::Final)
        return folder ? say(10200, "$Folder", named) : say(10201, "$File", named);
    return say(10200, "$Folder", folder ? named : QFileInfo(named).path());
}

[[noreturn]] void refuse(const QString& named, const PathChain& chain, bool folder, const char* source)
{
    Raise(VbErr::PermissionDenied, refusalText(named, chain, folder), QString::fromLatin1(source));
}

// What the program made for the user and others may change, named by its
// own name: the user's, to be made the user's alone (unless nobody can write
// there). Any write bit counts, as the program makes its own 0700 and 0600.
bool toBeNarrowed(const PathChain& chain)
{
    if ((chain.fault != PathChain::Fault::None && chain.fault != PathChain::Fault::Final) || chain.beneath)
        return false;
    const struct stat& info = chain.last;
    return !chain.throughLink && info.st_uid == ::geteuid()
           && ((info.st_mode & (S_IWGRP | S_IWOTH)) || FolderRule::OthersMayWrite(chain.resolved, info)
               || FolderRule::OthersMayWriteWhatIsMade(chain.resolved, info))
           && !FolderRule::ReadOnlyFilesystem(chain.resolved);
}

bool sameThing(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

QString trustedFile(const QString& path, const char* source)
{
    if (path.isEmpty())
        return {};
    const QString named = namedPath(path);
    const PathChain chain = PathChain::Walk(QFile::encodeName(named), PathChain::End::File);
    if (pathFault(chain))
        return {};
    if (!chain.Held())
        refuse(named, chain, false, source);
    return QFile::decodeName(chain.resolved);
}

} // namespace

QString Paths::Untrusted(const QString& path, bool folder, qint32* errorNumber)
{
    const QString named = namedPath(path);
    const PathChain chain = PathChain::Walk(QFile::encodeName(named),
                                            folder ? PathChain::End::Folder : PathChain::End::File);
    if (chain.Held())
        return {};
    if (errorNumber)
        *errorNumber = pathFault(chain) ? VbErr::PathNotFound : VbErr::PermissionDenied;
    return refusalText(named, chain, folder);
}

void Paths::KeepUsersFolder(const QString& dir)
{
    if (dir.isEmpty())
        return;
    const QString named = namedPath(dir);
    const PathChain chain = PathChain::Walk(QFile::encodeName(named), PathChain::End::Folder);
    if (pathFault(chain))
        return;
    const bool narrowed = toBeNarrowed(chain);
    if (!chain.Held() && !(chain.fault == PathChain::Fault::Final && narrowed))
        refuse(named, chain, true, "Paths:KeepUsersFolder ");
    if (!narrowed)
        return;
    // Changed through what was opened: the very folder looked at.
    const int handle = ::open(chain.resolved.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat folder {};
    const bool kept = handle >= 0 && ::fstat(handle, &folder) == 0 && sameThing(folder, chain.last)
                      && ::fchmod(handle, S_IRWXU) == 0;
    if (handle >= 0)
        ::close(handle);
    if (!kept)
        refuse(named, chain, true, "Paths:KeepUsersFolder ");
    ::acl_delete_def_file(chain.resolved.constData());
}

bool Paths::OpenUsersFile(QFile& file, const QString& path, qint32& errorNumber, bool madeForUser)
{
    const auto fail = [&errorNumber](qint32 number) {
        errorNumber = number;
        return false;
    };
    if (ToNative(path).isEmpty())
        return fail(VbErr::BadFileNameOrNumber);
    const QString named = namedPath(path);
    const PathChain chain = PathChain::Walk(QFile::encodeName(named), PathChain::End::File);
    switch (chain.fault) {
    case PathChain::Fault::Missing:
        if (chain.error == EACCES)
            return fail(VbErr::PermissionDenied);
        if (chain.error == ENOENT || chain.error == ENOTDIR)
            return fail(QFileInfo(QFileInfo(named).path()).isDir() ? VbErr::FileNotFound : VbErr::PathNotFound);
        return fail(VbErr::PathFileAccessError);
    case PathChain::Fault::NotWanted:
        return fail(VbErr::PathFileAccessError);
    default:
        break;
    }
    const bool narrowed = madeForUser && toBeNarrowed(chain);
    if (!chain.Held() && !(chain.fault == PathChain::Fault::Final && narrowed))
        refuse(named, chain, false, "Paths:OpenUsersFile ");
    // No link is left on the way: a named pipe put in the file's place would
    // wait for a writer, so nothing waits, and what was opened is what was looked at.
    const int handle = ::open(chain.resolved.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0) {
        const int error = errno;
        if (error == ELOOP)
            refuse(named, chain, false, "Paths:OpenUsersFile ");
        if (error == ENOENT)
            return fail(VbErr::FileNotFound);
        return fail(error == EACCES || error == EPERM ? VbErr::PermissionDenied : VbErr::PathFileAccessError);
    }
    struct stat info {};
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode) || !sameThing(info, chain.last)) {
        ::close(handle);
        return fail(VbErr::PathFileAccessError);
    }
    if (narrowed && ::fchmod(handle, S_IRUSR | S_IWUSR) != 0) {
        ::close(handle);
        refuse(named, chain, false, "Paths:OpenUsersFile ");
    }
    ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        return fail(VbErr::PathFileAccessError);
    }
    return true;
}

QString Paths::KeepOwnProgram(const QString& program)
{
    return trustedFile(program, "Paths:KeepOwnProgram ");
}

QString Paths::TrustedFile(const QString& path)
{
    return trustedFile(path, "Paths:TrustedFile ");
}

QString Paths::WriteThroughTarget(const QString& path)
{
    const QByteArray named = QFile::encodeName(namedPath(path));
    struct stat entry {};
    if (path.isEmpty() || ::lstat(named.constData(), &entry) != 0 || !S_ISLNK(entry.st_mode))
        return {};
    const PathChain chain = PathChain::Walk(named, PathChain::End::File);
    if (!chain.Held() || chain.last.st_uid != ::geteuid())
        return {};
    return QFile::decodeName(chain.resolved);
}
