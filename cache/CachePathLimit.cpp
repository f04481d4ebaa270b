/*
 * Refuses a cache folder whose project database would need a path longer than SQLite's file layer
 * accepts. Check first has the subdirectory name vetted, then builds the longest path with
 * LongestPath, measures it with EngineLength and compares the result with Limit. All lengths are
 * bytes of the encoded name, not QString characters. No state is kept between calls.
 */
#include "cache/CachePathLimit.h"

#include "cache/clsProjectDB.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/VanError.h"
#include "model/SharedSubs.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr char kJournal[] = "-journal";

// QFile::encodeName gives the bytes the file system sees, so in UTF-8 an "é" counts as two
// although the QString holds one character.
qsizetype bytesOf(const QString& path)
{
    return QFile::encodeName(path).size();
}

} // namespace

qsizetype CachePathLimit::Limit()
{
    return ProjectDbConnection::FileLayer().mxPathname;
}

qsizetype CachePathLimit::EngineLength(const QString& path)
{
    sqlite3_vfs& vfs = ProjectDbConnection::FileLayer();
    const QByteArray name = QFile::encodeName(path);
    // Room for the current folder in front and for the targets of links.
    std::vector<char> full(size_t(name.size()) + 4 * 4096, '\0');
    const int result = vfs.xFullPathname(&vfs, name.constData(), int(full.size()), full.data());
    // SQLITE_OK_SYMLINK is a success too: the full path was made, and a link was followed on the
    // way.
    if (result != SQLITE_OK && result != SQLITE_OK_SYMLINK)
        return -1;
    return qsizetype(std::strlen(full.data()));
}

QString CachePathLimit::LongestPath(const QString& home, const QString& subdir)
{
    const QString folder = Paths::Join(home, subdir);
    // The plain .mdb path needs no comparison, since this one is the same path with a suffix
    // added.
    const QString building = Paths::Join(folder, subdir + QStringLiteral(".mdb") + QLatin1String(clsProjectDB::CreatingSuffix));
    const QString compacted = Paths::Join(folder, QLatin1String(clsProjectDB::CompactFileName));
    return (bytesOf(building) >= bytesOf(compacted) ? building : compacted) + QLatin1String(kJournal);
}

void CachePathLimit::Check(const QString& home, const QString& subdir, const QString& settingsFile)
{
    static const QString tag = QStringLiteral("CachePathLimit:Check ");
    // A name that cannot name one folder below the cache ("..", a separator)
    // is refused for what it is, whatever path it would make.
    if (!SharedSubs::ProjectSubdirIsUsable(subdir)) {
        QString reason = Local::ResolveLocString(3162, {QStringLiteral("$ProjectSubDir"), subdir});
        // Only a name holding a refused character gets the list of them; one refused for another
        // reason, such as "..", gets the first text alone.
        if (SharedSubs::HasRefusedProjectNameCharacter(subdir))
            reason += QStringLiteral("\r\n\r\n")
                      + Local::ResolveLocString(3146, {QStringLiteral("$Chars"),
                                                       QString::fromLatin1(SharedSubs::RefusedProjectNameCharacters)});
        Raise(VbErr::PathFileAccessError, reason, tag);
    }
    const QString longest = LongestPath(home, subdir);
    const qsizetype limit = Limit();
    qsizetype length = EngineLength(longest);
    // A path of exactly the limit still passes.
    if (length >= 0 && length <= limit)
        return;
    if (length < 0) {
        length = bytesOf(longest);
        // The engine could make no path of it for another reason than its
        // length (a folder on the way that cannot be looked into).
        if (length <= limit)
            Raise(VbErr::PathFileAccessError,
                  VbErr::Description(VbErr::PathFileAccessError) + QStringLiteral("\r\n") + QDir::toNativeSeparators(longest),
                  tag);
    }
    qsizetype folder = EngineLength(home);
    if (folder < 0)
        folder = bytesOf(home);
    // What the folder may take is the limit less the part added below it. With a limit of 512, a
    // path of 530 and a folder of 480, that part is 50 and the folder may have 462. The floor of 0
    // covers a part that alone exceeds the limit.
    const qsizetype most = std::max<qsizetype>(0, limit - (length - folder));
    Raise(VbErr::PathFileAccessError,
          Local::ResolveLocString(10632, {QStringLiteral("$Folder"), QDir::toNativeSeparators(home),
                                          QStringLiteral("$Project"), subdir, QStringLiteral("$Length"),
                                          QString::number(length), QStringLiteral("$Limit"), QString::number(limit),
                                          QStringLiteral("$Most"), QString::number(most), QStringLiteral("$File"),
                                          QDir::toNativeSeparators(settingsFile)}),
          tag);
}
