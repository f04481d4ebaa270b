/*
 * Opens, closes, checks and compacts project database files and keeps the statements prepared on
 * them. A connection is registered by Make, opened and set up by OpenOn, and closed and
 * unregistered by Release, in that order. clsProjectDB holds one such connection with caches of
 * statements and column lists that belong to it; the caches fill on first use, and
 * releaseConnection empties them before the connection goes. CompactDatabase uses connections of
 * its own and swaps a fresh copy in for the file as its last step.
 */
#include "cache/clsProjectDB.h"

#include "cache/DbErr.h"
#include "cache/GroupChecksums.h"
#include "cache/SqliteStatement.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The engine makes a new database file readable by every user and gives its
// journals the permissions of the database file.
void ProjectDbConnection::KeepOwnFile(const QString& path, bool create)
{
    if (path.isEmpty() || path.startsWith(u':'))
        return;
    const QByteArray local = QFile::encodeName(path);
    if (create) {
        // O_EXCL makes the file here only if none exists, private from its first moment; SQLite
        // then opens the empty file as a new database. If the file is already there, its
        // permissions are handled below.
        const int fd = ::open(local.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd >= 0) {
            ::close(fd);
            return;
        }
    }
    // Files an older program left open to others.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const QByteArray file = local + suffix;
        struct stat info {};
        // Only this user's own regular files are touched. The mask keeps the owner's bits alone:
        // 0644 becomes 0600. A failing chmod does not stop the opening.
        if (::stat(file.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
            && (info.st_mode & (S_IRWXG | S_IRWXO)))
            ::chmod(file.constData(), info.st_mode & S_IRWXU);
    }
}

// ---- connections --------------------------------------------------------------

QSqlDatabase ProjectDbConnection::Make()
{
    // Qt's connection names are shared by the whole process, and adding a name again replaces the
    // earlier connection, so each call takes a fresh number; the counter is atomic for calls from
    // several threads.
    static std::atomic<quint64> counter{0};
    const QString name = QStringLiteral("vt-projectdb-%1").arg(++counter);
    return QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
}

// db must come from Make. On failure it is closed if it had been opened, but it stays registered,
// so the caller has to Release it.
void ProjectDbConnection::OpenOn(QSqlDatabase& db, const QString& path, qint32 mode, bool create)
{
    // Only the two low bits count: 1 is read-only; 0, 2 and 3 are read-write.
    const bool readOnly = (mode & 3) == 1;
    // SQLite would make an empty file where none is: a missing database is an
    // error, so a wrong path is never taken for an empty project.
    if (!create && !QFileInfo(path).isFile()) {
        // Something else in its place is named as what it is.
        const QFileInfo there(path);
        if (there.isDir())
            Raise(DbErr::EngineFailure, Local::ResolveLocString(10885, {QStringLiteral("$File"), QDir::toNativeSeparators(path)}));
        if (there.exists() || there.isSymLink())
            Raise(DbErr::EngineFailure, Local::ResolveLocString(10886, {QStringLiteral("$File"), QDir::toNativeSeparators(path)}));
        Raise(DbErr::EngineFailure, QStringLiteral("Could not find file '%1'.").arg(path));
    }
    KeepOwnFile(path, create);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(clsProjectDB::ConnectionTimeout * 1000);
    if (readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setDatabaseName(path);
    db.setConnectOptions(options);
    if (!db.open())
        throw DbErr::EngineError(DbErr::EngineFailure,
                                 QStringLiteral("Can't open the database '%1': %2").arg(path, db.lastError().text()),
                                 DbErr::ResultCode(db.lastError()));
    try {
        JetSql::Install(db);
        const QVariant handle = db.driver()->handle();
        sqlite3* const engine = *static_cast<sqlite3* const*>(handle.constData());
        if (!GroupChecksums::Register(engine))
            Raise(DbErr::EngineFailure, QStringLiteral("The database functions could not be registered."));
        // SQLite reads the file at the first statement; a damaged file shows
        // here, and so does a disk that has no room for the shared-memory
        // file even a reader needs.
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
            const QSqlError error = probe.lastError();
            DbErr::EngineError failure(DbErr::EngineFailure, {}, DbErr::ResultCode(error));
            if (failure.IsDamage()) {
                failure.Description = QStringLiteral("Unrecognized database format '%1'. %2").arg(path, error.databaseText());
            } else {
                QString cause = error.databaseText();
                if (const int system = sqlite3_system_errno(engine))
                    cause += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(system)));
                failure.Description = DbErr::CannotRead(path, cause);
            }
            throw failure;
        }
        // Ends the read the probe began; SQLite refuses to switch to WAL while another statement
        // of the connection is still active.
        probe.finish();
        if (!readOnly) {
            // Readers go on while one connection writes; a crash between two
            // writes loses at most the last, never the file.
            JetCatalog::Query(db, QStringLiteral("PRAGMA journal_mode=WAL"));
            JetCatalog::Query(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
        }
    } catch (...) {
        db.close();
        throw;
    }
}

