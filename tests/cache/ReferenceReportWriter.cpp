/*
 * Writes one problem report and its attachments, transactions and hyperlinks inside a single
 * transaction, and dumps the tables as text for comparison. The report's columns are first
 * gathered in a Row, which checks each value against the catalog, and then stored by one upsert;
 * the child rows are deleted and inserted again. Each piece of work runs through a step that
 * decides whether an error is passed over or ends the write. Anything passed over makes the stored
 * checksum 0.
 */
#include "ReferenceReportWriter.h"

#include "cache/DbErr.h"
#include "cache/DbTransaction.h"
#include "cache/JetCatalog.h"
#include "core/DateTime.h"
#include "core/UTIL.h"
#include "core/VanError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <optional>

namespace {

// Collects the columns and values of one row to be written. The two lists run in parallel: the
// value at an index belongs to the name at the same index, and the statements bind by that
// position.
struct Row {
    explicit Row(const QList<JetCatalog::ColumnInfo>& columns) : m_columns(columns) {}

    void Assign(const QString& column, const QVariant& value)
    {
        const JetCatalog::ColumnInfo* info = nullptr;
        for (const auto& c : m_columns)
            if (c.Name.compare(column, Qt::CaseInsensitive) == 0)
                info = &c;
        // UpdateProblemReport recognises this number and skips just the one column.
        if (!info)
            Raise(3265, QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                                       "ordinal. (%1)")
                            .arg(column));
        if (value.isNull() && (info->PrimaryKey || info->Type == AdoType::adBoolean))
            DbErr::RaiseRefused(column);
        // The length is that of the value's text, in characters; a size of 0 or less means no
        // limit.
        if (info->Size > 0 && value.toString().size() > info->Size)
            DbErr::RaiseRefused(column);
        // Names are stored in the catalog's spelling, so a column assigned twice, even in
        // different case, keeps its place and takes the later value. Appending it again would name
        // the column twice in the INSERT.
        const qsizetype at = names.indexOf(info->Name);
        if (at >= 0) {
            values[at] = value;
        } else {
            names << info->Name;
            values << value;
        }
    }

