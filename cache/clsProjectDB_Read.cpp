/*
 * Reads problem reports out of the project database and rebuilds them as model objects. GetQxData
 * queries the report row first, then its transactions, attachments and hyperlinks, and hands back
 * one filled report. Between the SQL and the model stands RowReader, which looks a column up by
 * name, leaves the field alone on Null and sends numbers through the checked conversions at the
 * top. The query methods run inside withErrorTag, so an error that leaves them carries the name of
 * the method it passed through.
 */
#include "cache/clsProjectDB.h"

#include "cache/DbErr.h"
#include "core/DateTime.h"
#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <limits>

namespace {

// Converts through 64 bits first, so the range check sees the real number and not one already cut
// down. For a qint32 field, 3000000000 converts well enough but lies above 2147483647 and raises
// Overflow; text that is no number raises TypeMismatch.
template <class Int>
Int toInteger(const QVariant& value)
{
    bool ok = false;
    const qlonglong v = value.toLongLong(&ok);
    if (!ok)
        Raise(VbErr::TypeMismatch);
    // With a 64-bit Int neither comparison can be true, so this check matters for the narrower
    // types.
    if (v < std::numeric_limits<Int>::min() || v > std::numeric_limits<Int>::max())
        Raise(VbErr::Overflow);
    return Int(v);
}

// Dates and hours both come through here, as the database keeps a date as a number. Text that does
// not parse raises TypeMismatch instead of reading as 0.
double toDouble(const QVariant& value)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok)
        Raise(VbErr::TypeMismatch);
    return v;
}

// Reads one column into a field; a Null leaves the field as it is.
class RowReader {
public:
    // The record is fetched once for its column names, while values are taken from the query
    // itself at its current row. The reader keeps a reference, so the query must outlive it and
    // must already stand on a row.
    explicit RowReader(const QSqlQuery& q) : m_q(q), m_record(q.record()) {}

    QVariant value(const QString& column) const
    {
        // QSqlRecord finds the name without regard to letter case and gives -1 when the result has
        // no such column. That raises an error, so a missing column is never mistaken for a Null.
        const int i = m_record.indexOf(column);
        if (i < 0)
            Raise(DbErr::ItemNotFound, QStringLiteral("Item cannot be found in the collection corresponding to the "
                                                      "requested name or ordinal: %1.")
                                           .arg(column));
        return m_q.value(i);
    }

    // Int is deduced from the field passed in, so the range check follows the field's own width.
    template <class Int>
    void integer(const QString& column, Int& field) const
    {
        const QVariant v = value(column);
        if (!v.isNull())
            field = toInteger<Int>(v);
    }
    // The stored value must fit a 32-bit number even though the field could also hold text; a Null
    // keeps whatever the field was constructed with.
    void number(const QString& column, NumberOrText& field) const
    {
        const QVariant v = value(column);
        if (!v.isNull())
            field = NumberOrText(toInteger<qint32>(v));
    }
    void real(const QString& column, double& field) const
    {
        const QVariant v = value(column);
        if (!v.isNull())
            field = toDouble(v);
    }
    // Converted as a double and then narrowed, which matches the single precision the hour columns
    // are written with.
    void single(const QString& column, float& field) const
    {
        const QVariant v = value(column);
        if (!v.isNull())
            field = float(toDouble(v));
    }
    void text(const QString& column, QString& field) const
    {
        const QVariant v = value(column);
        if (!v.isNull())
            field = v.toString();
    }

private:
    const QSqlQuery& m_q;
    QSqlRecord m_record;
};

// The text of a custom field's stored value, by the field's data type.
QString customValue(const RowReader& row, const clsCustomFieldDefinition& field)
{
    const QString& type = field.DataType;
    // A checkbox never reads as empty: Null gives "0", and a stored 1 or -1 both give "1" because
    // the test is for anything other than zero.
    if (type == u"Checkbox") {
        const QVariant v = row.value(field.Name);
        return !v.isNull() && toInteger<qint64>(v) != 0 ? QStringLiteral("1") : QStringLiteral("0");
    }
    const bool isText = type == u"Text" || type == u"Text Choice Restricted" || type == u"Text Choice Unrestricted"
                        || type == u"Subchoice Restricted" || type == u"Subchoice Unrestricted";
    // Unknown types return before the column is looked up, so they raise no error when the table
    // has no column for them.
    if (type != u"Number" && type != u"Date" && !isText)
        return {};
    const QVariant v = row.value(field.Name);
    if (v.isNull())
        return {};
    // Narrowed to float before the text is made, so digits beyond single precision do not show up
    // in the result.
    if (type == u"Number")
        return clsProblemReport::HoursChecksumText(float(toDouble(v)));
    if (type == u"Date")
        return DateTime::UniversalDateString(toDouble(v));
    return v.toString();
}

} // namespace

