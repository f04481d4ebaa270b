#include "startup/OwedWork.h"

#include "cache/DbErr.h"
#include "cache/DbTransaction.h"
#include "cache/JetCatalog.h"
#include "cache/JetSql.h"
#include "cache/SqliteStatement.h"
#include "cache/clsProjectDB.h"
#include "core/Codec.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/ProgramState.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/ProgramErrorNumbers.h"
#include "startup/OwedWorkDetail.h"
#include "startup/OwedWorkRuns.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using OwedWork::Entry;

namespace {

const QString kConnection = QStringLiteral("vt-owedwork");
const QString kConnectionIn = QStringLiteral("vt-owedwork-in");
const QString kConnectionMaking = QStringLiteral("vt-owedwork-making");
const QString kConnectionAside = QStringLiteral("vt-owedwork-aside");
// A record of an earlier version while a run carries it over.
const QString kCarrying = QStringLiteral(".carrying");
// The files the engine keeps beside a store.
const char* const Companions[] = {"-wal", "-shm", "-journal"};
// A change waits for another run's change to the store while that run goes
// on with it: each of its commits changes the store's files. One that
// changes nothing for this long (a run stopped in the middle of a change,
// or waiting) is not waited for: the caller is told the store is held.
constexpr qint64 StallMilliseconds = 1000;
// However busy the other runs are, no wait on the store lasts longer.
constexpr qint64 MostWaitMilliseconds = 30000;
// Stores set aside under one reason before the names give out.
constexpr int AsideNames = 100;
// Of each entry left out, what the log shows.
constexpr qsizetype LoggedLineChars = 300;
constexpr qsizetype LoggedLines = 20;

const char* const Schema[] = {
    "CREATE TABLE IF NOT EXISTS Entries (Id INTEGER PRIMARY KEY AUTOINCREMENT, Kind TEXT NOT NULL,"
    " Name TEXT NOT NULL, Work TEXT NOT NULL DEFAULT '', Size INTEGER NOT NULL DEFAULT 0,"
    " Digest TEXT NOT NULL DEFAULT '', Held TEXT NOT NULL DEFAULT '', Copy TEXT NOT NULL DEFAULT '',"
    " Unanswered INTEGER NOT NULL DEFAULT 0, Owner TEXT NOT NULL DEFAULT '', SaveCount INTEGER NOT NULL DEFAULT -1,"
    " SaveMode INTEGER NOT NULL DEFAULT 0, SaveLast TEXT NOT NULL DEFAULT '', SaveReport TEXT NOT NULL DEFAULT '',"
    " SaveUser TEXT NOT NULL DEFAULT '')",
    // The records of an earlier version carried over, by the name each was
    // carried under, until that file is gone: a run that finds one still
    // there does not carry it again.
    "CREATE TABLE IF NOT EXISTS Carried (File TEXT PRIMARY KEY)",
};

const QString kColumns = QStringLiteral("Kind, Name, Work, Size, Digest, Held, Copy, Unanswered, Owner, SaveCount, "
                                        "SaveMode, SaveLast, SaveReport, SaveUser");

// The wait on another run's change to the store at Path.
struct Wait {
    QString Path;
    // The store's files as they stood when a wait last gave up: found so
    // again, the run that holds it has not gone on, and is not waited for.
    QByteArray GaveUpAt;
    QByteArray Seen;
    QElapsedTimer SinceChange;
    QElapsedTimer Since;
};

struct Opened {
    QString Path;     // the store open on kConnection; empty when none
    dev_t Device = 0; // the file opened there
    ino_t Inode = 0;
    QString LookedIn; // the cache folder looked in for carry-overs cut short
    Wait Waiting;
    // Stores set aside or opened again to the user, the user not told yet:
    // each text with its title.
    QList<std::pair<QString, QString>> Notices;
};

Opened& opened()
{
    static Opened o;
    return o;
}

void close()
{
    Opened& o = opened();
    if (!o.Path.isEmpty()) {
        QSqlDatabase::database(kConnection, false).close();
        QSqlDatabase::removeDatabase(kConnection);
    }
    o.Path.clear();
    o.Device = 0;
    o.Inode = 0;
}

const bool registered = ProgramState::AddReset([] {
    close();
    opened() = {};
});

using OwedWork::detail::SameName;

QByteArray local(const QString& path)
{
    return QFile::encodeName(path);
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// What stands at the path, links not followed: nothing, a plain file, or
// something else (a link, a pipe), which is never opened as a store or read
// as a record.
enum class Standing { Nothing, File, Other };

Standing standing(const QString& path)
{
    struct stat info {};
    if (::lstat(local(path).constData(), &info) != 0)
        return Standing::Nothing;
    return S_ISREG(info.st_mode) ? Standing::File : Standing::Other;
}

// The store's files as they stand: what a change by another run alters.
QByteArray filesState(const QString& path)
{
    QByteArray state;
    for (const char* suffix : {"", "-wal"}) {
        struct stat info {};
        if (::stat((local(path) + suffix).constData(), &info) == 0)
            state += QByteArray::number(qint64(info.st_size)) + ':' + QByteArray::number(qint64(info.st_mtim.tv_sec))
                + '.' + QByteArray::number(qint64(info.st_mtim.tv_nsec)) + ';';
        else
            state += "-;";
    }
    return state;
}

// The engine's busy handler: waits while the run that holds the store goes
// on changing it, and gives up once it has changed nothing for a while. A
// thread of its own would gain nothing: the wait is short, and events that
// ran meanwhile could start another change of the store.
int whileChanging(void* context, int count)
{
    Wait& wait = *static_cast<Wait*>(context);
    const QByteArray now = filesState(wait.Path);
    if (count == 0) {
        if (!wait.GaveUpAt.isEmpty() && now == wait.GaveUpAt)
            return 0;
        wait.GaveUpAt.clear();
        wait.Seen = now;
        wait.SinceChange.start();
        wait.Since.start();
    } else if (now != wait.Seen) {
        wait.Seen = now;
        wait.SinceChange.start();
    }
    if (wait.SinceChange.elapsed() >= StallMilliseconds || wait.Since.elapsed() >= MostWaitMilliseconds) {
        wait.GaveUpAt = now;
        return 0;
    }
    sqlite3_sleep(count < 10 ? count + 1 : 10);
    return 1;
}

// Where space is what the engine lacked.
bool noRoom(int resultCode, int systemError)
{
    return (resultCode & 0xFF) == SQLITE_FULL || systemError == ENOSPC || systemError == EDQUOT
        || systemError == EFBIG;
}

// The error callers get for a store the engine could not use: held by
// another run, out of room, or another cause, with the engine's own words.
[[noreturn]] void raiseUnusable(const QString& path, const DbErr::EngineError& e, int systemError)
{
    const int code = e.ResultCode & 0xFF;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        throw VanError(ProgramErrorNumbers::OwedWorkHeld,
                       Local::ResolveLocString(10820, {QStringLiteral("$File"), shown(path)}));
    QString why = e.Description;
    if (systemError != 0)
        why += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(systemError)));
    throw VanError(noRoom(e.ResultCode, systemError) ? VbErr::DiskFull : e.Number,
                   QStringLiteral("The file %1 cannot be used: %2.").arg(shown(path), why));
}

