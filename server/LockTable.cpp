/*
 * Grants and releases named locks, held in a hash from normalised name to holder, with a second
 * hash counting the locks of each owner. Callers' names pass through key() first, so different
 * spellings of one path meet in one entry. A new lock goes through hold() and a removed one
 * through release(), which keep both hashes and the optional SQLite store in step. Until keepIn()
 * attaches a store, locks live in memory only. With one, the disk is changed before memory, so a
 * failed write raises and leaves the hashes as they were.
 */
#include "server/LockTable.h"

#include "server/WindowsNames.h"

#include "core/VanError.h"

#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QStringList>

#include <sqlite3.h>

// The locks on disk: one row per lock, written before the lock is answered.
class LockTable::Store {
public:
    // The guard is needed because a destructor doesn't run for an object whose constructor throws.
    explicit Store(const QString& path) : m_path(path)
    {
        // A file that can't be made ready leaves no handle open.
        auto closeOnFailure = qScopeGuard([this] { sqlite3_close_v2(m_db); });
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr)
            != SQLITE_OK)
            fail("open");
        // Waits up to 5000 ms for another connection's lock on the file before a statement fails
        // as busy.
        sqlite3_busy_timeout(m_db, 5000);
        exec("PRAGMA journal_mode=WAL");
        // In WAL mode, FULL syncs the log at each commit, so a lock already answered survives a
        // power loss.
        exec("PRAGMA synchronous=FULL");
        exec("CREATE TABLE IF NOT EXISTS locks (name TEXT PRIMARY KEY, user TEXT NOT NULL, owner TEXT NOT NULL, "
             "since INTEGER NOT NULL)");
        closeOnFailure.dismiss();
    }
    ~Store() { sqlite3_close_v2(m_db); }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    template <class F>
    void forEach(F&& f)
    {
        Statement s(*this, "SELECT name, user, owner, since FROM locks");
        int rc;
        while ((rc = sqlite3_step(s.s)) == SQLITE_ROW)
            f(text(s.s, 0), text(s.s, 1), text(s.s, 2), sqlite3_column_int64(s.s, 3));
        // A read that stops early raises, so a partial list never passes for the whole one.
        if (rc != SQLITE_DONE)
            fail("read");
    }
    void put(const QString& name, const QString& user, const QString& owner, qint64 since)
    {
        Statement s(*this, "INSERT OR REPLACE INTO locks (name, user, owner, since) VALUES (?, ?, ?, ?)");
        bind(s.s, 1, name);
        bind(s.s, 2, user);
        bind(s.s, 3, owner);
        sqlite3_bind_int64(s.s, 4, since);
        if (sqlite3_step(s.s) != SQLITE_DONE)
            fail("write");
    }
    void remove(const QString& name)
    {
        Statement s(*this, "DELETE FROM locks WHERE name = ?");
        bind(s.s, 1, name);
        if (sqlite3_step(s.s) != SQLITE_DONE)
            fail("write");
    }

private:
    // Finalizes the statement on every way out, also when a failed step raises.
    struct Statement {
        sqlite3_stmt* s = nullptr;
        Statement(Store& store, const char* sql)
        {
            if (sqlite3_prepare_v2(store.m_db, sql, -1, &s, nullptr) != SQLITE_OK)
                store.fail("prepare");
        }
        ~Statement() { sqlite3_finalize(s); }
    };
    static void bind(sqlite3_stmt* s, int i, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, since utf8 is gone when this function
        // returns. Parameters count from 1, while the columns in text() count from 0.
        sqlite3_bind_text(s, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    static QString text(sqlite3_stmt* s, int i)
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i));
    }
    void exec(const char* sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql);
    }
    [[noreturn]] void fail(const char* what) const
    {
        Raise(VbErr::DeviceIOError, QStringLiteral("Lock store %1 (%2): %3")
                                        .arg(QString::fromLatin1(what), m_path, QString::fromUtf8(sqlite3_errmsg(m_db))));
    }

    QString m_path;
    sqlite3* m_db = nullptr;
};

LockTable::LockTable(qsizetype maxLocks, qsizetype maxOwnerLocks) : m_maxLocks(maxLocks), m_maxOwnerLocks(maxOwnerLocks) {}

LockTable::~LockTable() = default;

// Replaces the locks in memory with those in the file; locks held before are not copied into it.
// The store is opened first, so a file that can't be opened leaves the current locks alone.
void LockTable::keepIn(const QString& path)
{
    auto store = std::make_unique<Store>(path);
    m_locks.clear();
    m_owned.clear();
    // Every lock kept is held again, also beyond caps lowered meanwhile.
    store->forEach([&](const QString& name, const QString& user, const QString& owner, qint64 since) {
        m_locks.insert(name, Holder{user, owner, QDateTime::fromMSecsSinceEpoch(since)});
        ++m_owned[owner];
    });
    m_store = std::move(store);
}