    bool knows(const QString& column) const
    {
        for (const auto& c : m_columns)
            if (c.Name.compare(column, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

    QStringList names;
    QVariantList values;

private:
    QList<JetCatalog::ColumnInfo> m_columns;
};

// Binds by position, so the values must stand in the order of the placeholders in the statement.
void exec(QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        DbErr::RaiseSqlError(q.lastError());
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        DbErr::RaiseSqlError(q.lastError());
}

// Builds an insert that turns into an update when the number is already stored. Number and Title
// give two placeholders and the single update Title = excluded.Title, where excluded is the row
// that was to be inserted. Columns not in the list keep their stored value on an update.
QString upsert(const QStringList& names)
{
    QStringList columns, updates;
    for (const QString& name : names) {
        columns << JetCatalog::Quote(name);
        if (name != u"Number")
            updates << JetCatalog::Quote(name) + QStringLiteral(" = excluded.") + JetCatalog::Quote(name);
    }
    QString sql = QStringLiteral("INSERT INTO [Problem Reports] (") + columns.join(u',') + QStringLiteral(") VALUES (")
                  + QStringList(columns.size(), QStringLiteral("?")).join(u',') + u')';
    // With Number alone there is nothing to set, and an empty SET list would be a syntax error.
    sql += updates.isEmpty() ? QStringLiteral(" ON CONFLICT(Number) DO NOTHING")
                             : QStringLiteral(" ON CONFLICT(Number) DO UPDATE SET ") + updates.join(u',');
    return sql;
}

// Rounds to single precision and widens again, so 0.1 is stored as about 0.100000001490116.
QVariant single(double value)
{
    return double(float(value));
}

// Empty becomes a typed null, while text that is no number is refused rather than stored as 0.
QVariant numberOrNull(const NumberOrText& value, const QString& column)
{
    if (value.isEmpty())
        return QVariant(QMetaType::fromType<qint32>());
    const auto n = value.number();
    if (!n)
        DbErr::RaiseRefused(column);
    return *n;
}

void copyCustomField(const clsProjectConfiguration& project, const clsCustomFieldSetting& s, Row& rs)
{
    // A setting whose field the project does not define is passed over without an error, so it
    // does not touch the checksum.
    const auto* found = project.CustomFields.find(s.Name);
    if (!found || !*found)
        return;
    const QString& type = (*found)->DataType;
    const QVariant null(QMetaType::fromType<double>());
    if (type == u"Number")
        rs.Assign(s.Name, s.Value.isEmpty() ? null : single(UTIL::Val(s.Value)));
    else if (type == u"Date")
        rs.Assign(s.Name, s.Value.isEmpty() || s.Value == u"#1899-12-30 00:00:00#" ? null
                                                                                    : QVariant(DateTime::ConvertUniversalDate(s.Value)));
    else if (type == u"Text")
        rs.Assign(s.Name, s.Value);
    else if (type == u"Checkbox") {
        // Empty counts as unchecked, since Assign refuses null for a boolean column. Any value
        // other than empty, 0 or 1 leaves the column out of the row, so an update keeps what is
        // stored.
        if (s.Value.isEmpty() || s.Value == u"0")
            rs.Assign(s.Name, 0);
        else if (s.Value == u"1")
            rs.Assign(s.Name, 1);
    }
}

} // namespace

void ReferenceReportWriter::UpdateProblemReport(QSqlDatabase& db, clsProblemReport& r,
                                                const clsProjectConfiguration& project)
{
    // Cut first and trimmed afterwards, so leading blanks use up part of the 100 characters. The
    // caller's report is changed too, and the checksum is computed after these changes.
    r.Title = UTIL::TrimBlanks(r.Title.left(100));
    for (QString* name : {&r.Originator, &r.Investigator, &r.Resolver, &r.Verifier})
        *name = UTIL::TrimBlanks(name->left(25));
    r.AssignedTo = r.ComputeAssignedTo(project);
    r.Checksum = r.ComputeQxChecksum(project);
    DbTransaction unit(db);
    JetCatalog catalog(db);

    int refused = 0;
    bool skipped = false;
    // Runs one piece of work and swallows a missing column or a refused value. Statements the work
    // has already run are kept, as there is no rollback to the start of the step: if the third
    // attachment is refused, the first two stay and the rest are not written.
    const auto step = [&](auto&& work) {
        try {
            work();
        } catch (const VanError& e) {
            // The refusals are counted over the whole report: six are passed over and the seventh
            // undoes everything. Missing columns do not count.
            if (e.Number == 3265 || (e.Number == DbErr::MultipleStep && refused < 6)) {
                if (e.Number == DbErr::MultipleStep)
                    ++refused;
                skipped = true;
                return;
            }
            unit.rollback();
            throw;
        }
    };
    Row rs(catalog.Columns(QStringLiteral("Problem Reports")));
    const std::pair<const char*, QVariant> standard[] = {
        {"Number", r.Number},
        {"Title", r.Title},
        {"Priority", r.Priority},
        {"StatusId", r.Status},
        {"Originator", r.Originator},
        {"Investigator", r.Investigator},
        {"Resolver", r.Resolver},
        {"Verifier", r.Verifier},
        {"Assigned To", r.AssignedTo},
        {"OrigDate", r.OrigDate},
        {"ModDate", r.ModDate},
        {"EstInvHours", single(r.Est_IHours)},
        {"ActInvHours", single(r.Act_IHours)},
        {"EstResHours", single(r.Est_RHours)},
        {"ActResHours", single(r.Act_RHours)},
        {"EstVerHours", single(r.Est_VHours)},
        {"ActVerHours", single(r.Act_VHours)},
        {"Checksum", r.Checksum},
        {"Details", r.Details},
    };
    // One step per column, so a refused title does not keep the priority from being written.
    for (const auto& entry : standard)
        step([&] { rs.Assign(QString::fromLatin1(entry.first), entry.second); });
    for (const auto& setting : r.Fields)
        step([&] { copyCustomField(project, *setting, rs); });
    // A field the report holds no value of is written empty.
    for (const auto& field : project.CustomFields) {
        // A missing column is tested for here because Assign would raise an error, and the step
        // would then mark the report as skipped.
        if (r.Fields.Exists(field->Name) || !rs.knows(field->Name))
            continue;
        clsCustomFieldSetting empty;
        empty.Name = field->Name;
        step([&] { copyCustomField(project, empty, rs); });
    }
    step([&] {
        // The upsert needs Number as its conflict key; without it the main row is not written, and
        // this counts as a further refusal.
        if (!rs.names.contains(QLatin1String("Number")))
            DbErr::RaiseRefused(QStringLiteral("Number"));
        exec(db, upsert(rs.names), rs.values);
    });
    step([&] {
        exec(db, QStringLiteral("DELETE FROM Attachments WHERE QxNumber = ?"), {r.Number});
        for (const auto& a : r.Attachments) {
            Row row(catalog.Columns(QStringLiteral("Attachments")));
            // The Assign calls follow the column order of the INSERT below, because the values are
            // bound by position.
            row.Assign(QStringLiteral("QxNumber"), r.Number);
            row.Assign(QStringLiteral("StartPosition"), a->Start());
            row.Assign(QStringLiteral("Filename"), a->Filename());
            exec(db, QStringLiteral("INSERT INTO Attachments (QxNumber, StartPosition, Filename) VALUES (?, ?, ?)"),
                 row.values);
        }
    });
    step([&] {
        exec(db, QStringLiteral("DELETE FROM Transactions WHERE QxNumber = ?"), {r.Number});
        for (const auto& t : r.Transactions) {
            Row row(catalog.Columns(QStringLiteral("Transactions")));
            row.Assign(QStringLiteral("DateTime"), t->DateTime);
            row.Assign(QStringLiteral("QxNumber"), numberOrNull(t->QxNumber, QStringLiteral("QxNumber")));
            row.Assign(QStringLiteral("Transaction"), numberOrNull(t->Transaction, QStringLiteral("Transaction")));
            row.Assign(QStringLiteral("StatusId"), numberOrNull(t->EndingStatus, QStringLiteral("StatusId")));
            row.Assign(QStringLiteral("Modifier"), t->Modifier);
            exec(db,
                 QStringLiteral("INSERT INTO Transactions (DateTime, QxNumber, [Transaction], StatusId, Modifier) "
                                "VALUES (?, ?, ?, ?, ?)"),
                 row.values);
        }
    });
    step([&] {
        exec(db, QStringLiteral("DELETE FROM Hyperlinks WHERE QxNumber = ?"), {r.Number});
        for (const auto& h : r.Hyperlinks) {
            Row row(catalog.Columns(QStringLiteral("Hyperlinks")));
            row.Assign(QStringLiteral("QxNumber"), r.Number);
            row.Assign(QStringLiteral("StartPosition"), h->Start());
            row.Assign(QStringLiteral("LinkText"), h->LinkText());
            row.Assign(QStringLiteral("Url"), h->Url());
            exec(db, QStringLiteral("INSERT INTO Hyperlinks (QxNumber, StartPosition, LinkText, Url) VALUES (?, ?, ?, ?)"),
                 row.values);
        }
    });
    // A report stored with parts left out must not carry the checksum of the full one. Only the
    // table is changed; r.Checksum keeps the computed value.
    if (skipped)
        step([&] { exec(db, QStringLiteral("UPDATE [Problem Reports] SET Checksum = 0 WHERE Number = ?"), {r.Number}); });
    unit.commit();
}

QStringList ReferenceReportWriter::Dump(QSqlDatabase& db)
{
    QStringList out;
    JetCatalog catalog(db);
    for (const char* table : {"Problem Reports", "Transactions", "Attachments", "Hyperlinks"}) {
        QStringList parts;
        // Seventeen significant digits tell any two different doubles apart. quote() turns null
        // into the word NULL; a real null would make the whole joined line null.
        for (const auto& c : catalog.Columns(QString::fromLatin1(table)))
            parts << QStringLiteral("typeof(%1) || ':' || CASE typeof(%1) WHEN 'real' THEN printf('%.17g', %1) "
                                    "ELSE quote(%1) END")
                         .arg(JetCatalog::Quote(c.Name));
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // Both arguments go into one arg call, which replaces them in a single pass, so a percent
        // sign in a column name is not taken for a placeholder.
        if (!q.exec(QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid")
                        .arg(parts.join(QStringLiteral(" || ' | ' || ")), JetCatalog::Quote(QString::fromLatin1(table))))) {
            // An unreadable table leaves a line of its own, so it cannot pass for an empty one.
            out << QStringLiteral("cannot read %1: %2").arg(QString::fromLatin1(table), q.lastError().text());
            continue;
        }
        while (q.next())
            out << QString::fromLatin1(table) + u' ' + q.value(0).toString() + QStringLiteral(": ") + q.value(1).toString();
    }
    return out;
}