// The engine's last system error on a connection.
int systemErrorOf(const QSqlDatabase& db)
{
    sqlite3* handle = SqliteStatement::Handle(db);
    return handle ? sqlite3_system_errno(handle) : 0;
}

// An entry as the program stores it: what the record holds, and the work
// and kept copy of an upload in the shapes the program gives them, so that
// no entry put in by hand sends, moves or removes a file of its choosing.
bool stored(const Entry& e)
{
    if (!OwedWork::detail::Recordable(e))
        return false;
    if (e.What == Entry::Kind::Unlock)
        return e.Work.isEmpty() && e.Copy.isEmpty();
    if (!OwedWork::IsWork(e.Work))
        return false;
    if (e.What == Entry::Kind::Upload || e.Copy == e.Name)
        return e.Copy == e.Name;
    return e.Copy == OwedWork::AwaitingCopyName(e.Name) || e.Copy == OwedWork::AwaitingCopyName(e.Name, e.Work);
}

// The rows of the store, in the order recorded: those the program stores,
// and the others.
struct Rows {
    QList<Entry> Entries;
    QList<Entry> Foreign;
};

// Reads entries from rows by their columns' names: a store of another
// layout gives what it has, each field it lacks as a new entry has it.
class RowReader {
public:
    explicit RowReader(const QSqlQuery& q)
    {
        const QSqlRecord record = q.record();
        for (qsizetype i = 0; i < qsizetype(std::size(m_index)); ++i)
            m_index[i] = record.indexOf(QLatin1String(Names[i]));
    }
    // The entry of the current row; known: of a kind the program writes.
    Entry read(const QSqlQuery& q, bool& known) const
    {
        const auto value = [&](Column c) { return m_index[c] < 0 ? QVariant() : q.value(m_index[c]); };
        Entry e;
        e.Id = value(Id).toLongLong();
        const QString kind = value(Kind).toString();
        known = false;
        for (const Entry::Kind k : {Entry::Kind::Upload, Entry::Kind::Unlock, Entry::Kind::Awaiting})
            if (kind == OwedWork::detail::KindName(k)) {
                e.What = k;
                known = true;
            }
        e.Name = value(Name).toString();
        e.Work = value(Work).toString();
        e.Size = value(Size).toLongLong();
        e.Digest = value(Digest).toString().toLatin1();
        e.Held = value(Held).toString();
        e.Copy = value(Copy).toString();
        e.Unanswered = value(Unanswered).toLongLong();
        e.Owner = value(Owner).toString();
        if (m_index[SaveCount] >= 0)
            e.Save.Count = value(SaveCount).toInt();
        e.Save.Mode = qint16(value(SaveMode).toInt());
        e.Save.Last = value(SaveLast).toString();
        e.Save.Report = value(SaveReport).toString().toLatin1();
        e.Save.User = value(SaveUser).toString();
        return e;
    }

private:
    enum Column { Id, Kind, Name, Work, Size, Digest, Held, Copy, Unanswered, Owner, SaveCount, SaveMode, SaveLast,
                  SaveReport, SaveUser, Columns };
    static constexpr const char* Names[Columns] = {"Id",   "Kind",       "Name",  "Work",      "Size",
                                                   "Digest", "Held",     "Copy",  "Unanswered", "Owner",
                                                   "SaveCount", "SaveMode", "SaveLast", "SaveReport", "SaveUser"};
    int m_index[Columns] = {};
};

// A step that stopped half way is no end of the rows: what was not read is
// not known.
void raiseIfCut(const QSqlQuery& q)
{
    if (q.lastError().isValid())
        DbErr::RaiseSqlError(q.lastError());
}

Rows rows(const QSqlDatabase& db)
{
    Rows r;
    QSqlQuery q = JetCatalog::Query(db, QStringLiteral("SELECT Id, ") + kColumns + QStringLiteral(" FROM Entries ORDER BY Id"));
    const RowReader reader(q);
    while (q.next()) {
        bool known = false;
        const Entry e = reader.read(q, known);
        (known && stored(e) ? r.Entries : r.Foreign) << e;
    }
    raiseIfCut(q);
    return r;
}

QVariantList values(const Entry& e)
{
    // A text the entry lacks is stored empty, never as NULL.
    const auto text = [](const QString& t) { return t.isNull() ? QStringLiteral("") : t; };
    return {OwedWork::detail::KindName(e.What),
            text(e.Name),
            text(e.Work),
            e.Size,
            text(QString::fromLatin1(e.Digest)),
            text(e.Held),
            text(e.Copy),
            e.Unanswered,
            text(e.Owner),
            e.Save.Count,
            qint32(e.Save.Mode),
            text(e.Save.Last),
            text(QString::fromLatin1(e.Save.Report)),
            text(e.Save.User)};
}

