#include "startup/OwedWorkRuns.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/Paths.h"
#include "core/ProgramState.h"
#include "core/VanError.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString kPrefix = QStringLiteral("OwedWork.");
const QString kSuffix = QStringLiteral(".running");
constexpr qsizetype TagDigits = 16;
// Tags tried before the mark is given up: a clash of random tags, or a
// sweep of another run taking a new mark away, is rare.
constexpr int MarkTries = 5;

struct Runs {
    QString Home;          // the cache folder of the mark
    QString Tag;           // this run's; empty until made
    QString Path;          // its mark
    int Handle = -1;       // holds the lock
    bool Failed = false;   // not to be tried again in this folder
    QSet<QString> Ended;   // tags seen ended in this folder: a tag is never used again
};

Runs& runs()
{
    static Runs r;
    return r;
}

QByteArray local(const QString& path)
{
    return QFile::encodeName(Paths::ToNative(path));
}

QString markPath(const QString& home, const QString& tag)
{
    return Paths::Join(home, kPrefix + tag + kSuffix);
}

void release()
{
    Runs& r = runs();
    if (r.Handle >= 0) {
        // A normal end takes the mark away; a killed run's stays, unlocked.
        ::unlink(local(r.Path).constData());
        ::close(r.Handle);
    }
    r = {};
}

// Past the program's end (End): no mark is made any more.
bool ended = false;

const bool registered = ProgramState::AddReset([] {
    release();
    ended = false;
});

// Whether the mark at the path is held by a running run; nothing is held
// afterwards. A missing mark is an ended run's.
bool held(const QString& path, bool& missing)
{
    missing = false;
    const int handle = ::open(local(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (handle < 0) {
        missing = errno == ENOENT;
        return !missing;
    }
    const bool free = ::flock(handle, LOCK_SH | LOCK_NB) == 0;
    ::close(handle);
    return !free;
}

// The marks of runs that ended are taken away, each while locked here, so
// that a run making its mark at the moment sees it gone and makes another.
void sweep(const QString& home, const QString& own)
{
    const QStringList marks = QDir(home).entryList({kPrefix + u'*' + kSuffix}, QDir::Files | QDir::Hidden);
    for (const QString& name : marks) {
        const QString tag = name.mid(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
        if (!OwedWorkRuns::IsTag(tag) || tag == own)
            continue;
        const QString path = Paths::Join(home, name);
        const int handle = ::open(local(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (handle < 0)
            continue;
        if (::flock(handle, LOCK_EX | LOCK_NB) == 0) {
            runs().Ended.insert(tag);
            ::unlink(local(path).constData());
        }
        ::close(handle);
    }
}

QString newTag()
{
    const quint64 n = QRandomGenerator::system()->generate64();
    return QStringLiteral("%1").arg(n, int(TagDigits), 16, QLatin1Char('0'));
}

} // namespace

bool OwedWorkRuns::IsTag(const QString& tag)
{
    return tag.size() == TagDigits
        && std::all_of(tag.begin(), tag.end(), [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

QString OwedWorkRuns::OwnTag()
{
    Runs& r = runs();
    const QString home = Settings().gstrDatabaseHome;
    if (home.isEmpty() || ended)
        return {};
    if (r.Home == home && (r.Handle >= 0 || r.Failed))
        return r.Tag;
    // Another cache folder: a mark there.
    if (r.Home != home)
        release();
    r.Home = home;
    int error = 0;
    for (int attempt = 0; attempt < MarkTries; ++attempt) {
        const QString tag = newTag();
        const QString path = markPath(home, tag);
        const int handle = ::open(local(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                                  S_IRUSR | S_IWUSR);
        if (handle < 0) {
            error = errno;
            if (error == EEXIST)
                continue;
            break;
        }
        // Taken away by a sweep before the lock was held: another tag.
        if (::flock(handle, LOCK_EX | LOCK_NB) != 0 || Paths::IdentityOf(path) != Paths::IdentityOf(handle)) {
            error = errno;
            ::close(handle);
            continue;
        }
        r.Tag = tag;
        r.Path = path;
        r.Handle = handle;
        sweep(home, tag);
        return tag;
    }
    r.Failed = true;
    ErrorLog::LogError(VbErr::PathFileAccessError, QStringLiteral("OwedWorkRuns:OwnTag "),
                       QStringLiteral("No mark of this run could be made in %1 (%2): the work it records is taken "
                                      "for an ended run's by another start on the same cache folder.")
                           .arg(home, QString::fromLocal8Bit(::strerror(error))));
    return {};
}

bool OwedWorkRuns::Running(const QString& tag)
{
    Runs& r = runs();
    if (!IsTag(tag))
        return false;
    const QString home = Settings().gstrDatabaseHome;
    if (r.Home == home && tag == r.Tag && r.Handle >= 0)
        return true;
    if (home.isEmpty())
        return false;
    if (r.Home != home) {
        release();
        r.Home = home;
    }
    if (r.Ended.contains(tag))
        return false;
    bool missing = false;
    if (held(markPath(home, tag), missing))
        return true;
    r.Ended.insert(tag);
    return false;
}

void OwedWorkRuns::End()
{
    release();
    ended = true;
}