// The comparison is exact, letter case included: "Title" matches, "title" does not. The list also
// holds Status and Status Abbreviation, which are columns of the status lookup table and not of
// the report table.
bool clsProjectDB::IsStandardField(const QString& strName)
{
    static const char* const names[] = {
        "Number",       "Assigned To", "Priority",    "StatusId",    "Status Abbreviation", "Status",      "Title",
        "Details",      "ModDate",     "OrigDate",    "Originator",  "Investigator",        "Resolver",    "Verifier",
        "EstInvHours",  "EstResHours", "EstVerHours", "ActInvHours", "ActResHours",         "ActVerHours", "Checksum",
    };
    for (const char* name : names)
        if (strName == QLatin1String(name))
            return true;
    return false;
}

QSqlQuery clsProjectDB::DoQuery(const QString& strSQL)
{
    return withErrorTag("ProjectDB:DoQuery ", [&] { return JetCatalog::Query(connection(), strSQL); });
}

// The binds fill the ? marks of the statement in order, so text among them needs no quoting in the
// SQL.
QSqlQuery clsProjectDB::DoQuery(const QString& strSQL, const QVariantList& binds)
{
    return withErrorTag("ProjectDB:DoQuery ", [&] { return JetCatalog::Query(connection(), strSQL, binds); });
}

qint32 clsProjectDB::LastQxNumber()
{
    return withErrorTag("ProjectDB:LastQxNumber ", [&] {
        // MAX over an empty table still returns one row, holding Null, so both the missing row and
        // the Null are tested. Either way the answer is 0.
        QSqlQuery q = JetCatalog::Query(connection(), QStringLiteral("SELECT MAX(Number) AS LastQxNumber FROM [Problem Reports];"));
        if (!q.next() || q.value(0).isNull())
            return qint32(0);
        return toInteger<qint32>(q.value(0));
    });
}

QList<qint32> clsProjectDB::NumbersOutside(qint32 lngFirstQx, qint32 lngLastQx)
{
    return withErrorTag("ProjectDB:NumbersOutside ", [&] {
        // Both bounds belong to the range left out: for 10 and 20 the result has 9 and 21 but
        // neither 10 nor 20. If the first bound is above the last, the two conditions together
        // match all numbers.
        QSqlQuery q = JetCatalog::Query(connection(),
                                        QStringLiteral("SELECT Number FROM [Problem Reports] WHERE Number < ? OR Number > ? "
                                                       "ORDER BY Number;"),
                                        {lngFirstQx, lngLastQx});
        QList<qint32> numbers;
        while (q.next())
            numbers.append(toInteger<qint32>(q.value(0)));
        return numbers;
    });
}

