/*
 * Defines the tables of a project database and creates the file that holds them. FixedColumns is
 * the one list of built-in columns, shared by the table creation and by the name checks. CreateDb
 * builds the whole database under a temporary name, closes it, fills the status table over a
 * second connection and moves the file into place last. The remaining methods bring an existing
 * database up to date by adding the hyperlinks table or the indexes used for sorting.
 */
#include "cache/ProjectDatabaseSchema.h"
#include "cache/clsProjectDB.h"

#include "cache/DbErr.h"
#include "cache/DbTransaction.h"
#include "core/ErrorLog.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/StatusCodes.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/ListSql.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>


using JetSql::Column;
namespace Schema = ProjectDatabaseSchema;

// Returns a reference to a static list that lives as long as the program, so callers may keep it
// but must copy it before adding columns. The table name must match exactly; an unknown one gives
// an empty list and no error.
const QList<JetCatalog::ColumnDef>& ProjectDatabaseSchema::FixedColumns(const QString& table)
{
    // The third value is the width of a text column. UpdateProblemReport cuts the title to 100
    // characters and the four people's names to 25 to fit these widths, so a width changed here
    // must be changed there too.
    static const QList<JetCatalog::ColumnDef> reports = {
        {QStringLiteral("Number"), Column::Long},
        {QStringLiteral("Title"), Column::Text, 100},
        {QStringLiteral("OrigDate"), Column::DateTime},
        {QStringLiteral("ModDate"), Column::DateTime},
        {QStringLiteral("Priority"), Column::Long},
        {QStringLiteral("StatusId"), Column::Long},
        {QStringLiteral("Originator"), Column::Text, 25},
        {QStringLiteral("Investigator"), Column::Text, 25},
        {QStringLiteral("Resolver"), Column::Text, 25},
        {QStringLiteral("Verifier"), Column::Text, 25},
        {QStringLiteral("Assigned To"), Column::Text, 25},
        {QStringLiteral("EstInvHours"), Column::Single},
        {QStringLiteral("EstResHours"), Column::Single},
        {QStringLiteral("EstVerHours"), Column::Single},
        {QStringLiteral("ActInvHours"), Column::Single},
        {QStringLiteral("ActResHours"), Column::Single},
        {QStringLiteral("ActVerHours"), Column::Single},
        {QStringLiteral("Checksum"), Column::Long},
        {QStringLiteral("Details"), Column::Memo},
    };
    static const QList<JetCatalog::ColumnDef> transactions = {
        {QStringLiteral("DateTime"), Column::DateTime},
        {QStringLiteral("QxNumber"), Column::Long},
        {QStringLiteral("Transaction"), Column::Long},
        {QStringLiteral("StatusId"), Column::Long},
        {QStringLiteral("Modifier"), Column::Text, 25},
    };
    // The abbreviation is a single character, which is what PopulateStatusLookupTable takes from
    // the abbreviation table for each status.
    static const QList<JetCatalog::ColumnDef> statusLookup = {
        {QStringLiteral("StatusId"), Column::Long},
        {QStringLiteral("Status"), Column::Text, 12},
        {QStringLiteral("Status Abbreviation"), Column::Text, 1},
    };
    static const QList<JetCatalog::ColumnDef> attachments = {
        {QStringLiteral("QxNumber"), Column::Long},
        {QStringLiteral("StartPosition"), Column::Long},
        {QStringLiteral("Filename"), Column::Memo},
    };
    static const QList<JetCatalog::ColumnDef> hyperlinks = {
        {QStringLiteral("QxNumber"), Column::Long},
        {QStringLiteral("StartPosition"), Column::Long},
        {QStringLiteral("LinkText"), Column::Memo},
        {QStringLiteral("Url"), Column::Memo},
    };
    static const QList<JetCatalog::ColumnDef> users = {{QStringLiteral("Username"), Column::Text, 25}};
    static const QList<JetCatalog::ColumnDef> none;
    // The pairs hold references, so the list returned is the static one and not a copy that would
    // vanish with this array.
    const std::pair<const QString&, const QList<JetCatalog::ColumnDef>&> tables[] = {
        {ProblemReports, reports}, {Transactions, transactions}, {StatusLookup, statusLookup},
        {Attachments, attachments}, {Hyperlinks, hyperlinks},    {Users, users},
    };
    for (const auto& [name, columns] : tables)
        if (name == table)
            return columns;
    return none;
}