qint64 insert(const QSqlDatabase& db, const Entry& e)
{
    const QSqlQuery q = JetCatalog::Query(
        db, QStringLiteral("INSERT INTO Entries (") + kColumns + QStringLiteral(") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
        values(e));
    return q.lastInsertId().toLongLong();
}

void update(const QSqlDatabase& db, const Entry& e)
{
    QVariantList binds = values(e);
    binds << e.Id;
    JetCatalog::Query(db,
                      QStringLiteral("UPDATE Entries SET Kind=?, Name=?, Work=?, Size=?, Digest=?, Held=?, Copy=?, "
                                     "Unanswered=?, Owner=?, SaveCount=?, SaveMode=?, SaveLast=?, SaveReport=?, "
                                     "SaveUser=? WHERE Id=?"),
                      binds);
}

void erase(const QSqlDatabase& db, qint64 id)
{
    JetCatalog::Query(db, QStringLiteral("DELETE FROM Entries WHERE Id=?"), {id});
}

void logLeftOut(const char* tag, const QString& what, const QStringList& lines)
{
    QStringList shown;
    for (const QString& line : lines.mid(0, LoggedLines))
        shown << (line.size() > LoggedLineChars ? line.left(LoggedLineChars) + QStringLiteral("...") : line);
    if (lines.size() > LoggedLines)
        shown << QStringLiteral("(%1 more)").arg(lines.size() - LoggedLines);
    ErrorLog::LogError(VbErr::BadFileNameOrNumber, QString::fromLatin1(tag),
                       what + QStringLiteral(" that are no work this program records were left out:\r\n")
                           + shown.join(QStringLiteral("\r\n")));
}

// Rows no run of the program stored are logged and taken off.
void dropForeign(const QSqlDatabase& db, const QList<Entry>& foreign)
{
    if (foreign.isEmpty())
        return;
    QStringList lines;
    for (const Entry& e : foreign)
        lines << QStringLiteral("%1;%2;%3;%4").arg(e.Id).arg(OwedWork::detail::KindName(e.What), e.Name, e.Copy);
    logLeftOut("OwedWork:Read ", QStringLiteral("Entries of the store of owed work"), lines);
    DbTransaction change(db);
    for (const Entry& e : foreign)
        erase(db, e.Id);
    change.commit();
}

// The entry as this run carries it over from a record or a store that is
// gone: the work of no running run becomes this run's, so that a second
// run started at the same moment leaves it to this one.
Entry claimed(Entry e)
{
    if (!OwedWorkRuns::Running(e.Owner))
        e.Owner = OwedWorkRuns::OwnTag();
    return e;
}

// The entry of a record of an earlier version as the store keeps it: an
// upload as the work of a save of its own, its copy where that version kept it.
Entry carried(Entry e)
{
    if (e.What == Entry::Kind::Unlock)
        return e;
    e.Work = OwedWork::NewWork();
    e.Copy = e.What == Entry::Kind::Awaiting && e.Save.Known() ? OwedWork::AwaitingCopyName(e.Name) : e.Name;
    return e;
}

// Opens the connection on the file at path as it stands, nothing read yet;
// a change of another run is waited for as long as that run goes on with it.
void connect(QSqlDatabase& db, const QString& path, bool readOnly, Wait& wait)
{
    db.setDatabaseName(path);
    db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY") : QString());
    if (!db.open())
        throw DbErr::EngineError(DbErr::EngineFailure, db.lastError().databaseText().isEmpty() ? db.lastError().text()
                                                                                                 : db.lastError().databaseText(),
                                 DbErr::ResultCode(db.lastError()));
    JetSql::Install(db);
    wait.Path = path;
    if (sqlite3* handle = SqliteStatement::Handle(db))
        sqlite3_busy_handler(handle, whileChanging, &wait);
}

// Opens the connection on the store at path and reads its layout, as any
// reader reads it: nothing is changed, and no change of another run is
// waited for. A file that is no store of this layout raises as damaged
// (DbErr::EngineError::IsDamage).
void openOn(QSqlDatabase& db, const QString& path, bool readOnly, Wait& wait)
{
    if (!readOnly)
        ProjectDbConnection::KeepOwnFile(path, false);
    connect(db, path, readOnly, wait);
    try {
        if (!readOnly)
            JetCatalog::Query(db, QStringLiteral("PRAGMA synchronous=FULL"));
        JetCatalog::Query(db, QStringLiteral("SELECT Id, ") + kColumns + QStringLiteral(" FROM Entries LIMIT 0"));
        JetCatalog::Query(db, QStringLiteral("SELECT File FROM Carried LIMIT 0"));
    } catch (...) {
        db.close();
        throw;
    }
}

VanError unusable(const QString& path, const DbErr::EngineError& e, int systemError)
{
    try {
        raiseUnusable(path, e, systemError);
    } catch (const VanError& error) {
        return error;
    }
}

// One run at a time sets a store aside or makes a new one: the cache folder
// itself is locked meanwhile. Where the folder takes no such lock, nothing
// is; where another run holds it without letting go, the store is held.
class FolderLock {
public:
    explicit FolderLock(const QString& path)
    {
        m_handle = ::open(local(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_handle < 0)
            return;
        QElapsedTimer waited;
        waited.start();
        while (::flock(m_handle, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR)
                return;
            if (waited.elapsed() >= StallMilliseconds)
                throw VanError(ProgramErrorNumbers::OwedWorkHeld,
                               Local::ResolveLocString(10820, {QStringLiteral("$File"), shown(path)}));
            sqlite3_sleep(10);
        }
    }
    ~FolderLock()
    {
        if (m_handle >= 0)
            ::close(m_handle);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_handle = -1;
};

// A new store, whole, under its name: it is made under a name of its own,
// its layout and journal there once and for all, and linked into place
// unless another run has put one there meanwhile, whose store is then the
// one all runs use.
void makeStore(const QString& path)
{
    const QString making = path + u'.' + OwedWork::NewWork() + QStringLiteral(".creating");
    {
        // Outlives the connection, whose busy handler it is.
        Wait wait;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnectionMaking);
        const auto dropped = [&] {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(kConnectionMaking);
            ProjectDbConnection::RemoveJournals(making, true);
        };
        try {
            ProjectDbConnection::KeepOwnFile(making, true);
            connect(db, making, false, wait);
            // A change is on disk before the call returns, at one sync of its
            // log; another run reads meanwhile. The store is made so (its mode
            // is the file's), as a change of mode needs the file alone.
            JetCatalog::Query(db, QStringLiteral("PRAGMA journal_mode=WAL"));
            JetCatalog::Query(db, QStringLiteral("PRAGMA synchronous=FULL"));
            {
                DbTransaction schema(db);
                for (const char* sql : Schema)
                    JetCatalog::Query(db, QString::fromLatin1(sql));
                schema.commit();
            }
            db.close();
        } catch (const DbErr::EngineError& e) {
            const VanError error = unusable(path, e, systemErrorOf(db));
            dropped();
            throw error;
        } catch (...) {
            dropped();
            throw;
        }
    }
    QSqlDatabase::removeDatabase(kConnectionMaking);
    const QByteArray from = local(making);
    const QByteArray to = local(path);
    try {
        const FolderLock lock(path);
        // A filesystem without hard links takes the rename, when no store is there.
        if (::link(from.constData(), to.constData()) != 0 && errno != EEXIST && standing(path) == Standing::Nothing)
            std::rename(from.constData(), to.constData());
    } catch (...) {
        ProjectDbConnection::RemoveJournals(making, true);
        throw;
    }
    ProjectDbConnection::RemoveJournals(making, true);
}

// What makes the file in the store's place no store to use as the user's
// memory, and how it is set aside.
struct Fault {
    enum class Kind { Damaged, NotAFile, NotOwn, NoAccess };
    Kind What = Kind::Damaged;
    QString Reason;
};

const char* asideReason(Fault::Kind kind)
{
    switch (kind) {
    case Fault::Kind::Damaged:
        return "damaged";
    case Fault::Kind::NotAFile:
        return "not-a-file";
    case Fault::Kind::NotOwn:
        return "another-account";
    case Fault::Kind::NoAccess:
        return "no-access";
    }
    return "damaged";
}

QString asideName(const QString& path, const QString& reason, int number)
{
    return path + u'.' + reason + (number > 1 ? u'.' + QString::number(number) : QString());
}

QString accountOf(uid_t uid)
{
    passwd entry {};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(found->pw_name)).arg(uid);
    return QString::number(uid);
}

// What is wrong with the store at path (as looked at: info) and the files
// the engine keeps beside it, judged without opening them; none when they
// may be opened as the user's own. A link is never followed there, and a
// file another account owns is not the user's memory: that account could
// change what it holds, or what the engine writes beside it.
std::optional<Fault> lookAt(const QString& path, const struct stat& info)
{
    // What stands there, named by label, when it is no plain file.
    const auto what = [](const QString& label, const QString& file, const struct stat& entry) {
        if (S_ISLNK(entry.st_mode))
            return QStringLiteral("%1 is a link to %2").arg(label, shown(QFile::symLinkTarget(file)));
        return (S_ISDIR(entry.st_mode) ? QStringLiteral("%1 is a folder") : QStringLiteral("%1 is no plain file")).arg(label);
    };
    if (!S_ISREG(info.st_mode))
        return Fault{Fault::Kind::NotAFile, what(QStringLiteral("it"), path, info)};
    const uid_t me = ::geteuid();
    if (info.st_uid != me)
        return Fault{Fault::Kind::NotOwn, QStringLiteral("it belongs to the account %1, who can change what it holds").arg(accountOf(info.st_uid))};
    for (const char* suffix : Companions) {
        const QString file = path + QLatin1String(suffix);
        struct stat entry {};
        if (::lstat(local(file).constData(), &entry) != 0)
            continue;
        const QString beside = QStringLiteral("the file %1 beside it, which the database engine writes,").arg(shown(file));
        if (!S_ISREG(entry.st_mode))
            return Fault{Fault::Kind::NotAFile, what(beside, file, entry)};
        if (entry.st_uid != me)
            return Fault{Fault::Kind::NotOwn, QStringLiteral("%1 belongs to the account %2, who can change what the store holds")
                                                  .arg(beside, accountOf(entry.st_uid))};
    }
    return std::nullopt;
}

// The store and the files the engine keeps beside it, the user's own and
// plain files (lookAt), opened to the user where their permissions keep the
// user out (mode 000): the user alone may change them, and the work they
// hold is kept. The user is told once, with what was changed. A fault when
// one of them still cannot be read and written: it is set aside.
std::optional<Fault> openToOwner(const QString& path)
{
    QStringList changed;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const QString file = path + QLatin1String(suffix);
        const QString label = *suffix ? QStringLiteral("the file %1 beside it, which the database engine writes,").arg(shown(file))
                                       : QStringLiteral("it");
        struct stat entry {};
        if (::lstat(local(file).constData(), &entry) != 0 || !S_ISREG(entry.st_mode))
            continue;
        const mode_t wanted = S_IRUSR | S_IWUSR;
        if ((entry.st_mode & wanted) != wanted) {
            const QString mode = QStringLiteral("%1").arg(uint(entry.st_mode & 07777), 3, 8, QLatin1Char('0'));
            if (::chmod(local(file).constData(), (entry.st_mode & S_IRWXU) | wanted) != 0)
                return Fault{Fault::Kind::NoAccess,
                             QStringLiteral("%1 has the permissions %2, which keep you from reading or writing it, and "
                                            "they could not be changed (%3)")
                                 .arg(label, mode, QString::fromLocal8Bit(std::strerror(errno)))};
            changed << QStringLiteral("%1 had the permissions %2, which kept you from reading or writing it").arg(label, mode);
        }
        // Kept out all the same (an access list, a security policy).
        if (::access(local(file).constData(), R_OK | W_OK) != 0)
            return Fault{Fault::Kind::NoAccess, QStringLiteral("%1 cannot be read and written (%2)")
                                                    .arg(label, QString::fromLocal8Bit(std::strerror(errno)))};
    }
    if (!changed.isEmpty()) {
        const QString text = Local::ResolveLocString(10880, {QStringLiteral("$File"), shown(path), QStringLiteral("$Reason"),
                                                             changed.join(QStringLiteral("; "))});
        ErrorLog::LogError(VbErr::PermissionDenied, QStringLiteral("OwedWork:Open "), text);
        opened().Notices << std::pair{text, Local::ResolveLocString(10881)};
    }
    return std::nullopt;
}

