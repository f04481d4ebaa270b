/*
 * Writes a whole problem report to the project database in one transaction. UpdateProblemReport
 * trims the report, computes its derived fields, gathers the checked values in a PendingRow and
 * saves them with one insert-or-update statement. The transactions, attachments and hyperlinks
 * follow, each set deleted and written again from the report. Work after the transaction begins
 * goes through small steps, so that a refused value costs one step and graver errors undo
 * everything. The commit comes last.
 */
#include "cache/ProjectDatabaseSchema.h"
#include "cache/clsProjectDB.h"
#include "cache/clsProjectDB_PendingRow.h"

#include "cache/DbErr.h"
#include "cache/DbTransaction.h"
#include "cache/SqliteStatement.h"
#include "core/DateTime.h"
#include "core/ErrorLog.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"

#include <QSqlError>
#include <QVariant>

#include <iterator>
#include <optional>

namespace Schema = ProjectDatabaseSchema;

namespace {

// An empty value becomes a typed Null, whereas text that is no number is refused under the
// column's name. The caller therefore never stores such text as 0.
QVariant numberOrNull(const NumberOrText& value, const QString& column)
{
    if (value.isEmpty())
        return QVariant(QMetaType::fromType<qint32>());
    const auto n = value.number();
    if (!n)
        DbErr::RaiseRefused(column);
    return *n;
}

// The statement that adds a report's row, or updates the columns given when
// the row is there.
QString upsertStatement(const QStringList& names)
{
    QStringList columns;
    QStringList updates;
    for (const QString& name : names) {
        columns << JetCatalog::Quote(name);
        // Number identifies the row and is not updated. For Number and Title the statement,
        // quoting aside, ends in VALUES (?,?) ON CONFLICT(Number) DO UPDATE SET Title =
        // excluded.Title, where excluded is the row that could not be inserted.
        if (name != u"Number")
            updates << JetCatalog::Quote(name) + QStringLiteral(" = excluded.") + JetCatalog::Quote(name);
    }
    QString sql = QStringLiteral("INSERT INTO [Problem Reports] (") + columns.join(u',') + QStringLiteral(") VALUES (")
                  + QStringList(columns.size(), QStringLiteral("?")).join(u',') + u')';
    // With Number alone there is nothing to update, and SET with an empty list would be a syntax
    // error.
    sql += updates.isEmpty() ? QStringLiteral(" ON CONFLICT(Number) DO NOTHING")
                             : QStringLiteral(" ON CONFLICT(Number) DO UPDATE SET ") + updates.join(u',');
    return sql;
}

// Single-precision columns hold what a 32-bit float holds; a number beyond
// that is refused (no value), never stored as infinity.
QVariant single(double value)
{
    // The result is an invalid variant, which differs from a typed Null: callers test isValid()
    // and refuse the first, while a Null is stored.
    if (!UTIL::FitsSingle(value))
        return {};
    // Rounded here, so the value bound is the one a float can hold: 0.1 becomes about 0.100000001.
    return double(float(value));
}

} // namespace

void clsProjectDB::CopyCustomFieldToTable(const clsProjectConfiguration& project, const clsCustomFieldSetting& udtField,
                                          PendingRow& rs)
{
    // A setting whose field the project no longer defines is passed over without an error.
    const auto* found = project.CustomFields.find(udtField.Name);
    if (!found || !*found)
        return;
    const clsCustomFieldDefinition& field = **found;
    withErrorTag("ProjectDb:CopyCustomFieldToTable ", [&] {
        const QString& value = udtField.Value;
        // A Null with a type counts as valid, so an empty number passes the isValid() test below
        // and is stored as Null.
        const QVariant null(QMetaType::fromType<double>());
        if (field.DataType == u"Number") {
            const QVariant number = value.isEmpty() ? null : single(UTIL::Val(value));
            if (!number.isValid())
                DbErr::RaiseRefused(udtField.Name);
            rs.Assign(udtField.Name, number);
        } else if (field.DataType == u"Date") {
            // 30 December 1899 is day zero of the date numbering and stands for no date. It is
            // stored as Null, which GetQxData reads back as empty text.
            if (value.isEmpty() || value == u"#1899-12-30 00:00:00#")
                rs.Assign(udtField.Name, null);
            else
                rs.Assign(udtField.Name, DateTime::ConvertUniversalDate(value));
        } else if (field.DataType == u"Text") {
            // Stored as it is and not shortened: text longer than its column is refused by Assign.
            rs.Assign(udtField.Name, value);
        } else if (field.DataType == u"Checkbox") {
            // An empty checkbox is written as 0 because Assign refuses a Null in a yes/no column.
            // Text other than "0" or "1" assigns nothing, so the column stays out of the
            // statement.
            if (value.isEmpty() || value == u"0")
                rs.Assign(udtField.Name, 0);
            else if (value == u"1")
                rs.Assign(udtField.Name, 1);
        }
    });
}

