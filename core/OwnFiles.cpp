#include "core/OwnFiles.h"

#include "core/Local.h"
#include "core/PathChain.h"
#include "core/Paths.h"
#include "core/VanError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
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

QString say(qint32 number, const char* placeholder, const QString& path)
{
    return Local::ResolveLocString(number, {QString::fromLatin1(placeholder), QDir::toNativeSeparators(path)});
}

// Where the fault lies: the link the user gave that leads where others could
// change something, else the folder or link the walk stopped at, else (the
// thing itself) none.
struct Blame {
    enum class Kind { Itself, Folder, Link } kind = Kind::Itself;
    QString path;
};

Blame blameOf(const PathChain& chain)
{
    if (!chain.namedLink.isEmpty())
        return {Blame::Kind::Link, QFile::decodeName(chain.namedLink)};
    if (chain.fault == PathChain::Fault::Link)
        return {Blame::Kind::Link, QFile::decodeName(chain.at)};
    if (chain.fault == PathChain::Fault::Folder)
        return {Blame::Kind::Folder, QFile::decodeName(chain.at)};
    return {};
}

QString refusalText(const QString& named, const PathChain& chain, bool folder)
{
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
    const Blame blame = blameOf(chain);
    switch (blame.kind) {
    case Blame::Kind::Link:
        return say(10202, "$Link", blame.path);
    case Blame::Kind::Folder:
        return say(10200, "$Folder", blame.path);
    case Blame::Kind::Itself:
        break;
    }
    return folder ? say(10200, "$Folder", named) : say(10201, "$File", named);
}

// What is read as the user's own (the settings, a query, a view, or the
// folder they are read from) is named with what others could change on its
// way, and the user told to look at it before making it the user's alone:
// nothing is changed, since a change of mode cannot undo what was written.
QString readRefusalText(const QString& named, const PathChain& chain, bool folder)
{
    if (pathFault(chain) || chain.beneath)
        return refusalText(named, chain, folder);
    const QString what = QDir::toNativeSeparators(named);
    const Blame blame = blameOf(chain);
    const QString at = QDir::toNativeSeparators(blame.path);
    const QString thing = folder ? QStringLiteral("$Folder") : QStringLiteral("$File");
    switch (blame.kind) {
    case Blame::Kind::Link:
        return Local::ResolveLocString(folder ? 10925 : 10922, {thing, what, QStringLiteral("$Link"), at});
    case Blame::Kind::Folder:
        return Local::ResolveLocString(folder ? 10924 : 10921, {thing, what, QStringLiteral("$Above"), at});
    case Blame::Kind::Itself:
        break;
    }
    return Local::ResolveLocString(folder ? 10923 : 10920, {thing, what});
}

[[noreturn]] void refuse(const QString& named, const PathChain& chain, bool folder, const char* source)
{
    Raise(VbErr::PermissionDenied, refusalText(named, chain, folder), QString::fromLatin1(source));
}

[[noreturn]] void refuseToRead(const QString& named, const PathChain& chain, bool folder, const char* source)
{
    Raise(VbErr::PermissionDenied, readRefusalText(named, chain, folder), QString::fromLatin1(source));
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
    if (!chain.Held())
        refuseToRead(named, chain, true, "Paths:KeepUsersFolder ");
}

bool Paths::OpenUsersFile(QFile& file, const QString& path, qint32& errorNumber)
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
    if (!chain.Held())
        refuseToRead(named, chain, false, "Paths:OpenUsersFile ");
    // No link is left on the way: a named pipe put in the file's place would
    // wait for a writer, so nothing waits, and what was opened is what was looked at.
    const int handle = ::open(chain.resolved.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0) {
        const int error = errno;
        if (error == ELOOP)
            refuseToRead(named, chain, false, "Paths:OpenUsersFile ");
        if (error == ENOENT)
            return fail(VbErr::FileNotFound);
        return fail(error == EACCES || error == EPERM ? VbErr::PermissionDenied : VbErr::PathFileAccessError);
    }
    struct stat info {};
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode) || !sameThing(info, chain.last)) {
        ::close(handle);
        return fail(VbErr::PathFileAccessError);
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