// A store set aside, its entries to carry over and the user to be told.
struct Aside {
    QString Path;
    Fault Why;
};

// Sets aside what stands at the path (as looked at: info), with the files
// the engine keeps beside it, for the fault: beside it, under the first
// free name of its reason. None when it no longer stands there: another
// run has set it aside meanwhile. Raises, naming it, when it cannot be moved.
std::optional<Aside> setStoreAside(const QString& path, const struct stat& info, const Fault& fault)
{
    const auto refused = [&](const QString& why) {
        return VanError(VbErr::PermissionDenied,
                        Local::ResolveLocString(10830, {QStringLiteral("$File"), shown(path), QStringLiteral("$Reason"),
                                                        fault.Reason, QStringLiteral("$Error"), why,
                                                        QStringLiteral("$Folder"), shown(QFileInfo(path).absolutePath())}));
    };
    const FolderLock lock(path);
    struct stat now {};
    if (::lstat(local(path).constData(), &now) != 0 || now.st_dev != info.st_dev || now.st_ino != info.st_ino)
        return std::nullopt;
    QString aside;
    for (int n = 1; n <= AsideNames && aside.isEmpty(); ++n) {
        const QString name = asideName(path, QString::fromLatin1(asideReason(fault.What)), n);
        bool taken = standing(name) != Standing::Nothing;
        for (const char* suffix : Companions)
            taken = taken || standing(name + QLatin1String(suffix)) != Standing::Nothing;
        if (!taken)
            aside = name;
    }
    if (aside.isEmpty())
        throw refused(QStringLiteral("every name it could take beside it is taken"));
    // The store first, in one step: from then on no run takes it for its
    // store, and the folder's lock keeps a new one from being made before
    // the files beside it have followed it.
    if (std::rename(local(path).constData(), local(aside).constData()) != 0)
        throw refused(QString::fromLocal8Bit(std::strerror(errno)));
    for (const char* suffix : Companions) {
        const QString file = path + QLatin1String(suffix);
        if (standing(file) != Standing::Nothing
            && std::rename(local(file).constData(), local(aside + QLatin1String(suffix)).constData()) != 0)
            ErrorLog::LogError(VbErr::PermissionDenied, QStringLiteral("OwedWork:Open "),
                               QStringLiteral("Can't move %1 to %2: %3").arg(file, aside + QLatin1String(suffix),
                                                                             QString::fromLocal8Bit(std::strerror(errno))));
    }
    return Aside{aside, fault};
}

