#pragma once

#include "cache/DbTransaction.h"
#include "cache/JetCatalog.h"
#include "model/report/clsProblemReport.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <memory>
#include <optional>

class VanError;
class clsProjectConfiguration;
class SqliteStatement;
struct sqlite3_vfs;

// Open modes of a project database: an access part (1 read, 2 write, 3 both)
// plus a sharing part (12 exclusive, 16 shared). The exclusive modes keep other
// operations of the program out through the named lock on the database path,
// which their callers hold; the engine itself lets the program's own second
// connection and list queries in, waiting up to the time-out for a writer.
enum DbOpenModes : qint32 {
    dbReadShared = 17,
    dbReadWriteShared = 19,
    dbReadWriteExclusive = 15,
    dbWriteExclusive = 14,
};

// One connection to a project's cached database (the subdirectory's ".mdb" in
// its cache folder) and every operation on it. A caller makes an object, opens
// it, runs its operations and closes it; callers whose work can meet other work
// on the same file hold the named lock on the database path around it.
class clsProjectDB {
public:
    clsProjectDB();
    ~clsProjectDB();
    clsProjectDB(const clsProjectDB&) = delete;
    clsProjectDB& operator=(const clsProjectDB&) = delete;

    // Seconds a statement waits for another connection's write to end.
    static constexpr int ConnectionTimeout = 15;

    // ---- schema and creation
    // Creates the database file with every table and the status rows. It is
    // built under a temporary name and renamed into place when complete, so a
    // half-made file never stands under the database's name. The file must
    // not exist yet.
    void CreateDb(const QString& strDbPathname, const clsProjectConfiguration& project);
    void CreateStatusLookupTable(JetCatalog& objDatabase);
    void CreateAttachmentsTable(JetCatalog& objDatabase);
    void CreateHyperlinksTable(JetCatalog& objDatabase);
    // Adds the sort indexes of the report table (ListSql::SortIndexedColumns)
    // that the open database lacks. They serve only the list's sorts: a
    // failure is logged and passed over. Made after a synchronisation has
    // written its reports, which also brings older databases up to date.
    void AddSortIndexes();
    // True when the project's database has a readable Hyperlinks table; never raises.
    bool HyperlinksTableExists(const clsProjectConfiguration& project);
    void AddHyperlinksTable(const clsProjectConfiguration& project);
    void CreateUsersTable(JetCatalog& dbNewProject);

    // ---- connection
    void OpenDb(const QString& strDbPathname, qint32 lngConnectionMode);
    void CloseDb();
    // Compacts the cached database of the project (the cache folder, the
    // subdirectory and its ".mdb"). No connection to it may be open.
    void CompactDatabase(const QString& strSubdir);

    // ---- design update
    // Brings the report table's custom-field columns and indexes in line with
    // the project's fields, recomputes every stored checksum and compacts.
    void UpdateDatabaseDesign(const clsProjectConfiguration& project);
    // Whether the catalog's table has the column (index), names compared as
    // the engine compares them; false on any failure.
    static bool ColumnIsInTable(const JetCatalog& catalog, const QString& table, const QString& strColumnName);
    static bool IndexIsInTable(const JetCatalog& catalog, const QString& table, const QString& strIndexName);
    // Rewrites the checksum of every report through the open connection.
    void RecalculateChecksums(const clsProjectConfiguration& project);

    // ---- writing
    // Writes the report (title and names cut, AssignedTo and Checksum set on
    // the caller's object) with its child rows in one transaction.
    void UpdateProblemReport(clsProblemReport& udtQX, const clsProjectConfiguration& project);
    // True when an error of UpdateProblemReport comes from a value of the
    // report that does not convert (a date or number the server holds in a
    // form no client writes), not from the database: nothing of the report
    // was written, and the database is as before the call.
    static bool IsUnconvertibleValue(const VanError& e);
    void UpdateQxAttachments(const clsProblemReport& udtQX);
    void UpdateQxTransactions(const clsProblemReport& udtQX);
    void UpdateQxHyperlinks(const clsProblemReport& udtQX);

    // ---- reading
    // Runs a complete query; the result is read forward once, while the
    // connection stays open.
    QSqlQuery DoQuery(const QString& strSQL);
    // The same with values bound to the statement's "?" in order.
    QSqlQuery DoQuery(const QString& strSQL, const QVariantList& binds);
    // The report of that number with its custom-field values, transactions,
    // attachments and hyperlinks; through objConnection when given.
    std::shared_ptr<clsProblemReport> GetQxData(qint32 lngQxNumber, const clsProjectConfiguration& project,
                                                const QSqlDatabase* objConnection = nullptr);
    // The highest report number; 0 for an empty table.
    qint32 LastQxNumber();
    // The numbers of the reports held outside lngFirstQx to lngLastQx, in
    // ascending order, read in one statement.
    QList<qint32> NumbersOutside(qint32 lngFirstQx, qint32 lngLastQx);
    // True for the 21 names of the fixed design, compared exactly.
    static bool IsStandardField(const QString& strName);