void clsProjectDB::UpdateProblemReport(clsProblemReport& udtQX, const clsProjectConfiguration& project)
{
    static const char tag[] = "ProjectDb:UpdateProblemReport ";
    std::optional<DbTransaction> unit;
    withErrorTag(tag, [&] {
        // These changes are made in the caller's report itself. Cutting comes before trimming, so
        // blanks exposed at the cut are removed too.
        udtQX.Title = UTIL::TrimBlanks(udtQX.Title.left(100));
        for (QString* name : {&udtQX.Originator, &udtQX.Investigator, &udtQX.Resolver, &udtQX.Verifier})
            *name = UTIL::TrimBlanks(name->left(25));
        // Computed after the names are shortened, and the checksum after that, so both are made
        // from the values that will be stored.
        udtQX.AssignedTo = udtQX.ComputeAssignedTo(project);
        udtQX.Checksum = udtQX.ComputeQxChecksum(project);
        // The transaction begins once the preparation has succeeded; a failure above leaves none
        // to undo. The optional lets it be created here yet last until the end of the method.
        unit.emplace(connection(), [this](DbTransaction::Step step) { runUnitStep(step); });
    });

    // Each step that fails is logged. A missing column, or a value or row the
    // table refuses (up to six times), skips only that step; anything else
    // undoes the whole write.
    int refused = 0;
    bool skipped = false;
    const auto step = [&](auto&& work) {
        try {
            withErrorTag("", work);
        } catch (VanError& e) {
            e.prependSource(QLatin1String(tag));
            ErrorLog::LogError(e.Number, e.Source, e.Description);
            // Missing columns are not counted. Six refusals are let pass, bringing the count to 6,
            // and the seventh rolls back and leaves the method.
            if (e.Number == DbErr::ItemNotFound || (e.Number == DbErr::MultipleStep && refused < 6)) {
                if (e.Number == DbErr::MultipleStep)
                    ++refused;
                skipped = true;
                return;
            }
            // Rolled back before the rethrow, so the caller finds no transaction still open.
            unit->rollback();
            throw;
        }
    };
    {
        PendingRow rs(columnsOf(Schema::ProblemReports));
        static const QString names[] = {
            QStringLiteral("Number"),      QStringLiteral("Title"),        QStringLiteral("Priority"),
            QStringLiteral("StatusId"),    QStringLiteral("Originator"),   QStringLiteral("Investigator"),
            QStringLiteral("Resolver"),    QStringLiteral("Verifier"),     QStringLiteral("Assigned To"),
            QStringLiteral("OrigDate"),    QStringLiteral("ModDate"),      QStringLiteral("EstInvHours"),
            QStringLiteral("ActInvHours"), QStringLiteral("EstResHours"),  QStringLiteral("ActResHours"),
            QStringLiteral("EstVerHours"), QStringLiteral("ActVerHours"),  QStringLiteral("Checksum"),
            QStringLiteral("Details"),
        };
        // The values stand in the same order as the names above. The assertion below compares just
        // the lengths, so two swapped entries would compile and land in the wrong columns.
        const QVariant standard[] = {
            udtQX.Number,
            udtQX.Title,
            udtQX.Priority,
            udtQX.Status,
            udtQX.Originator,
            udtQX.Investigator,
            udtQX.Resolver,
            udtQX.Verifier,
            udtQX.AssignedTo,
            udtQX.OrigDate,
            udtQX.ModDate,
            single(udtQX.Est_IHours),
            single(udtQX.Act_IHours),
            single(udtQX.Est_RHours),
            single(udtQX.Act_RHours),
            single(udtQX.Est_VHours),
            single(udtQX.Act_VHours),
            udtQX.Checksum,
            udtQX.Details,
        };
        static_assert(std::size(names) == std::size(standard));
        // One step for each column, so a refused value leaves out that column and the others are
        // still assigned.
        for (size_t i = 0; i < std::size(names); ++i)
            step([&] {
                // An hour value too large for single precision arrives here without a value and is
                // refused under its column's name.
                if (!standard[i].isValid())
                    DbErr::RaiseRefused(names[i]);
                rs.Assign(names[i], standard[i]);
            });
        for (const auto& setting : udtQX.Fields)
            step([&] { CopyCustomFieldToTable(project, *setting, rs); });
        // The report is the whole record: a field it holds no value of is
        // empty in its row, not left as an earlier write put it (the value
        // of a field deleted and made again under its name since).
        for (const auto& field : project.CustomFields) {
            // A field the table has no column for is left out here without an error, so it does
            // not mark the write as incomplete.
            if (udtQX.Fields.Exists(field->Name) || !rs.Knows(field->Name))
                continue;
            // With no value set, a number or date is stored as Null, a text as empty and a
            // checkbox as 0.
            clsCustomFieldSetting empty;
            empty.Name = field->Name;
            empty.DataType = field->DataType;
            step([&] { CopyCustomFieldToTable(project, empty, rs); });
        }

        step([&] {
            // Without its key the row cannot be found or added, so the statement is not run when
            // Number was refused earlier.
            if (!rs.Has(names[0]))
                DbErr::RaiseRefused(QStringLiteral("Number"));
            // Statements are kept with the table's columns and found by the columns assigned. A
            // report with the same columns in the same order reuses the prepared one; a skipped
            // column gives another key and another statement.
            auto& statement = rs.Table().rowStatements[rs.Key()];
            if (!statement)
                statement = std::make_shared<SqliteStatement>(SqliteStatement::Handle(connection()),
                                                              upsertStatement(rs.Names()));
            // A second owner keeps the statement alive while it runs, even if the cache entry is
            // dropped meanwhile.
            const std::shared_ptr<SqliteStatement> held = statement;
            held->Exec(rs.values);
        });
        step([&] { UpdateQxAttachments(udtQX); });
        step([&] { UpdateQxTransactions(udtQX); });
        step([&] { UpdateQxHyperlinks(udtQX); });
        // Has to follow the saving of the row, which stores the computed checksum and would
        // otherwise overwrite the 0.
        if (skipped) {
            // The row lacks what the server has: a stored checksum that cannot
            // match the server's makes the next synchronisation fetch it again.
            step([&] {
                execBound(QStringLiteral("UPDATE [Problem Reports] SET Checksum = 0 WHERE Number = ?"), {udtQX.Number});
            });
        }
        // A commit that fails is never passed over: the transaction must not
        // stay open.
        try {
            // Not run through step, which would let a refusal pass and carry on.
            withErrorTag("", [&] { unit->commit(); });
        } catch (VanError& e) {
            e.prependSource(QLatin1String(tag));
            ErrorLog::LogError(e.Number, e.Source, e.Description);
            unit->rollback();
            throw;
        }
    }
}