// The name is read first because the reset db no longer has one, and db is reset before
// removeDatabase because Qt expects no copy to be left. Copies handed out by
// clsProjectDB::Connection must be gone by then too.
void ProjectDbConnection::Release(QSqlDatabase& db)
{
    const QString name = db.connectionName();
    db.close();
    db = QSqlDatabase();
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
}

// Missing files are passed over. No connection may have the database open: a -wal file can hold
// committed changes not yet in the database file.
void ProjectDbConnection::RemoveJournals(const QString& path, bool withFile)
{
    if (withFile)
        QFile::remove(path);
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

void ProjectDbConnection::ReplaceFile(const QString& source, const QString& target)
{
    // rename puts the source in place of an existing target in one step, where QFile::rename would
    // refuse. Both paths have to be on the same file system.
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0)
        Raise(VbErr::PathFileAccessError, QStringLiteral("Can't rename %1 to %2.").arg(source, target));
}

sqlite3_vfs& ProjectDbConnection::FileLayer()
{
    sqlite3_vfs* const vfs = sqlite3_vfs_find(nullptr);
    if (!vfs)
        Raise(DbErr::EngineFailure, QStringLiteral("The database engine has no file layer."));
    return *vfs;
}

// Reads the whole file in order through SQLite's file layer, so that a failing block shows up with
// SQLite's result code and the system's cause. The content is thrown away.
void ProjectDbConnection::ReadThrough(const QString& path)
{
    sqlite3_vfs* const vfs = &FileLayer();
    const QByteArray name = QFile::encodeName(path);
    // The layer leaves it to the caller to provide szOsFile bytes for its file object. They start
    // zeroed, so pMethods is null until xOpen sets it.
    std::vector<char> handle(size_t(vfs->szOsFile));
    auto* const file = reinterpret_cast<sqlite3_file*>(handle.data());
    int flags = 0;
    int result = vfs->xOpen(vfs, name.constData(), file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &flags);
    if (result == SQLITE_OK) {
        sqlite3_int64 size = 0;
        result = file->pMethods->xFileSize(file, &size);
        std::vector<char> block(size_t(1) << 16);
        // The last read is cut to what is left, since reading past the end is an error: 100000
        // bytes are read as 65536 and 34464.
        for (sqlite3_int64 at = 0; result == SQLITE_OK && at < size; at += sqlite3_int64(block.size()))
            result = file->pMethods->xRead(file, block.data(),
                                           int(std::min<sqlite3_int64>(sqlite3_int64(block.size()), size - at)), at);
    }
    // The system's cause is taken before the file is closed, which may set another.
    const int system = result == SQLITE_OK ? 0 : vfs->xGetLastError(vfs, 0, nullptr);
    // pMethods decides here, not result: a failed xOpen may still leave a file object that has to
    // be closed.
    if (file->pMethods)
        file->pMethods->xClose(file);
    if (result == SQLITE_OK)
        return;
    QString cause = QString::fromUtf8(sqlite3_errstr(result));
    if (system)
        cause += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(system)));
    throw DbErr::EngineError(DbErr::EngineFailure, DbErr::CannotRead(path, cause), result);
}

ProjectDbConnection::ProjectDbConnection(const QString& path, qint32 mode, bool create) : m_db(Make())
{
    try {
        OpenOn(m_db, path, mode, create);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the registered connection is
        // released here.
        Release(m_db);
        throw;
    }
}

ProjectDbConnection::~ProjectDbConnection()
{
    close();
}

void ProjectDbConnection::close()
{
    if (m_db.isValid())
        Release(m_db);
}

// ---- the object's connection ---------------------------------------------------

clsProjectDB::clsProjectDB() = default;

clsProjectDB::~clsProjectDB()
{
    releaseConnection();
}

QString clsProjectDB::Provider() const
{
    return mvntProvider;
}

void clsProjectDB::setProvider(const QString& value)
{
    mvntProvider = value;
}

bool clsProjectDB::IsOpen() const
{
    return mobjDbConnection && mobjDbConnection->isOpen();
}

QSqlDatabase clsProjectDB::Connection() const
{
    return mobjDbConnection ? *mobjDbConnection : QSqlDatabase();
}

QSqlDatabase& clsProjectDB::connection()
{
    if (!IsOpen())
        Raise(DbErr::ObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
    return *mobjDbConnection;
}

void clsProjectDB::releaseConnection()
{
    // Statements go before their connection.
    for (auto& step : m_unitSteps)
        step.reset();
    m_native.clear();
    m_statements.clear();
    m_columns.clear();
    if (mobjDbConnection) {
        ProjectDbConnection::Release(*mobjDbConnection);
        mobjDbConnection.reset();
    }
}

clsProjectDB::TableColumns& clsProjectDB::columnsOf(const QString& table)
{
    auto it = m_columns.find(table);
    if (it == m_columns.end())
        it = m_columns.insert(table, std::make_shared<TableColumns>(TableColumns{JetCatalog(connection()).Columns(table), {}, {}}));
    return **it;
}

QSqlQuery& clsProjectDB::prepared(const QString& sql)
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        QSqlQuery q(connection());
        if (!q.prepare(sql))
            DbErr::RaiseSqlError(q.lastError());
        it = m_statements.insert(sql, q);
    }
    return *it;
}