QStringList ProjectDatabaseSchema::OwnColumnNames()
{
    // Names shared between tables are listed once, at their first place: QxNumber belongs to three
    // tables and StatusId to three, yet each appears a single time.
    QStringList names;
    for (const QString& table : {ProblemReports, Transactions, StatusLookup, Attachments, Hyperlinks, Users})
        for (const auto& column : FixedColumns(table))
            if (!names.contains(column.Name, Qt::CaseInsensitive))
                names << column.Name;
    return names;
}

// Letter case is ignored, as SQLite ignores it in column names: "title" clashes with Title.
// IsStandardField, by contrast, compares exactly.
bool ProjectDatabaseSchema::IsFixedReportColumn(const QString& name)
{
    for (const auto& column : FixedColumns(ProblemReports))
        if (column.Name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A type without a column kind gives nullopt, and CreateQxTable then makes no column for that
// field. Number is kept in single precision, about seven digits, so 16777217 is stored as
// 16777216.
std::optional<JetSql::Column> ProjectDatabaseSchema::CustomFieldColumn(const QString& dataType)
{
    if (dataType == u"Number")
        return Column::Single;
    if (dataType == u"Date")
        return Column::DateTime;
    if (dataType == u"Text")
        return Column::Text;
    if (dataType == u"Checkbox")
        return Column::YesNo;
    return std::nullopt;
}

void clsProjectDB::CreateDb(const QString& strDbPathname, const clsProjectConfiguration& project)
{
    withErrorTag("ProjectDb.CreateDb ", [&] {
        setProvider(DatabaseProviders::Jet);
        // Tested before anything is built, so an existing database is left untouched.
        if (QFileInfo::exists(strDbPathname))
            Raise(VbErr::FileAlreadyExists, QStringLiteral("Database already exists: '%1'.").arg(strDbPathname));
        // Built under another name and renamed when complete: a half-made
        // database must never be taken for a good one.
        const QString building = strDbPathname + QLatin1String(CreatingSuffix);
        // Clears what an interrupted earlier attempt may have left under the building name, so
        // that the tables are made in a fresh file.
        ProjectDbConnection::RemoveJournals(building, true);
        try {
            {
                // The block ends this connection before the status table is filled through another
                // one and before the file is renamed. The catalog is declared second so that it
                // goes away before the connection it works on.
                ProjectDbConnection newDb(building, dbReadWriteShared, true);
                JetCatalog catalog(newDb.db());
                CreateQxTable(catalog, project);
                CreateTransactionTable(catalog);
                CreateStatusLookupTable(catalog);
                CreateAttachmentsTable(catalog);
                CreateUsersTable(catalog);
                CreateHyperlinksTable(catalog);
            }
            PopulateStatusLookupTable(building);
            // SQLite names its journals after the database file, so any still here would not
            // belong to the file once it is renamed.
            ProjectDbConnection::RemoveJournals(building);
            // Looked at again because building takes time: a database that appeared under the
            // final name meanwhile would otherwise be replaced.
            if (QFileInfo::exists(strDbPathname))
                Raise(VbErr::FileAlreadyExists, QStringLiteral("Database already exists: '%1'.").arg(strDbPathname));
            // Journals of a database that stood here before belong to no
            // file now; the engine would play them into the new one.
            ProjectDbConnection::RemoveJournals(strDbPathname);
            ProjectDbConnection::ReplaceFile(building, strDbPathname);
        } catch (VanError& e) {
            ProjectDbConnection::RemoveJournals(building, true);
            // The user knows the database, not the name it is built under; a
            // text that names both (the last rename) stays as it is.
            if (e.Description.count(building) == e.Description.count(strDbPathname))
                e.Description.replace(building, strDbPathname);
            // The building name begins with the final name, so each mention of it counts in both
            // totals. Equal totals mean the final name is not mentioned by itself, and the text is
            // reworded; "cannot rename X.new to X" would count 1 and 2 and stay. The exception was
            // caught by reference, so the rethrow carries the new text.
            throw;
        } catch (...) {
            ProjectDbConnection::RemoveJournals(building, true);
            throw;
        }
    });
}

void clsProjectDB::CreateQxTable(JetCatalog& objDatabase, const clsProjectConfiguration& project)
{
    withErrorTag("ProjectDB.CreateQxTable ", [&] {
        // A copy, because the custom columns are appended to it and the shared static list must
        // stay as it is.
        QList<JetCatalog::ColumnDef> columns = Schema::FixedColumns(Schema::ProblemReports);
        // Deactivated fields keep their columns, so their values survive.
        for (const auto& field : project.CustomFields)
            if (const auto kind = Schema::CustomFieldColumn(field->DataType))
                columns.append({field->Name, *kind, Schema::CustomTextSize});
        // Number has to be the key: the statement that saves a report uses ON CONFLICT(Number),
        // which SQLite accepts only where that column is unique.
        objDatabase.CreateTable(Schema::ProblemReports, columns, QStringLiteral("Number"));
        // Holds both columns, so a query for just numbers and checksums can be answered from the
        // index without reading the report rows.
        objDatabase.CreateIndex(Schema::ProblemReports, Schema::ChecksumIndex,
                                QStringList{QStringLiteral("Number"), QStringLiteral("Checksum")});
    });
}

void clsProjectDB::CreateTransactionTable(JetCatalog& objDatabase)
{
    withErrorTag("ProjectDb:CreateTransactionTable ", [&] {
        // No key is given because one report has many transactions. GetQxData relies on the rowid
        // for their order.
        objDatabase.CreateTable(Schema::Transactions, Schema::FixedColumns(Schema::Transactions));
        objDatabase.CreateIndex(Schema::Transactions, QStringLiteral("IdxDateTime"), QStringLiteral("DateTime"));
        // Serves the reads and deletes by QxNumber, which would otherwise scan the whole table for
        // each report.
        objDatabase.CreateIndex(Schema::Transactions, Schema::ReportIndex, QStringLiteral("QxNumber"));
    });
}

void clsProjectDB::CreateStatusLookupTable(JetCatalog& objDatabase)
{
    withErrorTag("ProjectDb:CreateStatusLookupTable ", [&] {
        objDatabase.CreateTable(Schema::StatusLookup, Schema::FixedColumns(Schema::StatusLookup), QStringLiteral("StatusId"));
    });
}

void clsProjectDB::CreateAttachmentsTable(JetCatalog& objDatabase)
{
    withErrorTag("ProjectDb:CreateAttachmentsTable ", [&] {
        objDatabase.CreateTable(Schema::Attachments, Schema::FixedColumns(Schema::Attachments));
        objDatabase.CreateIndex(Schema::Attachments, Schema::ReportIndex, QStringLiteral("QxNumber"));
    });
}

// Used for new databases by CreateDb and for existing ones by AddHyperlinksTable, so both get the
// same columns and index.
void clsProjectDB::CreateHyperlinksTable(JetCatalog& objDatabase)
{
    withErrorTag("ProjectDb:CreateHyperlinksTable ", [&] {
        objDatabase.CreateTable(Schema::Hyperlinks, Schema::FixedColumns(Schema::Hyperlinks));
        objDatabase.CreateIndex(Schema::Hyperlinks, Schema::ReportIndex, QStringLiteral("QxNumber"));
    });
}

void clsProjectDB::CreateUsersTable(JetCatalog& dbNewProject)
{
    withErrorTag("ProjectDb:CreateUsersTable ", [&] {
        dbNewProject.CreateTable(Schema::Users, Schema::FixedColumns(Schema::Users), QStringLiteral("Username"));
    });
}

void clsProjectDB::PopulateStatusLookupTable(const QString& strDbPathname)
{
    withErrorTag("ProjectDB.PopulateStatusLookupTable ", [&] {
        // Opens its own connection, so the tables must already be there and committed by the time
        // this is called.
        ProjectDbConnection second(strDbPathname, dbReadWriteShared);
        QSqlDatabase& db = second.db();
        // One transaction covers all the status rows, so they become visible together at the
        // commit.
        DbTransaction work(db);
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO [StatusLookup] (StatusId, Status, [Status Abbreviation]) VALUES (?, ?, ?)"));
        // Relies on the codes running without gaps from New to Closed, both ends included. The
        // abbreviation table counts from zero, so status 1 takes the character at index 0.
        for (qint16 status = StatusCodes::New; status <= StatusCodes::Closed; ++status) {
            q.addBindValue(status);
            q.addBindValue(UTIL::StatusName(status));
            q.addBindValue(QString(QLatin1Char(StatusCodes::Abbreviations[status - 1])));
            if (!q.exec())
                DbErr::RaiseSqlError(q.lastError());
        }
        // Ends the use of the insert statement before the commit, so it is not still active on the
        // connection.
        q.finish();
        work.commit();
    });
}

// Finds out by querying the table: SQLite rejects a statement that names a missing table, while an
// empty one still gives true. Any failure gives false, one in opening the database included. It
// uses this object's own connection and closes it again.
bool clsProjectDB::HyperlinksTableExists(const clsProjectConfiguration& project)
{
    try {
        OpenDb(project.MdbPathname(), dbReadShared);
        {
            // The query has its own block so that it is gone before the connection is closed.
            QSqlQuery q(connection());
            q.setForwardOnly(true);
            if (!q.exec(QStringLiteral("SELECT * FROM [Hyperlinks] WHERE QxNumber = 1")))
                DbErr::RaiseSqlError(q.lastError());
        }
        CloseDb();
        return true;
    } catch (...) {
        // An error in closing is swallowed here, because the answer is already false and the
        // caller expects no exception.
        try {
            CloseDb();
        } catch (...) {
        }
        return false;
    }
}

void clsProjectDB::AddHyperlinksTable(const clsProjectConfiguration& project)
{
    withErrorTag("ProjectDb:AddHyperlinksTable ", [&] {
        setProvider(DatabaseProviders::Jet);
        // Works on a separate connection opened for writing, apart from the one this object may
        // hold.
        ProjectDbConnection own(project.MdbPathname(), dbReadWriteShared);
        JetCatalog catalog(own.db());
        CreateHyperlinksTable(catalog);
    });
}

// Runs on the connection already in use and may be repeated, since an index that exists is passed
// over. For the column Priority it looks for IdxPriority.
void clsProjectDB::AddSortIndexes()
{
    try {
        withErrorTag("ProjectDb:AddSortIndexes ", [&] {
            JetCatalog catalog(connection());
            for (const QString& column : ListSql::SortIndexedColumns()) {
                const QString index = QStringLiteral("Idx") + column;
                if (!IndexIsInTable(catalog, Schema::ProblemReports, index))
                    catalog.CreateIndex(Schema::ProblemReports, index, column);
            }
        });
    } catch (const VanError& e) {
        // Sorting works without the indexes, just slower, so a failure is logged and not raised.
        // The loop stops at the first failure, and the columns after it are tried again on the
        // next call.
        ErrorLog::LogError(e.Number, e.Source, e.Description);
    }
}