// What can be read of the entries of a store set aside as damaged: each row
// the engine still reads, by the columns it has; rows no run of the program
// stored are given in leftOut.
QList<Entry> readableOf(const QString& aside, QStringList& leftOut)
{
    QList<Entry> entries;
    // The files the engine makes beside it to read it are not left there:
    // only those it was set aside with stay.
    QList<QString> made;
    for (const char* suffix : Companions)
        if (standing(aside + QLatin1String(suffix)) == Standing::Nothing)
            made << aside + QLatin1String(suffix);
    {
        // Outlives the connection, whose busy handler it is.
        Wait wait;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnectionAside);
        try {
            connect(db, aside, true, wait);
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (q.exec(QStringLiteral("SELECT * FROM Entries"))) {
                const RowReader reader(q);
                while (q.next()) {
                    bool known = false;
                    Entry e = reader.read(q, known);
                    if (known && e.What != Entry::Kind::Unlock && !OwedWork::IsWork(e.Work))
                        e = carried(e);
                    e = claimed(e);
                    if (known && stored(e))
                        entries << e;
                    else
                        leftOut << QStringLiteral("%1;%2;%3")
                                       .arg(e.Id)
                                       .arg(known ? OwedWork::detail::KindName(e.What) : QStringLiteral("?"), e.Name);
                }
            }
        } catch (const VanError&) {
            // Nothing more can be read of it.
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(kConnectionAside);
    for (const QString& file : std::as_const(made))
        if (standing(file) == Standing::File)
            QFile::remove(file);
    return entries;
}

// The stores set aside are carried over into the store open now, as far
// as they can be read, and the user is to be told of each.
void carryAside(const QSqlDatabase& db, const QList<Aside>& asides)
{
    Opened& o = opened();
    for (const Aside& aside : asides) {
        const QString store = OwedWork::StorePathname();
        QStringList pairs{QStringLiteral("$File"), shown(store), QStringLiteral("$Reason"), aside.Why.Reason,
                          QStringLiteral("$Aside"), shown(aside.Path)};
        QString text = Local::ResolveLocString(aside.Why.What == Fault::Kind::NotOwn ? 10829 : 10828, pairs);
        if (aside.Why.What == Fault::Kind::Damaged) {
            QStringList leftOut;
            qsizetype count = 0;
            try {
                const QList<Entry> entries = readableOf(aside.Path, leftOut);
                DbTransaction change(db);
                for (const Entry& e : entries)
                    insert(db, e);
                change.commit();
                count = entries.size();
            } catch (const VanError& e) {
                ErrorLog::LogError(e.Number, QStringLiteral("OwedWork:Open ") + e.Source, e.Description);
            }
            if (!leftOut.isEmpty())
                logLeftOut("OwedWork:Open ", QStringLiteral("Entries of the store set aside"), leftOut);
            text += u' ' + (count > 1    ? Local::ResolveLocString(10832, {QStringLiteral("$Count"), QString::number(count)})
                            : count == 1 ? Local::ResolveLocString(10883)
                                         : Local::ResolveLocString(10834));
        } else if (aside.Why.What == Fault::Kind::NotAFile || aside.Why.What == Fault::Kind::NoAccess) {
            text += u' ' + Local::ResolveLocString(10833);
        }
        ErrorLog::LogError(VbErr::PathFileAccessError, QStringLiteral("OwedWork:Open "), text);
        o.Notices << std::pair{text, Local::ResolveLocString(10831)};
    }
}

// The user is told of the stores set aside once what set them aside is over.
void tellSetAside()
{
    const auto notices = std::exchange(opened().Notices, {});
    for (const auto& [text, title] : notices)
        UserPrompt::current().msgBox(text, Vb::vbOKOnly | Vb::vbExclamation, title);
}

// The store of the cache folder, open; none when there is no cache folder,
// or no store and create is not given. What stands in its place that can
// never be used is set aside (lookAt, or damaged) and a new one begun; what
// cannot be used now raises (raiseUnusable).
std::optional<QSqlDatabase> database(bool create)
{
    Opened& o = opened();
    const QString path = OwedWork::StorePathname();
    if (path.isEmpty())
        return std::nullopt;
    struct stat info {};
    const bool there = ::lstat(local(path).constData(), &info) == 0;
    // Another cache folder's, or one another run has set aside or taken away since.
    if (!o.Path.isEmpty() && (o.Path != path || !there || info.st_dev != o.Device || info.st_ino != o.Inode))
        close();
    if (!o.Path.isEmpty())
        return QSqlDatabase::database(kConnection, false);
    QList<Aside> asides;
    // Each try that finds another store in the place sets it aside or makes one.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (::lstat(local(path).constData(), &info) != 0) {
            if (errno != ENOENT)
                Raise(VbErr::PathFileAccessError, QStringLiteral("The file %1 cannot be looked at: %2.")
                                                      .arg(shown(path), QString::fromLocal8Bit(std::strerror(errno))));
            if (!create && asides.isEmpty())
                return std::nullopt;
            makeStore(path);
            continue;
        }
        std::optional<Fault> fault = lookAt(path, info);
        if (!fault)
            fault = openToOwner(path);
        if (!fault) {
            QSqlDatabase db = QSqlDatabase::contains(kConnection) ? QSqlDatabase::database(kConnection, false)
                                                                  : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
            try {
                openOn(db, path, false, o.Waiting);
            } catch (const DbErr::EngineError& e) {
                const int system = systemErrorOf(db);
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(kConnection);
                if (!e.IsDamage())
                    raiseUnusable(path, e, system);
                fault = Fault{Fault::Kind::Damaged, e.Description};
            } catch (...) {
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(kConnection);
                throw;
            }
            if (!fault) {
                o.Path = path;
                o.Device = info.st_dev;
                o.Inode = info.st_ino;
                carryAside(db, asides);
                return db;
            }
        }
        if (std::optional<Aside> aside = setStoreAside(path, info, *fault))
            asides << *aside;
    }
    Raise(VbErr::PathFileAccessError,
          QStringLiteral("The file %1 could not be opened: it was another file at every try.").arg(shown(path)));
}