// Tells a value that could not be converted from a failure of the database. The number is tested
// first, because Assign can raise ItemNotFound inside CopyCustomFieldToTable and that error
// carries the same tag as a conversion failure there.
bool clsProjectDB::IsUnconvertibleValue(const VanError& e)
{
    // The database's own failures, a value it refuses included, keep their
    // numbers; the conversions raise the run-time ones.
    for (const qint32 number : {DbErr::ObjectClosed, DbErr::NoCurrentRecord, DbErr::ItemNotFound, DbErr::MultipleStep,
                                DbErr::EngineFailure, VbErr::OutOfMemory, VbErr::InternalError})
        if (e.Number == number)
            return false;
    // Searches anywhere in the source, since outer methods put their tags in front. The texts must
    // stay identical to the tags given to withErrorTag, the trailing blank included.
    return e.Source.contains(QLatin1String("ProblemReport:ComputeQxChecksum "))
           || e.Source.contains(QLatin1String("ProjectDb:CopyCustomFieldToTable "));
}

void clsProjectDB::UpdateQxAttachments(const clsProblemReport& udtQX)
{
    withErrorTag("ProjectDB:UpdateQxAttachments ", [&] {
        // Deleting first makes the stored rows match the report's list exactly: removed
        // attachments vanish, and an empty list leaves none.
        execBound(QStringLiteral("DELETE FROM Attachments WHERE QxNumber = ?"), {udtQX.Number});
        auto& columns = columnsOf(Schema::Attachments);
        for (const auto& a : udtQX.Attachments) {
            // The row is used for its column checks and its value list. Values are bound by
            // position, so the Assign calls must keep the order of the columns named in the
            // INSERT.
            PendingRow row(columns);
            row.Assign(QStringLiteral("QxNumber"), udtQX.Number);
            row.Assign(QStringLiteral("StartPosition"), a->Start());
            row.Assign(QStringLiteral("Filename"), a->Filename());
            execBound(QStringLiteral("INSERT INTO Attachments (QxNumber, StartPosition, Filename) VALUES (?, ?, ?)"), row.values);
        }
    });
}