    // ---- deleting, users table, checksums
    void DeleteProblemReport(qint32 lngQxNumber);
    // Adds the name unless the table has it (letter case ignored).
    void AddToUsersTable(const QString& strUserName);
    // Replaces the table's rows by the names of a list, each followed by ";".
    void UpdateUsersTable(const QString& strUserList);
    // Four hexadecimal digits per group of lngGroupSize numbers from
    // lngFirstQx on: the stored checksums summed modulo 32768.
    QString GetGroupChecksums(qint32 lngFirstQx, qint32 lngGroupSize, qint32 lngGroups);
    QString ComputeGroupChecksum(qint32 lngFirstQx, qint32 lngCount);
    // Four hexadecimal digits: the names' weighted sums modulo 65536.
    QString UserTableChecksum();

    // True while the object holds an open connection.
    bool IsOpen() const;
    // The connection (tests, and the design update's catalog work).
    QSqlDatabase Connection() const;

    // File names of the layout: the temporary file of a compaction, and the
    // ending of the name a new database is built under.
    static constexpr char CompactFileName[] = "compact.mdb";
    static constexpr char CreatingSuffix[] = ".creating";

private:
    QString Provider() const;
    void setProvider(const QString& value);

    void CreateQxTable(JetCatalog& objDatabase, const clsProjectConfiguration& project);
    void CreateTransactionTable(JetCatalog& objDatabase);
    void PopulateStatusLookupTable(const QString& strDbPathname);

    void DeleteIndexes(JetCatalog& objCatalog, const clsProjectConfiguration& project);
    void DeleteColumns(JetCatalog& objCatalog, const clsProjectConfiguration& project);
    void AddColumns(JetCatalog& objCatalog, const clsProjectConfiguration& project);
    void AddIndexes(JetCatalog& objCatalog, const clsProjectConfiguration& project);

    class PendingRow;
    void CopyCustomFieldToTable(const clsProjectConfiguration& project, const clsCustomFieldSetting& udtField,
                                PendingRow& rs);
    static qint32 StringSum(const QString& strText);

    // The columns of a table as the connection's catalog gives them, read once
    // per connection, with the column each name asked for was found to be.
    struct TableColumns {
        QList<JetCatalog::ColumnInfo> list;
        QHash<QString, qsizetype> found; // -1: no such column
        // The statements that store a row, by the columns it assigns.
        QHash<QByteArray, std::shared_ptr<SqliteStatement>> rowStatements;
    };
    TableColumns& columnsOf(const QString& table);
    // A prepared statement kept for the connection's life.
    QSqlQuery& prepared(const QString& sql);
    // Runs a statement with bound values; a failure raises the engine's error.
    // The statement is prepared once per connection and run through SQLite.
    void execBound(const QString& sql, const QVariantList& values);
    // Runs one step of a unit of work through statements kept prepared.
    void runUnitStep(DbTransaction::Step step);

    // The connection a member works on; error 3704 when it is not open.
    QSqlDatabase& connection();
    void releaseConnection();

    std::optional<QSqlDatabase> mobjDbConnection;
    QHash<QString, std::shared_ptr<TableColumns>> m_columns; // shared: a row keeps its table's while others are read
    QHash<QString, QSqlQuery> m_statements;
    QHash<QString, std::shared_ptr<SqliteStatement>> m_native;
    std::shared_ptr<SqliteStatement> m_unitSteps[6];
    QString mvntProvider;
    QString m_connectionName;
};

// Opens and closes an SQLite connection to a database file under a fresh
// connection name, for the members that work on connections of their own.
class ProjectDbConnection {
public:
    // Raises when the file is missing (unless create) or is no database.
    ProjectDbConnection(const QString& path, qint32 mode, bool create = false);
    ~ProjectDbConnection();
    ProjectDbConnection(const ProjectDbConnection&) = delete;
    ProjectDbConnection& operator=(const ProjectDbConnection&) = delete;

    QSqlDatabase& db() { return m_db; }
    void close();

    // A new, unopened connection under a fresh name.
    static QSqlDatabase Make();
    // Opens a connection made by Make on the file in a mode, with the dialect
    // and the settings every project database connection has. On failure the
    // connection stays closed.
    static void OpenOn(QSqlDatabase& db, const QString& path, qint32 mode, bool create = false);
    // Closes and forgets a connection made by Make.
    static void Release(QSqlDatabase& db);
    // Makes the database file (create: a new, empty one when none is there)
    // and the journals the engine left beside it its owner's alone, before
    // the engine opens it and gives new journals the file's permissions.
    static void KeepOwnFile(const QString& path, bool create);

    // Removes the journal files SQLite keeps beside a database file, and with
    // withFile the file itself.
    static void RemoveJournals(const QString& path, bool withFile = false);
    // Puts source in target's place in one step, so target is never missing.
    static void ReplaceFile(const QString& source, const QString& target);
    // Reads every byte of the file once, through the engine's own file layer:
    // a disk that fails under a read is told apart from a damaged file (the
    // engine reports an I/O error met during its check as damage). Raises
    // EngineFailure naming the file and the cause (DbErr::CannotRead) when a
    // read fails.
    static void ReadThrough(const QString& path);
    // The engine's own file layer; raises when it has none.
    static sqlite3_vfs& FileLayer();

private:
    QSqlDatabase m_db;
};