// The store open now found damaged while in use is set aside, and the next
// opening begins a new one with what can be read of it. False when it is
// no longer the one open.
bool setOpenedAside(const DbErr::EngineError& e)
{
    Opened& o = opened();
    const QString path = o.Path;
    const dev_t device = o.Device;
    const ino_t inode = o.Inode;
    close();
    struct stat info {};
    if (path.isEmpty() || ::lstat(local(path).constData(), &info) != 0 || info.st_dev != device || info.st_ino != inode)
        return false;
    const std::optional<Aside> aside = setStoreAside(path, info, Fault{Fault::Kind::Damaged, e.Description});
    if (!aside)
        return false;
    // Made and opened now, so that what can be read of it is carried over.
    makeStore(path);
    if (const std::optional<QSqlDatabase> db = database(true))
        carryAside(*db, {*aside});
    return true;
}

// Which entries this run may act on: its own and those of runs no longer
// running, each run asked about once.
class Ours {
public:
    bool operator()(const Entry& e)
    {
        const auto known = m_running.constFind(e.Owner);
        const bool running = known != m_running.constEnd() ? *known : m_running.insert(e.Owner, OwedWorkRuns::Running(e.Owner)).value();
        return !running || e.Owner == m_own;
    }

private:
    QString m_own = OwedWorkRuns::OwnTag();
    QHash<QString, bool> m_running;
};

// A record no run of the program wrote: kept for a look, out of the way.
void setRecordAside(const QString& path, qint64 size)
{
    const QString aside = OwedWork::DamagedPathname();
    QFile::remove(aside);
    const bool kept = QFile::rename(path, aside);
    if (!kept)
        QFile::remove(path);
    ErrorLog::LogError(VbErr::Overflow, QStringLiteral("OwedWork:Read "),
                       QStringLiteral("The record of owed work %1 holds %2 bytes, more than this program writes; "
                                      "it was %3 unread.")
                           .arg(OwedWork::Pathname())
                           .arg(size)
                           .arg(kept ? QStringLiteral("set aside as ") + aside : QStringLiteral("removed")));
}

// What a record of an earlier version holds; none when it cannot be read
// now (it stays for a later try), and none either, with the record set
// aside, when it is larger than any the program writes.
std::optional<QByteArray> recordBytes(const QString& path, bool& setAsideNow)
{
    setAsideNow = false;
    // A named pipe in the record's place would wait for a writer.
    QFile file;
    if (qint32 error = 0; !Paths::OpenRegularFile(file, path, QIODevice::ReadOnly, error))
        return std::nullopt;
    // Read no further than a record can be: a bigger one is none of ours.
    const QByteArray bytes = file.read(OwedWork::MaxRecordBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    if (bytes.size() > OwedWork::MaxRecordBytes) {
        const qint64 size = file.size();
        file.close();
        setRecordAside(path, size);
        setAsideNow = true;
        return std::nullopt;
    }
    return bytes;
}

// The record an earlier version kept is carried over into the store in one
// transaction, and removed only once that has been committed. It is first
// renamed to a name of this carry's own, so a second run at the same moment
// never takes it in too, and a carry cut short (a kill before the commit)
// leaves it under that name for the next run to carry. Its work becomes
// this run's (claimed). False when a record is left that could not be read
// now: it is carried over at a later use.
bool carryOver()
{
    const QString record = OwedWork::Pathname();
    if (record.isEmpty())
        return true;
    const QString home = Settings().gstrDatabaseHome;
    Opened& o = opened();
    QStringList cut;
    if (o.LookedIn != home) {
        const QString pattern = QFileInfo(record).fileName() + QStringLiteral(".*") + kCarrying;
        // Only a plain file, as the record itself: another thing under
        // such a name is no record of a carry cut short.
        for (const QString& name : QDir(home).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System))
            if (standing(Paths::Join(home, name)) == Standing::File)
                cut << Paths::Join(home, name);
    }
    if (standing(record) != Standing::File && cut.isEmpty()) {
        o.LookedIn = home;
        return true;
    }
    std::optional<QSqlDatabase> db = database(true);
    if (!db)
        return true;
    bool whole = true;
    QStringList done;
    QStringList forget;
    {
        DbTransaction change(*db);
        QStringList carrying = cut;
        if (standing(record) == Standing::File) {
            const QString to = record + u'.' + OwedWork::NewWork() + kCarrying;
            if (std::rename(QFile::encodeName(record).constData(), QFile::encodeName(to).constData()) == 0)
                carrying << to;
        }
        for (const QString& path : carrying) {
            const QString file = QFileInfo(path).fileName();
            if (JetCatalog::Query(*db, QStringLiteral("SELECT 1 FROM Carried WHERE File=?"), {file}).next()) {
                // Carried by another run, which has not removed it yet.
                done << path;
                forget << file;
                continue;
            }
            bool setAsideNow = false;
            const std::optional<QByteArray> bytes = recordBytes(path, setAsideNow);
            // Gone meanwhile: another run carried it over, and has let it go.
            if (!bytes && !setAsideNow && standing(path) == Standing::Nothing)
                continue;
            if (!bytes) {
                whole = whole && setAsideNow;
                if (!setAsideNow)
                    ErrorLog::LogError(VbErr::PathFileAccessError, QStringLiteral("OwedWork:Read "),
                                       QStringLiteral("The record of owed work %1 cannot be read; it is carried over "
                                                      "into the store later.")
                                           .arg(path));
                continue;
            }
            QStringList dropped;
            for (const Entry& e : OwedWork::Parse(*bytes, &dropped))
                insert(*db, claimed(carried(e)));
            if (!dropped.isEmpty())
                logLeftOut("OwedWork:Read ", QStringLiteral("Lines of the record of owed work"), dropped);
            JetCatalog::Query(*db, QStringLiteral("INSERT INTO Carried (File) VALUES (?)"), {file});
            done << path;
            forget << file;
        }
        change.commit();
    }
    // One left under its carrying name is looked for again.
    if (whole)
        o.LookedIn = home;
    for (const QString& path : std::as_const(done))
        QFile::remove(path);
    // Gone, the files need no memory: a name is never used again.
    try {
        DbTransaction change(*db);
        for (const QString& file : std::as_const(forget))
            JetCatalog::Query(*db, QStringLiteral("DELETE FROM Carried WHERE File=?"), {file});
        change.commit();
    } catch (const VanError&) {
    }
    return whole;
}