void clsProjectDB::UpdateQxTransactions(const clsProblemReport& udtQX)
{
    withErrorTag("ProjectDB:UpdateTransactions ", [&] {
        execBound(QStringLiteral("DELETE FROM Transactions WHERE QxNumber = ?"), {udtQX.Number});
        auto& columns = columnsOf(Schema::Transactions);
        // Rows are inserted in list order, which GetQxData recovers by sorting on rowid.
        for (const auto& t : udtQX.Transactions) {
            PendingRow row(columns);
            row.Assign(QStringLiteral("DateTime"), t->DateTime);
            // The number comes from the transaction itself and may be empty, whereas the delete
            // above goes by the report's number.
            row.Assign(QStringLiteral("QxNumber"), numberOrNull(t->QxNumber, QStringLiteral("QxNumber")));
            row.Assign(QStringLiteral("Transaction"), numberOrNull(t->Transaction, QStringLiteral("Transaction")));
            row.Assign(QStringLiteral("StatusId"), numberOrNull(t->EndingStatus, QStringLiteral("StatusId")));
            row.Assign(QStringLiteral("Modifier"), t->Modifier);
            // Transaction is an SQL keyword, hence the brackets around the column name.
            execBound(QStringLiteral("INSERT INTO Transactions (DateTime, QxNumber, [Transaction], StatusId, Modifier) "
                                     "VALUES (?, ?, ?, ?, ?)"),
                      row.values);
        }
    });
}

void clsProjectDB::UpdateQxHyperlinks(const clsProblemReport& udtQX)
{
    withErrorTag("ProjectDB:UpdateQxHyperlinks ", [&] {
        // Replaces the whole set as for attachments, and so needs the Hyperlinks table to exist;
        // AddHyperlinksTable supplies it in a database made without one.
        execBound(QStringLiteral("DELETE FROM Hyperlinks WHERE QxNumber = ?"), {udtQX.Number});
        auto& columns = columnsOf(Schema::Hyperlinks);
        for (const auto& h : udtQX.Hyperlinks) {
            // A fresh row for each link, because Assign on a used one would overwrite the earlier
            // values in place. Here too the order of the calls follows the INSERT.
            PendingRow row(columns);
            row.Assign(QStringLiteral("QxNumber"), udtQX.Number);
            row.Assign(QStringLiteral("StartPosition"), h->Start());
            row.Assign(QStringLiteral("LinkText"), h->LinkText());
            row.Assign(QStringLiteral("Url"), h->Url());
            execBound(QStringLiteral("INSERT INTO Hyperlinks (QxNumber, StartPosition, LinkText, Url) VALUES (?, ?, ?, ?)"),
                      row.values);
        }
    });
}