std::shared_ptr<clsProblemReport> clsProjectDB::GetQxData(qint32 lngQxNumber, const clsProjectConfiguration& project,
                                                          const QSqlDatabase* objConnection)
{
    return withErrorTag("ProjectDB:GetQxData ", [&] {
        // A caller that passes its own connection has all four queries run on it; null means this
        // object's connection.
        const QSqlDatabase db = objConnection ? *objConnection : connection();
        // Made from a qint32, so the text joined into the statements below is digits with at most
        // a minus sign.
        const QString number = QString::number(lngQxNumber);
        auto report = std::make_shared<clsProblemReport>();

        {
            // Each query lives in its own block and is released before the next one starts.
            QSqlQuery q = JetCatalog::Query(db, QStringLiteral("SELECT * FROM [Problem Reports] WHERE Number = ") + number + u';');
            // A number with no row raises an error, so the caller does not get an empty report
            // back.
            if (!q.next())
                Raise(DbErr::NoCurrentRecord, QStringLiteral("Either BOF or EOF is True, or the current record has been "
                                                             "deleted. Requested operation requires a current record."));
            const RowReader row(q);
            row.integer(QStringLiteral("Number"), report->Number);
            row.text(QStringLiteral("Title"), report->Title);
            row.real(QStringLiteral("OrigDate"), report->OrigDate);
            row.real(QStringLiteral("ModDate"), report->ModDate);
            row.integer(QStringLiteral("Priority"), report->Priority);
            // The StatusId column feeds the Status field. The Checksum column is not read here at
            // all; UpdateProblemReport computes it anew on writing.
            row.integer(QStringLiteral("StatusId"), report->Status);
            row.text(QStringLiteral("Originator"), report->Originator);
            row.text(QStringLiteral("Investigator"), report->Investigator);
            row.text(QStringLiteral("Resolver"), report->Resolver);
            row.text(QStringLiteral("Verifier"), report->Verifier);
            row.text(QStringLiteral("Assigned To"), report->AssignedTo);
            row.single(QStringLiteral("EstInvHours"), report->Est_IHours);
            row.single(QStringLiteral("EstResHours"), report->Est_RHours);
            row.single(QStringLiteral("EstVerHours"), report->Est_VHours);
            row.single(QStringLiteral("ActInvHours"), report->Act_IHours);
            row.single(QStringLiteral("ActResHours"), report->Act_RHours);
            row.single(QStringLiteral("ActVerHours"), report->Act_VHours);
            row.text(QStringLiteral("Details"), report->Details);

            // A field the table lacks, or a value that does not convert, reads
            // empty; the setting is there all the same.
            for (const auto& field : project.CustomFields) {
                auto setting = std::make_shared<clsCustomFieldSetting>();
                setting->Name = field->Name;
                setting->DataType = field->DataType;
                try {
                    setting->Value = customValue(row, *field);
                } catch (const VanError&) {
                    setting->Value.clear();
                }
                // Should two definitions share a name, the first setting is kept and the later one
                // dropped.
                if (!report->Fields.Exists(setting->Name))
                    report->Fields.Add(setting, setting->Name);
            }
        }

        {
            // The rows' own order is the order they were written: the history order.
            QSqlQuery q = JetCatalog::Query(db, QStringLiteral("SELECT * FROM Transactions WHERE QxNumber = ") + number
                                              + QStringLiteral(" ORDER BY rowid;"));
            while (q.next()) {
                const RowReader row(q);
                auto t = std::make_shared<clsTransaction>();
                row.real(QStringLiteral("DateTime"), t->DateTime);
                row.number(QStringLiteral("QxNumber"), t->QxNumber);
                row.number(QStringLiteral("Transaction"), t->Transaction);
                row.number(QStringLiteral("StatusId"), t->EndingStatus);
                row.text(QStringLiteral("Modifier"), t->Modifier);
                report->Transactions.Add(t);
            }
        }
        {
            // Sorted by position, with rowid settling ties: positions 5, 0, 5 come back as 0 and
            // then the two fives in the order they were written.
            QSqlQuery q = JetCatalog::Query(db, QStringLiteral("SELECT * FROM [Attachments] WHERE QxNumber = ") + number
                                              + QStringLiteral(" ORDER BY [StartPosition], rowid;"));
            while (q.next()) {
                const RowReader row(q);
                auto a = std::make_shared<clsAttachment>();
                // Starts at 0 because the reader leaves it untouched on Null, so an attachment
                // with no stored position is placed at the beginning.
                qint32 start = 0;
                QString filename;
                row.integer(QStringLiteral("StartPosition"), start);
                row.text(QStringLiteral("Filename"), filename);
                a->setStart(start);
                // One stored column supplies both names, as UpdateQxAttachments writes the file
                // name alone.
                a->setDisplayName(filename);
                a->setFilename(filename);
                report->Attachments.Add(a);
            }
        }
        {
            // Same order as for attachments: by position, then by rowid. A Null link text or
            // address reads as an empty string.
            QSqlQuery q = JetCatalog::Query(db, QStringLiteral("SELECT * FROM [Hyperlinks] WHERE QxNumber = ") + number
                                              + QStringLiteral(" ORDER BY [StartPosition], rowid;"));
            while (q.next()) {
                const RowReader row(q);
                auto h = std::make_shared<clsHyperlink>();
                qint32 start = 0;
                QString text;
                QString url;
                row.integer(QStringLiteral("StartPosition"), start);
                row.text(QStringLiteral("LinkText"), text);
                row.text(QStringLiteral("Url"), url);
                h->setStart(start);
                h->setLinkText(text);
                h->setUrl(url);
                report->Hyperlinks.Add(h);
            }
        }
        return report;
    });
}