// Runs an operation on the store after the carry-over. A store found
// damaged while in use is set aside, and the operation runs once more on a
// new one. What makes the store unusable raises (raiseUnusable), logged,
// with the tag in front; the user is told of a store set aside once the
// operation is over. reading: a record of an earlier version that could not
// be carried over now raises too, since what it holds is in no store yet.
template <typename F>
auto onStore(const char* tag, bool reading, F&& operation) -> decltype(operation())
{
    try {
        auto result = withErrorTag(tag, [&] {
            for (int attempt = 0;; ++attempt) {
                try {
                    if (!carryOver() && reading)
                        Raise(VbErr::PathFileAccessError,
                              QStringLiteral("A record of owed work in %1 cannot be read now, and what it holds is in "
                                             "no store yet (the error log says why).")
                                  .arg(shown(Settings().gstrDatabaseHome)));
                    auto done = operation();
                    // The store was had: a run that held it has let it go.
                    if (!reading)
                        opened().Waiting.GaveUpAt.clear();
                    return done;
                } catch (const DbErr::EngineError& e) {
                    const int system = systemErrorOf(QSqlDatabase::database(kConnection, false));
                    const int code = e.ResultCode & 0xFF;
                    if (attempt == 0 && (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) && setOpenedAside(e))
                        continue;
                    raiseUnusable(OwedWork::StorePathname(), e, system);
                }
            }
        });
        tellSetAside();
        return result;
    } catch (const VanError& e) {
        ErrorLog::LogError(e.Number, e.Source, e.Description);
        tellSetAside();
        throw;
    }
}

// Every entry the program stores, those left out taken off when the store
// can be changed now (they are left out either way).
QList<Entry> readAll(const QSqlDatabase& db)
{
    Rows r = rows(db);
    try {
        dropForeign(db, r.Foreign);
    } catch (const VanError& e) {
        ErrorLog::LogError(e.Number, QStringLiteral("OwedWork:Read ") + e.Source, e.Description);
    }
    return r.Entries;
}

// The entries of a transaction's changes, as they stand now.
class Change {
public:
    explicit Change(const QSqlDatabase& db) : m_db(db), m_unit(db), m_entries(rows(db).Entries) {}

    std::optional<Entry> put(const Entry& given);
    void remove(const std::function<bool(const Entry&)>& which)
    {
        for (qsizetype i = 0; i < m_entries.size();) {
            if (which(m_entries[i])) {
                erase(m_db, m_entries[i].Id);
                m_entries.removeAt(i);
            } else {
                ++i;
            }
        }
    }
    bool ours(const Entry& e) { return m_ours(e); }
    void commit() { m_unit.commit(); }

private:
    QSqlDatabase m_db;
    DbTransaction m_unit;
    QList<Entry> m_entries;
    Ours m_ours;
};

std::optional<Entry> Change::put(const Entry& given)
{
    Entry own = given;
    own.Owner = OwedWorkRuns::OwnTag();
    own.Id = 0;
    const bool unlock = own.What == Entry::Kind::Unlock;
    if (unlock) {
        own.Work.clear();
        own.Copy.clear();
    } else if (!own.Work.isEmpty() && !OwedWork::IsWork(own.Work)) {
        return std::nullopt;
    }
    // A name no store can hold, or one it does not take, cannot be recorded;
    // its work is then not finished later, as before there was a store.
    if (!OwedWork::detail::Recordable(own))
        return std::nullopt;
    // The first entry of the work becomes this one; others ended runs left
    // of it go with it.
    qsizetype first = -1;
    QList<qint64> others;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        if ((e.What == Entry::Kind::Unlock) != unlock || !SameName(e.Name, own.Name)
            || (!unlock && !own.Work.isEmpty() && e.Work != own.Work) || !m_ours(e))
            continue;
        if (first < 0)
            first = i;
        else
            others << e.Id;
    }
    if (first >= 0) {
        own.Id = m_entries[first].Id;
        if (!unlock && own.Work.isEmpty())
            own.Work = m_entries[first].Work;
    } else if (!unlock && own.Work.isEmpty()) {
        own.Work = OwedWork::NewWork();
    }
    if (own.What == Entry::Kind::Upload) {
        own.Copy = own.Name;
    } else if (own.What == Entry::Kind::Awaiting && !stored(own)) {
        // Its own place apart: the first, unless another entry's copy stands there.
        const QString place = OwedWork::AwaitingCopyName(own.Name);
        const bool taken = std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
            return e.Id != own.Id && SameName(e.Copy, place);
        });
        own.Copy = first >= 0 && m_entries[first].What == Entry::Kind::Awaiting ? m_entries[first].Copy
                   : taken ? OwedWork::AwaitingCopyName(own.Name, own.Work)
                           : place;
    }
    if (!stored(own))
        return std::nullopt;
    // Recorded as it is already: nothing to write.
    if (first >= 0 && others.isEmpty() && m_entries[first] == own && m_entries[first].Owner == own.Owner
        && m_entries[first].Work == own.Work && m_entries[first].Copy == own.Copy)
        return own;
    QList<Entry> after = m_entries;
    after.removeIf([&](const Entry& e) { return others.contains(e.Id); });
    qsizetype at = -1;
    for (qsizetype i = 0; own.Id != 0 && i < after.size(); ++i)
        if (after[i].Id == own.Id)
            at = i;
    if (at >= 0)
        after[at] = own;
    else
        after << own;
    if (OwedWork::Format(after).size() > OwedWork::MaxRecordBytes) {
        ErrorLog::LogError(VbErr::Overflow, QStringLiteral("OwedWork:Add "),
                           QStringLiteral("The owed work in %1 would take more than %2 bytes as the record %3 held it; "
                                          "%4 was not recorded.")
                               .arg(OwedWork::StorePathname())
                               .arg(OwedWork::MaxRecordBytes)
                               .arg(OwedWork::Pathname(), own.Name));
        return std::nullopt;
    }
    for (const qint64 id : std::as_const(others))
        erase(m_db, id);
    if (own.Id != 0)
        update(m_db, own);
    else
        own.Id = insert(m_db, own);
    m_entries = after;
    if (at < 0)
        m_entries.last().Id = own.Id;
    return own;
}

