#include "startup/OwedWork.h"

#include "cache/DbErr.h"
#include "cache/DbTransaction.h"
#include "cache/JetCatalog.h"
#include "cache/JetSql.h"
#include "cache/clsProjectDB.h"
#include "core/Codec.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/Paths.h"
#include "core/ProgramState.h"
#include "core/VanError.h"
#include "startup/OwedWorkDetail.h"
#include "startup/OwedWorkRuns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

using OwedWork::Entry;

namespace {

const QString kConnection = QStringLiteral("vt-owedwork");
const QString kConnectionIn = QStringLiteral("vt-owedwork-in");
const QString kConnectionMaking = QStringLiteral("vt-owedwork-making");
// A record of an earlier version while a run carries it over.
const QString kCarrying = QStringLiteral(".carrying");
// Seconds a change waits for other runs' changes to the store to end: the
// engine's wait does not queue its waiters, and a run changing the store
// many times in a row may keep another out for a while.
constexpr int BusySeconds = 60;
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

struct Opened {
    QString Path;     // the store open on kConnection; empty when none
    QString LookedIn; // the cache folder looked in for carry-overs cut short
};

Opened& opened()
{
    static Opened o;
    return o;
}

void close()
{
    if (!opened().Path.isEmpty()) {
        QSqlDatabase::database(kConnection, false).close();
        QSqlDatabase::removeDatabase(kConnection);
    }
    opened() = {};
}

const bool registered = ProgramState::AddReset(close);

using OwedWork::detail::SameName;

// What stands at the path, links not followed: nothing, a plain file, or
// something else (a link, a pipe), which is never opened as a store or read
// as a record.
enum class Standing { Nothing, File, Other };

Standing standing(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return Standing::Nothing;
    return S_ISREG(info.st_mode) ? Standing::File : Standing::Other;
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

// Opens the connection on the store at path (made when create, empty), its
// log kept apart and its tables there.
void openOn(QSqlDatabase& db, const QString& path, bool create, bool readOnly)
{
    if (!readOnly)
        ProjectDbConnection::KeepOwnFile(path, create);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusySeconds * 1000)
                         + (readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
    if (!db.open())
        throw DbErr::EngineError(DbErr::EngineFailure,
                                 QStringLiteral("Can't open the store of owed work %1: %2").arg(path, db.lastError().text()),
                                 DbErr::ResultCode(db.lastError()));
    JetSql::Install(db);
    if (readOnly)
        return;
    try {
        // A change is on disk before the call returns, at one sync of its
        // log; another run reads meanwhile. The store is made so (its mode
        // is the file's), as a change of mode needs the file alone.
        QSqlQuery mode = JetCatalog::Query(db, QStringLiteral("PRAGMA journal_mode"));
        const bool logged = mode.next() && mode.value(0).toString().compare(QStringLiteral("wal"), Qt::CaseInsensitive) == 0;
        mode.finish();
        if (!logged)
            JetCatalog::Query(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        JetCatalog::Query(db, QStringLiteral("PRAGMA synchronous=FULL"));
        DbTransaction schema(db);
        for (const char* sql : Schema)
            JetCatalog::Query(db, QString::fromLatin1(sql));
        schema.commit();
    } catch (...) {
        db.close();
        throw;
    }
}

// A new store, whole, under its name: it is made under a name of its own
// and linked into place unless another run has put one there meanwhile,
// whose store is then the one all runs use.
void makeStore(const QString& path)
{
    const QString making = path + u'.' + OwedWork::NewWork() + QStringLiteral(".creating");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnectionMaking);
        try {
            openOn(db, making, true, false);
            db.close();
        } catch (...) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(kConnectionMaking);
            ProjectDbConnection::RemoveJournals(making, true);
            throw;
        }
    }
    QSqlDatabase::removeDatabase(kConnectionMaking);
    const QByteArray from = QFile::encodeName(making);
    const QByteArray to = QFile::encodeName(path);
    // A filesystem without hard links takes the rename, when no store is there.
    if (::link(from.constData(), to.constData()) != 0 && errno != EEXIST && standing(path) == Standing::Nothing)
        std::rename(from.constData(), to.constData());
    ProjectDbConnection::RemoveJournals(making, true);
}

// The store of the cache folder, open; none when there is no cache folder,
// or no store and create is not given.
std::optional<QSqlDatabase> database(bool create)
{
    Opened& o = opened();
    const QString path = OwedWork::StorePathname();
    if (path.isEmpty())
        return std::nullopt;
    const Standing there = standing(path);
    if (there == Standing::Other)
        Raise(VbErr::PathFileAccessError, QStringLiteral("The store of owed work %1 is no plain file.").arg(path));
    // Another cache folder's, or one taken away since.
    if (!o.Path.isEmpty() && (o.Path != path || there == Standing::Nothing))
        close();
    if (o.Path.isEmpty()) {
        if (there == Standing::Nothing && !create)
            return std::nullopt;
        if (there == Standing::Nothing)
            makeStore(path);
        QSqlDatabase db = QSqlDatabase::contains(kConnection) ? QSqlDatabase::database(kConnection, false)
                                                              : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
        try {
            openOn(db, path, false, false);
        } catch (...) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(kConnection);
            throw;
        }
        o.Path = path;
    }
    return QSqlDatabase::database(kConnection, false);
}

// The rows of the store, in the order recorded: those the program stores,
// and the others.
struct Rows {
    QList<Entry> Entries;
    QList<Entry> Foreign;
};