// The key must not be held yet, or the owner's count would rise twice for one lock.
void LockTable::hold(const QString& key, const Holder& holder)
{
    if (m_store)
        m_store->put(key, holder.user, holder.owner, holder.since.toMSecsSinceEpoch());
    m_locks.insert(key, holder);
    ++m_owned[holder.owner];
}

// Splits at either slash, drops empty and "." parts, and lower-cases the rest: "/Sub//./Plan.TXT."
// becomes "sub\plan.txt". Raises for a name that can't be locked.
QString LockTable::key(const QString& name)
{
    const QString trimmed = name.trimmed();
    auto refuse = [&](const QString& why) {
        Raise(VbErr::BadFileNameOrNumber,
              QStringLiteral("\"%1\" can't be locked: %2").arg(trimmed.left(MaxNameLength), why));
    };
    if (trimmed.size() > MaxNameLength)
        refuse(QStringLiteral("the name is longer than %1 characters.").arg(MaxNameLength));
    QStringList parts;
    QString part;
    auto endPart = [&] {
        if (part.isEmpty() || part == u".") {
            part.clear();
            return;
        }
        // "x." is "x", and ".." or "..." leads out of the folder.
        part = WindowsNames::WithoutTrailingDotsAndBlanks(part);
        if (part.isEmpty())
            refuse(QStringLiteral("a name can't lead out of its folder."));
        parts.append(part.toLower());
        part.clear();
    };
    for (QChar c : trimmed) {
        if (WindowsNames::IsControl(c) || c == u':')
            refuse(QStringLiteral("the name holds a control character or \":\"."));
        if (c == u'\\' || c == u'/')
            endPart();
        else
            part.append(c);
    }
    // The last part has no separator after it to end it.
    endPart();
    // Reached by names such as "/" or ".", whose parts were all dropped.
    if (parts.isEmpty())
        refuse(QStringLiteral("the name is empty."));
    return parts.join(u'\\');
}

// Answers "success" or a text naming the current holder; bad arguments and full caps raise
// instead. The caps are checked for new locks only, so a user can repeat a lock even when the
// table is full.
QString LockTable::lock(const QString& name, const QString& user, const QString& owner)
{
    if (name.trimmed().isEmpty() || user.trimmed().isEmpty())
        Raise(VbErr::InvalidProcedureCall, QStringLiteral("A lock needs a file name and a user name."));
    if (user.trimmed().size() > MaxNameLength)
        Raise(VbErr::InvalidProcedureCall, QStringLiteral("A user name has at most %1 characters.").arg(MaxNameLength));
    const QString k = key(name);
    auto it = m_locks.find(k);
    if (it == m_locks.end()) {
        if (m_locks.size() >= m_maxLocks)
            Raise(ErrTooManyLocks, QStringLiteral("Too many files: the server holds %1 locks already.").arg(m_maxLocks));
        // Without an owner the user counts as one. Lower case makes "Ann" and "ANN" share one
        // count.
        const QString by = (owner.trimmed().isEmpty() ? user : owner).trimmed().toLower();
        if (m_owned.value(by) >= m_maxOwnerLocks)
            Raise(ErrTooManyLocks, QStringLiteral("Too many files: %1 holds %2 locks already.").arg(by).arg(m_maxOwnerLocks));
        hold(k, Holder{user.trimmed(), by, QDateTime::currentDateTime()});
        return QStringLiteral("success");
    }
    // Repeating a lock keeps its first time and owner.
    if (it->user.compare(user.trimmed(), Qt::CaseInsensitive) == 0)
        return QStringLiteral("success");
    return QStringLiteral("Locked by %1 since %2: %3")
        .arg(it->user, QLocale::c().toString(it->since, QStringLiteral("dd-MMM-yyyy hh:mm:ss")), name);
}

// The iterator must point at a held lock. The owner's count is lowered before the erase, because
// the owner's name is read through the iterator.
void LockTable::release(QHash<QString, Holder>::iterator it)
{
    if (m_store)
        m_store->remove(it.key());
    auto owned = m_owned.find(it->owner);
    // An owner whose count reaches zero is dropped, so the hash holds no idle owners.
    if (owned != m_owned.end() && --*owned <= 0)
        m_owned.erase(owned);
    m_locks.erase(it);
}

// Returns false when nothing was locked under the name; a malformed name or a failed store write
// raises.
bool LockTable::unlock(const QString& name)
{
    auto it = m_locks.find(key(name));
    if (it == m_locks.end())
        return false;
    release(it);
    return true;
}

// Reports failure by its result instead of raising. True also covers a name that wasn't locked,
// since the result of unlock() is ignored.
bool LockTable::unlockAfterChange(const QString& name) noexcept
{
    try {
        unlock(name);
        return true;
    } catch (...) {
        return false;
    }
}

// A null string means the name isn't locked; a malformed name raises.
QString LockTable::holder(const QString& name) const
{
    auto it = m_locks.constFind(key(name));
    return it == m_locks.constEnd() ? QString() : it->user;
}
