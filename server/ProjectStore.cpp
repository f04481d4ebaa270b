/*
 * Keeps a project's reports, users and committed uploads in SQLite, with each report's checksum
 * and block size mirrored in two vectors indexed by report number. Changes go to the database
 * first and to the vectors after, and a rollback reloads the vectors from the table. Those calls
 * share m_db, the cached statements and the vectors without a lock, so callers must not run them
 * at the same time as a change. Snapshots go another way: each borrows a connection from a small
 * pool guarded by m_readerMutex and gives it back when it ends.
 */
#include "server/ProjectStore.h"

#include "core/VanError.h"

#include <QFile>
#include <QScopeGuard>

#include <sqlite3.h>

#include <memory>

namespace {

// Finalizes a one-off statement when its scope ends, also when fail raises halfway.
struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// Bounds both loadChecksums and putReport. With a report at the top number the vectors have
// 10000000 entries of 2 and 4 bytes, about 60 MB.
constexpr qint32 kMaxNumber = 9999999; // keeps the in-memory table small
// Snapshot connections kept open between reads; more are closed when done.
constexpr size_t kIdleReaders = 2;

void bindText(sqlite3_stmt* s, int i, const QString& text)
{
    // The UTF-8 copy ends with this function, before the statement is stepped, so SQLITE_TRANSIENT
    // has SQLite take its own copy.
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(s, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

QString columnText(sqlite3_stmt* s, int i)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i));
}

// Makes a deep copy, since SQLite's buffer is gone after the next step, reset or finalize of the
// statement.
QByteArray columnBlob(sqlite3_stmt* s, int i)
{
    return QByteArray(static_cast<const char*>(sqlite3_column_blob(s, i)), sqlite3_column_bytes(s, i));
}

} // namespace

// The destructor does not run when a constructor throws, so the guard closes the handle until
// everything below has succeeded. SQLite sets m_db even when opening fails, which lets fail read
// the message from it.
ProjectStore::ProjectStore(const QString& path) : m_path(path)
{
    // A store that can't be made ready (a full disk) leaves no handle open:
    // requests that find it so would each leak one.
    auto closeOnFailure = qScopeGuard([this] { sqlite3_close_v2(m_db); });
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK)
        fail("open");
    // Set before the first statement, so that a lock held by another connection is waited for up
    // to 5 seconds instead of failing at once.
    sqlite3_busy_timeout(m_db, 5000);
    exec("PRAGMA journal_mode=WAL");
    // In WAL mode a lower level could lose the last commits on a power cut; FULL syncs the log at
    // each commit.
    exec("PRAGMA synchronous=FULL");
    exec("CREATE TABLE IF NOT EXISTS reports (number INTEGER PRIMARY KEY, checksum INTEGER NOT NULL, block BLOB NOT NULL)");
    exec("CREATE TABLE IF NOT EXISTS users (name TEXT NOT NULL UNIQUE COLLATE NOCASE)");
    // All four columns make the key: the same content sent by another user or with another code is
    // a separate upload.
    exec("CREATE TABLE IF NOT EXISTS uploads (name TEXT NOT NULL, digest BLOB NOT NULL, user TEXT NOT NULL, "
         "code INTEGER NOT NULL, reply TEXT NOT NULL, PRIMARY KEY (name, digest, user, code))");
    exec("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value BLOB)");
    loadChecksums();
    closeOnFailure.dismiss();
}

// Rebuilds the vectors from the table. Rows come in ascending order, so the last one in range
// gives m_last. Reports 1, 2 and 5 make vectors of 6 entries, where 0, 3 and 4 stay 0 and m_last
// is 5.
void ProjectStore::loadChecksums()
{
    m_sums.clear();
    m_sizes.clear();
    m_last = 0;
    Stmt s(prepare("SELECT number, checksum, length(block) FROM reports ORDER BY number"));
    while (sqlite3_step(s.get()) == SQLITE_ROW) {
        const qint64 n = sqlite3_column_int64(s.get(), 0);
        if (n < 1 || n > kMaxNumber)
            continue;
        if (size_t(n) >= m_sums.size()) {
            m_sums.resize(size_t(n) + 1, 0);
            m_sizes.resize(size_t(n) + 1, 0);
        }
        m_sums[size_t(n)] = qint16(sqlite3_column_int(s.get(), 1));
        m_sizes[size_t(n)] = qint32(sqlite3_column_int64(s.get(), 2));
        m_last = qint32(n);
    }
}