Rows rows(const QSqlDatabase& db)
{
    Rows r;
    QSqlQuery q = JetCatalog::Query(db, QStringLiteral("SELECT Id, ") + kColumns + QStringLiteral(" FROM Entries ORDER BY Id"));
    while (q.next()) {
        Entry e;
        e.Id = q.value(0).toLongLong();
        const QString kind = q.value(1).toString();
        bool known = false;
        for (const Entry::Kind k : {Entry::Kind::Upload, Entry::Kind::Unlock, Entry::Kind::Awaiting})
            if (kind == OwedWork::detail::KindName(k)) {
                e.What = k;
                known = true;
            }
        e.Name = q.value(2).toString();
        e.Work = q.value(3).toString();
        e.Size = q.value(4).toLongLong();
        e.Digest = q.value(5).toString().toLatin1();
        e.Held = q.value(6).toString();
        e.Copy = q.value(7).toString();
        e.Unanswered = q.value(8).toLongLong();
        e.Owner = q.value(9).toString();
        e.Save.Count = q.value(10).toInt();
        e.Save.Mode = qint16(q.value(11).toInt());
        e.Save.Last = q.value(12).toString();
        e.Save.Report = q.value(13).toString().toLatin1();
        e.Save.User = q.value(14).toString();
        (known && stored(e) ? r.Entries : r.Foreign) << e;
    }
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
void setAside(const QString& path, qint64 size)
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
        setAside(path, size);
        setAsideNow = true;
        return std::nullopt;
    }
    return bytes;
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

// The record an earlier version kept is carried over into the store in one
// transaction, and removed only once that has been committed. It is first
// renamed to a name of this carry's own, so a second run at the same moment
// never takes it in too, and a carry cut short (a kill before the commit)
// leaves it under that name for the next run to carry.
void carryOver()
{
    const QString record = OwedWork::Pathname();
    if (record.isEmpty())
        return;
    const QString home = Settings().gstrDatabaseHome;
    Opened& o = opened();
    QStringList cut;
    if (o.LookedIn != home) {
        const QString pattern = QFileInfo(record).fileName() + QStringLiteral(".*") + kCarrying;
        for (const QString& name : QDir(home).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System))
            cut << Paths::Join(home, name);
    }
    if (standing(record) != Standing::File && cut.isEmpty()) {
        o.LookedIn = home;
        return;
    }
    std::optional<QSqlDatabase> db = database(true);
    if (!db)
        return;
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
            if (!bytes) {
                if (!setAsideNow)
                    ErrorLog::LogError(VbErr::PathFileAccessError, QStringLiteral("OwedWork:Read "),
                                       QStringLiteral("The record of owed work %1 cannot be read; it is carried over "
                                                      "into the store later.")
                                           .arg(path));
                continue;
            }
            QStringList dropped;
            for (const Entry& e : OwedWork::Parse(*bytes, &dropped))
                insert(*db, carried(e));
            if (!dropped.isEmpty())
                logLeftOut("OwedWork:Read ", QStringLiteral("Lines of the record of owed work"), dropped);
            JetCatalog::Query(*db, QStringLiteral("INSERT INTO Carried (File) VALUES (?)"), {file});
            done << path;
            forget << file;
        }
        change.commit();
    }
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
}

// Runs an operation on the store after the carry-over, its failures logged
// under the tag: fallback is what the caller gets then.
template <typename T, typename F>
T guarded(const char* tag, T fallback, F&& operation)
{
    try {
        carryOver();
    } catch (const VanError& e) {
        // The store goes on without it; the record stays for a later try.
        ErrorLog::LogError(e.Number, QString::fromLatin1(tag) + e.Source, e.Description);
    }
    try {
        return operation();
    } catch (const VanError& e) {
        ErrorLog::LogError(e.Number, QString::fromLatin1(tag) + e.Source, e.Description);
        return fallback;
    }
}

// Every entry the program stores, those left out taken off.
QList<Entry> readAll(const QSqlDatabase& db)
{
    Rows r = rows(db);
    dropForeign(db, r.Foreign);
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
    return guarded("OwedWork:Read ", QList<Entry>(), [] {
        const std::optional<QSqlDatabase> db = database(false);
        return db ? readAll(*db) : QList<Entry>();
    });
}

QList<Entry> OwedWork::ReadAllIn(const QString& cacheFolder)
{
    const QString path = Paths::Join(cacheFolder, QStringLiteral("OwedWork.db"));
    if (standing(path) != Standing::File)
        return {};
    QList<Entry> entries;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnectionIn);
        try {
            openOn(db, path, false, true);
            entries = rows(db).Entries;
        } catch (const VanError& e) {
            ErrorLog::LogError(e.Number, QStringLiteral("OwedWork:ReadAllIn ") + e.Source, e.Description);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(kConnectionIn);
    return entries;
}

std::optional<Entry> OwedWork::Put(const Entry& entry)
{
    return Replace(entry, {});
}

bool OwedWork::Add(const Entry& entry)
{
    return Put(entry).has_value();
}

std::optional<Entry> OwedWork::Replace(const Entry& entry, const QList<Entry>& off)
{
    return guarded("OwedWork:Add ", std::optional<Entry>(), [&]() -> std::optional<Entry> {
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

bool OwedWork::Remove(const Entry& entry)
{
    return guarded("OwedWork:Remove ", false, [&] {
        const std::optional<QSqlDatabase> db = database(false);
        if (!db)
            return true;
        Change change(*db);
        change.remove([&](const Entry& e) { return ofWork(e, entry) && change.ours(e); });
        change.commit();
        return true;
    });
}

bool OwedWork::RemoveRecorded(const QList<Entry>& entries)
{
    return guarded("OwedWork:Remove ", false, [&] {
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
}
