/*
 * Fills the report table of a project database through one prepared INSERT per batch. Both public
 * functions work out which custom columns are needed and hand their rows to insertAll(), which
 * opens the database, writes the batch in a transaction and throws the driver's error text on
 * failure. Generated rows are computed from the report number alone, apart from the project's
 * fields and the details switch.
 */
#include "tests/support/ReportRows.h"

#include "cache/clsProjectDB.h"
#include "model/config/clsProjectConfiguration.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <stdexcept>

namespace {

// A missing value becomes a null variant of type double, so the column gets NULL and not 0, which
// would be a real date.
QVariant opt(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Double));
}

QString bracket(const QString& name)
{
    return u'[' + name + u']';
}

// An error throws before the commit is reached. With no rows the statement is still prepared and
// an empty transaction committed.
void insertAll(const QString& mdbPath, const QList<ReportRows::Row>& rows, const QStringList& customNames)
{
    ProjectDbConnection c(mdbPath, dbReadWriteShared);
    QSqlDatabase& db = c.db();
    if (!db.transaction())
        throw std::runtime_error(db.lastError().text().toStdString());
    // The order here must match the addBindValue calls below, since the marks are filled by
    // position. The custom columns follow the 13 fixed ones in both places.
    QStringList columns{"Number",     "Title",        "StatusId", "Priority", "OrigDate",    "ModDate",
                        "Originator", "Investigator", "Resolver", "Verifier", "Assigned To", "EstInvHours",
                        "Details"};
    columns += customNames;
    QStringList names, marks;
    for (const QString& col : columns) {
        names << bracket(col);
        marks << QStringLiteral("?");
    }
    QSqlQuery q(db);
    // Both lists go into a single arg() call, so a column name containing "%2" is not taken for a
    // placeholder.
    if (!q.prepare(QStringLiteral("INSERT INTO [Problem Reports] (%1) VALUES (%2)")
                       .arg(names.join(u','), marks.join(u','))))
        throw std::runtime_error(q.lastError().text().toStdString());
    // The statement is prepared once; after each exec() binding starts again at the first mark.
    for (const ReportRows::Row& r : rows) {
        q.addBindValue(r.Number);
        q.addBindValue(r.Title);
        q.addBindValue(r.StatusId);
        q.addBindValue(r.Priority);
        q.addBindValue(opt(r.OrigDate));
        q.addBindValue(opt(r.ModDate));
        q.addBindValue(r.Originator);
        q.addBindValue(r.Investigator);
        q.addBindValue(r.Resolver);
        q.addBindValue(r.Verifier);
        q.addBindValue(r.AssignedTo);
        q.addBindValue(opt(r.EstInvHours));
        q.addBindValue(r.Details.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(r.Details));
        // A row without this column yields an invalid variant, which is bound as NULL.
        for (const QString& name : customNames)
            q.addBindValue(r.Custom.value(name));
        if (!q.exec())
            throw std::runtime_error(q.lastError().text().toStdString());
    }
    if (!db.commit())
        throw std::runtime_error(db.lastError().text().toStdString());
}

} // namespace

// Collects the union of the custom names over the rows, because one statement serves them all and
// rows may carry different columns.
void ReportRows::Insert(const QString& mdbPath, const QList<Row>& rows)
{
    QStringList custom;
    for (const Row& r : rows)
        for (auto it = r.Custom.cbegin(); it != r.Custom.cend(); ++it)
            if (!custom.contains(it.key()))
                custom << it.key();
    insertAll(mdbPath, rows, custom);
}

// Values come from remainders of n. Report 10 gets the title "button printing report in part 10",
// status 3, priority 3, OrigDate 38010 and ModDate 38020. Only active custom fields get a column.
void ReportRows::InsertGenerated(const QString& mdbPath, const clsProjectConfiguration& project, qint32 count,
                                 bool withDetails)
{
    static const QStringList people{"admin", "pat", "kim", "lee", "sam", "alex", "robin", "jo"};
    static const QStringList words{"crash", "report", "window", "printing", "server", "slow", "list", "date",
                                   "missing", "wrong", "button", "export", "saving", "field", "query", "view"};
    QStringList custom;
    for (const auto& f : project.ActiveCustomFields)
        custom << f->Name;
    // Written in parts, so that a large count never stands in memory whole.
    constexpr qint32 Part = 5000;
    QList<Row> rows;
    rows.reserve(std::min(count, Part));
    for (qint32 n = 1; n <= count; ++n) {
        Row r;
        r.Number = n;
        r.Title = QStringLiteral("%1 %2 %3 in part %4")
                      .arg(words.at(n % words.size()), words.at((n / 3) % words.size()),
                           words.at((n / 7) % words.size()))
                      .arg(n % 97);
        r.StatusId = qint16(1 + n % 8);
        r.Priority = qint16(1 + n % 4);
        r.OrigDate = 38000.0 + n % 3000;
        // Adds 0 to 29 days to OrigDate, so a report is not modified before it was made.
        r.ModDate = 38000.0 + n % 3000 + n % 30;
        // The five roles take neighbouring entries of the eight people, so no one holds two roles
        // in the same report.
        r.Originator = people.at(n % people.size());
        r.Investigator = people.at((n + 1) % people.size());
        r.Resolver = people.at((n + 2) % people.size());
        r.Verifier = people.at((n + 3) % people.size());
        r.AssignedTo = people.at((n + 4) % people.size());
        r.EstInvHours = double(float(0.5f * float(n % 17)));
        if (withDetails) {
            // 300 to about 3,000 characters: sentences of words made of three
            // syllables, so that any one word stands in a part of the reports.
            static const char* syllables[] = {"ka", "lo", "mi", "te", "su", "ran", "vo", "pel", "dri", "an", "ox", "ju"};
            // Seeding from n keeps the details of a report the same whatever the count is. The
            // product wraps modulo 2^32.
            quint32 seed = quint32(n) * 2654435761u;
            const auto next = [&seed] {
                seed = seed * 1664525u + 1013904223u;
                // Drops the low 8 bits, which repeat after short periods in a generator of this
                // kind.
                return seed >> 8;
            };
            // Gives 5 to 49 sentences of eight words; 12 syllables taken three at a time allow
            // 1728 different words.
            const int sentences = 5 + int(next() % 45);
            for (int s = 0; s < sentences; ++s) {
                for (int w = 0; w < 8; ++w) {
                    for (int k = 0; k < 3; ++k)
                        r.Details += QLatin1String(syllables[next() % 12]);
                    r.Details += u' ';
                }
                r.Details += next() % 40 == 0 ? QStringLiteral("déjà vu.\r\n") : QStringLiteral("again.\r\n");
            }
        }
        for (const auto& f : project.ActiveCustomFields) {
            if (f->DataType == u"Date")
                r.Custom.insert(f->Name, 39000.0 + n % 500);
            else if (f->DataType == u"Number")
                r.Custom.insert(f->Name, double(float(n % 1000) / 4.0f));
            else if (f->DataType == u"Checkbox")
                r.Custom.insert(f->Name, n % 3 == 0 ? 1 : 0);
            else
                r.Custom.insert(f->Name, words.at((n * 5) % words.size()));
        }
        rows << r;
        // The second condition writes the last, shorter part. When count is a multiple of 5000
        // both hold at once and the part is still written once.
        if (rows.size() == Part || n == count) {
            insertAll(mdbPath, rows, custom);
            rows.clear();
        }
    }
}