// Snapshots keep a reference to the store and return their connection to it, so they must all have
// ended before this runs.
ProjectStore::~ProjectStore()
{
    for (const Reader& r : m_idleReaders)
        close(r);
    for (sqlite3_stmt* s : std::as_const(m_statements))
        sqlite3_finalize(s);
    sqlite3_close_v2(m_db);
}

// Takes an idle connection or opens a new one, waiting until a slot is free. m_readers counts idle
// connections as well, so reusing one leaves it unchanged. With 6 large reads running, a seventh
// waits while a small one can still take one of the other 2 slots.
ProjectStore::Reader ProjectStore::takeReader(Snapshot::Size size) const
{
    const bool large = size == Snapshot::Size::Large;
    {
        std::unique_lock lock(m_readerMutex);
        m_readerFree.wait(lock, [&] {
            return (!large || m_largeReads < MaxLargeSnapshots) && (!m_idleReaders.empty() || m_readers < MaxSnapshots);
        });
        m_largeReads += large;
        if (!m_idleReaders.empty()) {
            const Reader r = m_idleReaders.back();
            m_idleReaders.pop_back();
            return r;
        }
        // The slot is counted before the file is opened, because opening happens outside the lock
        // and other threads could otherwise pass MaxSnapshots meanwhile.
        ++m_readers;
    }
    Reader r;
    auto failed = [&](const char* what) {
        // The message belongs to the connection, so it is copied before close. Giving back an
        // empty Reader then undoes the counts made above.
        const QString message = QString::fromUtf8(r.db ? sqlite3_errmsg(r.db) : "out of memory");
        close(r);
        giveBack(Reader{}, size);
        Raise(VbErr::DeviceIOError,
              QStringLiteral("Report store %1 (%2): %3").arg(QString::fromLatin1(what), m_path, message));
    };
    // Without SQLITE_OPEN_CREATE a missing file is an error here and not a new empty store.
    // query_only then makes SQLite refuse writes on this connection.
    if (sqlite3_open_v2(QFile::encodeName(m_path).constData(), &r.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        failed("open for reading");
    sqlite3_busy_timeout(r.db, 5000);
    // The blocks are read once each; the system's file cache holds them.
    if (sqlite3_exec(r.db, "PRAGMA query_only=1; PRAGMA cache_size=-256", nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(r.db, "SELECT block FROM reports WHERE number = ?", -1, &r.block, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(r.db, "SELECT length(block) FROM reports WHERE number = ?", -1, &r.size, nullptr) != SQLITE_OK)
        failed("prepare for reading");
    return r;
}

// Keeps the connection idle or drops it from the count and closes it after the lock is released.
// When 8 snapshots end together, the first 2 connections stay open and m_readers falls from 8 to
// 2.
void ProjectStore::giveBack(Reader reader, Snapshot::Size size) const
{
    {
        std::lock_guard lock(m_readerMutex);
        m_largeReads -= size == Snapshot::Size::Large;
        if (reader.db && m_idleReaders.size() < kIdleReaders) {
            m_idleReaders.push_back(reader);
            // Emptied so that the close below leaves the connection just put in the idle list
            // open.
            reader = Reader{};
        } else {
            --m_readers;
        }
    }
    close(reader);
    // A small read may wait where a large one may not go on.
    m_readerFree.notify_all();
}

void ProjectStore::close(Reader reader)
{
    sqlite3_finalize(reader.block);
    sqlite3_finalize(reader.size);
    if (reader.db)
        sqlite3_close_v2(reader.db);
}

// A plain BEGIN takes no lock yet: the state the snapshot sees is fixed by its first read, not
// here. On failure the reader goes back at once, as the destructor will not run.
ProjectStore::Snapshot::Snapshot(const ProjectStore& store, Size size) : m_store(store), m_sizeClass(size)
{
    const Reader r = store.takeReader(size);
    m_db = r.db;
    m_block = r.block;
    m_size = r.size;
    if (sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
        store.giveBack(r, size);
        Raise(VbErr::DeviceIOError, QStringLiteral("Report store begin read (%1): %2").arg(store.m_path, message));
    }
}

ProjectStore::Snapshot::~Snapshot()
{
    // Ends the read transaction before the connection is reused. Left open, it would make the next
    // snapshot's BEGIN fail and hold on to an old state of the store.
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_store.giveBack(Reader{m_db, m_block, m_size}, m_sizeClass);
}

std::optional<QByteArray> ProjectStore::Snapshot::block(qint32 number)
{
    // A call that found no report or failed leaves the statement unreset, so each call starts with
    // a reset; new values can't be bound without it.
    sqlite3_reset(m_block);
    sqlite3_bind_int64(m_block, 1, number);
    const int step = sqlite3_step(m_block);
    if (step == SQLITE_DONE)
        return std::nullopt;
    if (step != SQLITE_ROW)
        Raise(VbErr::DeviceIOError, QStringLiteral("Report store read report (%1): %2")
                                        .arg(m_store.m_path, QString::fromUtf8(sqlite3_errmsg(m_db))));
    QByteArray out = columnBlob(m_block, 0);
    sqlite3_reset(m_block);
    return out;
}

qint64 ProjectStore::Snapshot::blockSize(qint32 number)
{
    sqlite3_reset(m_size);
    sqlite3_bind_int64(m_size, 1, number);
    const qint64 size = sqlite3_step(m_size) == SQLITE_ROW ? sqlite3_column_int64(m_size, 0) : 0;
    sqlite3_reset(m_size);
    return size;
}

// The map compares the pointer and not the text, so pass string literals: a reused buffer at the
// same address would bring back the statement of an earlier text. The store keeps ownership;
// callers must not finalize the result.
sqlite3_stmt* ProjectStore::cached(const char* sql) const
{
    sqlite3_stmt*& s = m_statements[sql];
    if (!s)
        s = prepare(sql);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return s;
}

// Reads the last error of m_db, so call it before any other SQLite call on that connection.
void ProjectStore::fail(const char* what) const
{
    Raise(VbErr::DeviceIOError, QStringLiteral("Report store %1 (%2): %3")
                                    .arg(QString::fromLatin1(what), m_path, QString::fromUtf8(sqlite3_errmsg(m_db))));
}

void ProjectStore::exec(const char* sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(sql);
}

sqlite3_stmt* ProjectStore::prepare(const char* sql) const
{
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr) != SQLITE_OK)
        fail(sql);
    return s;
}

void ProjectStore::begin()
{
    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and
    // not at the first change halfway through.
    exec("BEGIN IMMEDIATE");
}

void ProjectStore::commit()
{
    exec("COMMIT");
}

void ProjectStore::rollback()
{
    // The result is ignored on purpose: SQLite may have rolled back by itself already, and raising
    // here would replace the error that transaction is about to rethrow.
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    // The memory table may hold changes of the failed transaction.
    loadChecksums();
}

qint32 ProjectStore::lastNumber() const
{
    return m_last;
}

bool ProjectStore::hasReport(qint32 number) const
{
    return checksum(number) != 0;
}

// Numbers outside the vector give 0, the same as a gap, which lets hasReport take any number.
qint16 ProjectStore::checksum(qint32 number) const
{
    return number > 0 && size_t(number) < m_sums.size() ? m_sums[size_t(number)] : qint16(0);
}

QList<qint32> ProjectStore::numbers() const
{
    QList<qint32> out;
    for (size_t n = 1; n < m_sums.size(); ++n)
        if (m_sums[n] != 0)
            out.append(qint32(n));
    return out;
}

std::optional<QByteArray> ProjectStore::block(qint32 number) const
{
    // Answers from memory first, so a missing report costs no query.
    if (!hasReport(number))
        return std::nullopt;
    sqlite3_stmt* s = cached("SELECT block FROM reports WHERE number = ?");
    sqlite3_bind_int64(s, 1, number);
    if (sqlite3_step(s) != SQLITE_ROW)
        return std::nullopt;
    return columnBlob(s, 0);
}

qint64 ProjectStore::blockSize(qint32 number) const
{
    return hasReport(number) ? m_sizes[size_t(number)] : 0;
}

QString ProjectStore::groupChecksums(qint64 first, qint64 size, qint64 groups) const
{
    if (first < 1 || size < 1 || groups < 1 || groups > 1000000)
        Raise(VbErr::InvalidProcedureCall, QStringLiteral("Checksums are asked for 1 to 1000000 groups of 1 or more reports, "
                                                          "from report 1 or later."));
    QString out;
    out.reserve(qsizetype(groups * 4));
    const qint64 last = qint64(m_sums.size()) - 1;
    // Once a group reaches past the highest number, it and every later group
    // hold nothing more: no group's end is counted beyond it, so no sum of
    // numbers can overflow however large the groups.
    qint64 from = first;
    for (qint64 g = 0; g < groups; ++g) {
        qint64 sum = 0;
        if (from <= last) {
            // With checksums 100, 200 and 300 for reports 1 to 3 and groups of 2 from report 1,
            // the first group ends at 2 and sums to 300, "012C"; the second is cut at 3 and also
            // gives "012C"; a third is "0000".
            const qint64 to = size > last - from ? last : from + size - 1;
            for (qint64 n = from; n <= to; ++n)
                sum += m_sums[size_t(n)];
            from = to + 1;
        }
        out += QStringLiteral("%1").arg(sum % 32768, 4, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

// The checksum must not be 0, which stands for no report in the vectors. They change only after
// the statement succeeded, so a failed store leaves them as they were.
void ProjectStore::putReport(qint32 number, const QByteArray& block, qint16 checksum)
{
    if (number < 1 || number > kMaxNumber)
        Raise(VbErr::InvalidProcedureCall, QStringLiteral("Report numbers run from 1 to %1.").arg(kMaxNumber));
    sqlite3_stmt* s = cached("INSERT OR REPLACE INTO reports (number, checksum, block) VALUES (?, ?, ?)");
    sqlite3_bind_int64(s, 1, number);
    sqlite3_bind_int(s, 2, checksum);
    sqlite3_bind_blob(s, 3, block.constData(), int(block.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(s) != SQLITE_DONE)
        fail("store report");
    if (size_t(number) >= m_sums.size()) {
        m_sums.resize(size_t(number) + 1, 0);
        m_sizes.resize(size_t(number) + 1, 0);
    }
    m_sums[size_t(number)] = checksum;
    m_sizes[size_t(number)] = qint32(block.size());
    m_last = std::max(m_last, number);
}

void ProjectStore::setChecksum(qint32 number, qint16 checksum)
{
    sqlite3_stmt* s = cached("UPDATE reports SET checksum = ? WHERE number = ?");
    sqlite3_bind_int(s, 1, checksum);
    sqlite3_bind_int64(s, 2, number);
    if (sqlite3_step(s) != SQLITE_DONE)
        fail("store checksum");
    // An UPDATE that matches no row still succeeds, so a missing report is skipped here too;
    // writing its entry would make the gap look like a report.
    if (number > 0 && size_t(number) < m_sums.size() && m_sums[size_t(number)] != 0)
        m_sums[size_t(number)] = checksum;
}

void ProjectStore::deleteReport(qint32 number)
{
    Stmt s(prepare("DELETE FROM reports WHERE number = ?"));
    sqlite3_bind_int64(s.get(), 1, number);
    if (sqlite3_step(s.get()) != SQLITE_DONE)
        fail("delete report");
    if (number > 0 && size_t(number) < m_sums.size()) {
        m_sums[size_t(number)] = 0;
        m_sizes[size_t(number)] = 0;
    }
    // Steps down over gaps to the highest report left: with 1, 2 and 5 stored, deleting 5 passes 4
    // and 3 and stops at 2. The vectors keep their length.
    while (m_last > 0 && m_sums[size_t(m_last)] == 0)
        --m_last;
}

QStringList ProjectStore::users() const
{
    QStringList out;
    Stmt s(prepare("SELECT name FROM users ORDER BY rowid"));
    while (sqlite3_step(s.get()) == SQLITE_ROW)
        out.append(columnText(s.get(), 0));
    return out;
}

void ProjectStore::addUser(const QString& name)
{
    // OR IGNORE turns a clash with the UNIQUE column into a success that adds nothing.
    sqlite3_stmt* s = cached("INSERT OR IGNORE INTO users (name) VALUES (?)");
    bindText(s, 1, name);
    if (sqlite3_step(s) != SQLITE_DONE)
        fail("add user");
}

// Name and user are compared exactly here, unlike names in the users table, so they must be in the
// lower-case form they were recorded with.
std::optional<QString> ProjectStore::committedReply(const Upload& upload) const
{
    sqlite3_stmt* s = cached("SELECT reply FROM uploads WHERE name = ? AND digest = ? AND user = ? AND code = ?");
    bindText(s, 1, upload.name);
    sqlite3_bind_blob(s, 2, upload.digest.constData(), int(upload.digest.size()), SQLITE_TRANSIENT);
    bindText(s, 3, upload.user);
    sqlite3_bind_int(s, 4, upload.code);
    if (sqlite3_step(s) != SQLITE_ROW)
        return std::nullopt;
    const QString reply = columnText(s, 0);
    // The reply is copied by now; a statement left on its row would keep its read open until the
    // next use.
    sqlite3_reset(s);
    return reply;
}

// Run inside the transaction that stores the report, a rollback removes this row as well, and the
// same upload sent again is then treated as new.
void ProjectStore::recordUpload(const Upload& upload, const QString& reply)
{
    sqlite3_stmt* s = cached("INSERT OR REPLACE INTO uploads (name, digest, user, code, reply) VALUES (?, ?, ?, ?, ?)");
    bindText(s, 1, upload.name);
    sqlite3_bind_blob(s, 2, upload.digest.constData(), int(upload.digest.size()), SQLITE_TRANSIENT);
    bindText(s, 3, upload.user);
    sqlite3_bind_int(s, 4, upload.code);
    bindText(s, 5, reply);
    if (sqlite3_step(s) != SQLITE_DONE)
        fail("record upload");
}

// A missing key gives an empty array, which looks the same as an empty stored value.
QByteArray ProjectStore::meta(const QString& key) const
{
    Stmt s(prepare("SELECT value FROM meta WHERE key = ?"));
    bindText(s.get(), 1, key);
    if (sqlite3_step(s.get()) != SQLITE_ROW)
        return {};
    return columnBlob(s.get(), 0);
}

void ProjectStore::setMeta(const QString& key, const QByteArray& value)
{
    Stmt s(prepare("INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)"));
    bindText(s.get(), 1, key);
    sqlite3_bind_blob(s.get(), 2, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(s.get()) != SQLITE_DONE)
        fail("store meta");
}

QByteArray ProjectStore::checksumBasis() const
{
    return meta(QStringLiteral("checksum basis"));
}

// Outside a transaction this commits on its own. Set it in the same transaction as the checksums
// it describes, so that a failure can't leave one without the other.
void ProjectStore::setChecksumBasis(const QByteArray& basis)
{
    setMeta(QStringLiteral("checksum basis"), basis);
}