// Whether e is of the work given (an unlock: of its name; an upload given
// by its name alone: of that name and kind).
bool ofWork(const Entry& e, const Entry& given)
{
    if ((e.What == Entry::Kind::Unlock) != (given.What == Entry::Kind::Unlock) || !SameName(e.Name, given.Name))
        return false;
    return given.What == Entry::Kind::Unlock || given.Work.isEmpty() || e.Work == given.Work;
}

} // namespace

QList<Entry> OwedWork::Read()
{
    QList<Entry> mine;
    QHash<QString, qsizetype> unlocks; // by the name, case folded
    Ours ours;
    for (const Entry& e : ReadAll()) {
        if (!ours(e))
            continue;
        if (e.What != Entry::Kind::Unlock) {
            mine << e;
            continue;
        }
        // A lock left by more than one run is one lock to give back.
        const auto found = unlocks.constFind(e.Name.toCaseFolded());
        if (found == unlocks.constEnd()) {
            unlocks.insert(e.Name.toCaseFolded(), mine.size());
            mine << e;
        } else {
            mine[*found].Unanswered = std::max(mine[*found].Unanswered, e.Unanswered);
        }
    }
    return mine;
}

QList<Entry> OwedWork::ReadAll()
{
    return onStore("OwedWork:Read ", true, [] {
        const std::optional<QSqlDatabase> db = database(false);
        return db ? readAll(*db) : QList<Entry>();
    });
}

QList<Entry> OwedWork::ReadAllIn(const QString& cacheFolder)
{
    return withErrorTag("OwedWork:ReadAllIn ", [&] {
        const QString path = Paths::Join(cacheFolder, QStringLiteral("OwedWork.db"));
        const Standing there = standing(path);
        if (there == Standing::Nothing)
            return QList<Entry>();
        if (there == Standing::Other)
            Raise(VbErr::PathFileAccessError, QStringLiteral("The file %1 is no plain file.").arg(shown(path)));
        QList<Entry> entries;
        std::optional<VanError> failure;
        {
            // Outlives the connection, whose busy handler it is.
            Wait wait;
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnectionIn);
            try {
                openOn(db, path, true, wait);
                entries = rows(db).Entries;
            } catch (const DbErr::EngineError& e) {
                failure = unusable(path, e, systemErrorOf(db));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(kConnectionIn);
        if (failure)
            throw *failure;
        return entries;
    });
}

namespace {

// Puts the entry and takes the others off in one transaction; raises when
// the store cannot be written.
std::optional<Entry> putInPlaceOf(const Entry& entry, const QList<Entry>& off)
{
    return onStore("OwedWork:Add ", false, [&]() -> std::optional<Entry> {
        const std::optional<QSqlDatabase> db = database(true);
        if (!db)
            return std::nullopt;
        Change change(*db);
        const std::optional<Entry> put = change.put(entry);
        if (!put)
            return std::nullopt;
        change.remove([&](const Entry& e) {
            return e.Id != put->Id && std::any_of(off.begin(), off.end(), [&](const Entry& o) { return o.Id == e.Id; });
        });
        change.commit();
        return put;
    });
}

} // namespace

std::optional<Entry> OwedWork::Put(const Entry& entry)
{
    return putInPlaceOf(entry, {});
}

bool OwedWork::Add(const Entry& entry)
{
    try {
        return Put(entry).has_value();
    } catch (const VanError&) {
        // Logged: the work is not recorded, as before there was a store.
        return false;
    }
}

std::optional<Entry> OwedWork::Replace(const Entry& entry, const QList<Entry>& off)
{
    try {
        return putInPlaceOf(entry, off);
    } catch (const VanError&) {
        return std::nullopt;
    }
}

bool OwedWork::Remove(const Entry& entry)
{
    try {
        return onStore("OwedWork:Remove ", false, [&] {
            const std::optional<QSqlDatabase> db = database(false);
            if (!db)
                return true;
            Change change(*db);
            change.remove([&](const Entry& e) { return ofWork(e, entry) && change.ours(e); });
            change.commit();
            return true;
        });
    } catch (const VanError&) {
        return false;
    }
}

void OwedWork::CheckChangeable()
{
    onStore("OwedWork:CheckChangeable ", false, [&] {
        const std::optional<QSqlDatabase> db = database(false);
        if (!db)
            return true;
        // Begun and undone: the write lock had is all that is asked.
        DbTransaction unit(*db);
        unit.rollback();
        return true;
    });
}

bool OwedWork::RemoveRecorded(const QList<Entry>& entries)
{
    try {
        return onStore("OwedWork:Remove ", false, [&] {
            const std::optional<QSqlDatabase> db = database(false);
            if (!db || entries.isEmpty())
                return true;
            Change change(*db);
            change.remove([&](const Entry& e) {
                return std::any_of(entries.begin(), entries.end(), [&](const Entry& o) { return o.Id == e.Id; });
            });
            change.commit();
            return true;
        });
    } catch (const VanError&) {
        return false;
    }
}

bool OwedWork::RetryWhenHeld(const VanError& error, const QString& ifCancelled, const QString& title)
{
    if (error.Number != ProgramErrorNumbers::OwedWorkHeld)
        return false;
    const int answer = UserPrompt::current().msgBox(error.Description + QStringLiteral("\r\n\r\n") + ifCancelled,
                                                    Vb::vbRetryCancel | Vb::vbExclamation | Vb::vbDefaultButton2, title);
    if (answer != Vb::vbRetry)
        return false;
    // The user says the other run may have gone on: it is waited for again.
    opened().Waiting.GaveUpAt.clear();
    return true;
}

QString OwedWork::AsideName(const QString& reason, int number)
{
    const QString path = StorePathname();
    return path.isEmpty() ? QString() : asideName(path, reason, number);
}