// The exact SQL text is the key of the cached statement, so values belong in the "?" parameters;
// written into the text, they would add a statement for each new value.
void clsProjectDB::execBound(const QString& sql, const QVariantList& values)
{
    auto it = m_native.find(sql);
    if (it == m_native.end())
        it = m_native.insert(sql, std::make_shared<SqliteStatement>(SqliteStatement::Handle(connection()), sql));
    // Held while it runs: nothing it calls may let it go, but a copy costs nothing.
    const std::shared_ptr<SqliteStatement> statement = *it;
    statement->Exec(values);
}

// Each step has its own slot, indexed by the enum value and prepared at first use. The local copy
// keeps the statement alive until Exec returns.
void clsProjectDB::runUnitStep(DbTransaction::Step step)
{
    auto& statement = m_unitSteps[size_t(step)];
    if (!statement)
        statement = std::make_shared<SqliteStatement>(SqliteStatement::Handle(connection()),
                                                      QString::fromLatin1(DbTransaction::Sql(step)));
    const std::shared_ptr<SqliteStatement> held = statement;
    held->Exec({});
}

void clsProjectDB::OpenDb(const QString& strDbPathname, qint32 lngConnectionMode)
{
    withErrorTag("ProjectDB:OpenDb ", [&] {
        setProvider(DatabaseProviders::Jet);
        // A connection still held is let go; an unopened one stays with the
        // object until the next CloseDb, which reports its state.
        releaseConnection();
        // Held before it is opened: if OpenOn throws, IsOpen is false, and CloseDb logs the state
        // and releases it.
        mobjDbConnection = ProjectDbConnection::Make();
        ProjectDbConnection::OpenOn(*mobjDbConnection, strDbPathname, lngConnectionMode);
    });
}

void clsProjectDB::CloseDb()
{
    withErrorTag("ProjectDB:CloseDb ", [&] {
        if (!mobjDbConnection)
            return;
        if (!mobjDbConnection->isOpen())
            ErrorLog::LogError(0, QStringLiteral("clsProjectDb:CloseDb"), QStringLiteral("State = 0"));
        releaseConnection();
    });
}

// Writes a compacted copy, tests it, and renames it over the original. A failure before the rename
// leaves the original under its name.
void clsProjectDB::CompactDatabase(const QString& strSubdir)
{
    try {
        const QString home = Settings().gstrDatabaseHome;
        const QString path = Paths::Resolve(home, Paths::ProjectFileName(strSubdir, QStringLiteral(".mdb")));
        const QString copy = Paths::Resolve(home, strSubdir + u'\\' + QLatin1String(CompactFileName));
        // A copy left by an earlier failed compaction would make VACUUM INTO fail.
        ProjectDbConnection::RemoveJournals(copy, true);
        // The engine copies into an empty file as into a new one.
        ProjectDbConnection::KeepOwnFile(copy, true);
        {
            ProjectDbConnection source(path, dbReadWriteShared);
            QSqlQuery vacuum(source.db());
            vacuum.prepare(QStringLiteral("VACUUM INTO ?"));
            vacuum.addBindValue(copy);
            if (!vacuum.exec())
                DbErr::RaiseSqlError(vacuum.lastError());
            vacuum.finish();
            // Folds the journal into the file and proves no other connection
            // has it open; the journal must not outlive the file it belongs to.
            QSqlQuery mode(source.db());
            if (!mode.exec(QStringLiteral("PRAGMA journal_mode=DELETE")))
                DbErr::RaiseSqlError(mode.lastError());
            if (!mode.next() || mode.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
                Raise(DbErr::EngineFailure, QStringLiteral("The database '%1' is in use by another connection.").arg(path));
        }
        {
            // Opening runs OpenOn's checks on the copy and turns WAL on in it; a copy that cannot
            // be read raises before the original is replaced.
            ProjectDbConnection compacted(copy, dbReadWriteShared);
        }
        ProjectDbConnection::RemoveJournals(copy);
        // Must come before the rename: a -wal file left under this name would be taken for the new
        // file's journal.
        ProjectDbConnection::RemoveJournals(path);
        ProjectDbConnection::ReplaceFile(copy, path);
    } catch (VanError& e) {
        e.Source = QStringLiteral("ProjectDb:CompactDatabase ");
        throw;
    } catch (const std::exception& e) {
        throw VanError(VbErr::InternalError, QString::fromLocal8Bit(e.what()), QStringLiteral("ProjectDb:CompactDatabase "));
    }
}
