#include "cache/JetCatalog.h"

#include "cache/DbErr.h"
#include "core/VanError.h"
#include "model/query/SqlText.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
// CreateTable names the key constraint with this prefix, and Indexes and IndexesOnColumn rebuild
// the name from it, so they must agree.
constexpr char kPrimaryPrefix[] = "Idx";

// A name as an SQL text literal, for the pragmas that take one.
QString literal(const QString& name)
{
    return SqlText::TextLiteral(name);
}
} // namespace

QString JetCatalog::Quote(const QString& name)
{
    return SqlText::Identifier(name);
}

QString JetCatalog::Declare(const ColumnDef& column)
{
    return Quote(column.Name) + u' ' + JetSql::Declaration(column.Kind, column.Size);
}

// Without a bracket pair the size is 0, and so it is when the text between is no whole number:
// "DECIMAL(10,2)" gives 0 because "10,2" does not convert.
int JetCatalog::DeclaredSize(const QString& declaredType)
{
    const qsizetype open = declaredType.indexOf(u'(');
    const qsizetype close = declaredType.indexOf(u')', open + 1);
    if (open < 0 || close < 0)
        return 0;
    return declaredType.mid(open + 1, close - open - 1).trimmed().toInt();
}

QString JetCatalog::physicalIndexName(const QString& table, const QString& index) const
{
    return table + u'.' + index;
}

QSqlQuery JetCatalog::Query(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        DbErr::RaiseSqlError(q.lastError());
    return q;
}

QSqlQuery JetCatalog::Query(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    // Without values the statement is run directly, with no separate prepare step.
    if (binds.isEmpty())
        return Query(db, sql);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        DbErr::RaiseSqlError(q.lastError());
    for (const QVariant& value : binds)
        q.addBindValue(value);
    if (!q.exec())
        DbErr::RaiseSqlError(q.lastError());
    return q;
}

void JetCatalog::Exec(const QString& sql) const
{
    Query(m_db, sql);
}

// With a key column "Number", that column's part ends in NOT NULL CONSTRAINT [IdxNumber] PRIMARY
// KEY; the other columns get their plain declaration.
void JetCatalog::CreateTable(const QString& table, const QList<ColumnDef>& columns, const QString& primaryKeyColumn)
{
    QStringList parts;
    for (const ColumnDef& c : columns) {
        QString decl = Declare(c);
        // This comparison is case-sensitive, unlike the lookups below: a key name that differs
        // only in case matches no column, and the table is made without a primary key.
        if (c.Name == primaryKeyColumn) {
            // A whole-number key becomes the row's own number: the fastest
            // lookups and ranges SQLite has.
            decl = Quote(c.Name) + u' ' + JetSql::Declaration(c.Kind, c.Size) + QStringLiteral(" NOT NULL CONSTRAINT ")
                   + Quote(QLatin1String(kPrimaryPrefix) + c.Name) + QStringLiteral(" PRIMARY KEY");
        }
        parts << decl;
    }
    Exec(QStringLiteral("CREATE TABLE ") + Quote(table) + QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + u')');
}

void JetCatalog::AppendColumn(const QString& table, const ColumnDef& column)
{
    Exec(QStringLiteral("ALTER TABLE ") + Quote(table) + QStringLiteral(" ADD COLUMN ") + Declare(column));
}

// SQLite refuses to drop a column that is a primary key or is used by an index, so indexes on it
// must be dropped first; IndexesOnColumn finds them.
void JetCatalog::DropColumn(const QString& table, const QString& column)
{
    Exec(QStringLiteral("ALTER TABLE ") + Quote(table) + QStringLiteral(" DROP COLUMN ") + Quote(column));
}

void JetCatalog::CreateIndex(const QString& table, const QString& index, const QString& column)
{
    CreateIndex(table, index, QStringList{column});
}

void JetCatalog::CreateIndex(const QString& table, const QString& index, const QStringList& columns)
{
    QStringList quoted;
    for (const QString& c : columns)
        quoted << Quote(c);
    // The dot lies inside the quoted name, so SQLite takes "<table>.<name>" as one index name and
    // not as a schema followed by a name.
    Exec(QStringLiteral("CREATE INDEX ") + Quote(physicalIndexName(table, index)) + QStringLiteral(" ON ") + Quote(table)
         + QStringLiteral(" (") + quoted.join(QStringLiteral(", ")) + u')');
}

void JetCatalog::DropIndex(const QString& table, const QString& index)
{
    Exec(QStringLiteral("DROP INDEX ") + Quote(physicalIndexName(table, index)));
}

bool JetCatalog::HasTable(const QString& table) const
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
    q.addBindValue(table);
    if (!q.exec())
        DbErr::RaiseSqlError(q.lastError());
    return q.next();
}

QList<JetCatalog::ColumnInfo> JetCatalog::Columns(const QString& table) const
{
    QList<ColumnInfo> out;
    QSqlQuery q = Query(m_db, QStringLiteral("PRAGMA table_info(") + literal(table) + u')');
    while (q.next()) {
        ColumnInfo c;
        c.Name = q.value(1).toString();
        const QString type = q.value(2).toString();
        c.Type = JetSql::AdoTypeOf(type);
        c.Size = DeclaredSize(type);
        c.PrimaryKey = q.value(5).toInt() != 0;
        out << c;
    }
    return out;
}

QStringList JetCatalog::Indexes(const QString& table) const
{
    QStringList out;
    // A whole-number key that is the row's own number has no index entry in sqlite_master, so the
    // key is listed from the column flags instead.
    for (const ColumnInfo& c : Columns(table))
        if (c.PrimaryKey)
            out << QLatin1String(kPrimaryPrefix) + c.Name;
    const QString prefix = table + u'.';
    // In the order they were made; the engine's own key indexes have no SQL.
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                             "AND tbl_name = ? COLLATE NOCASE ORDER BY rowid"));
    q.addBindValue(table);
    if (!q.exec())
        DbErr::RaiseSqlError(q.lastError());
    while (q.next()) {
        const QString name = q.value(0).toString();
        // An index whose stored name lacks the table's prefix is listed under its full name.
        out << (name.startsWith(prefix, Qt::CaseInsensitive) ? name.mid(prefix.size()) : name);
    }
    return out;
}

// Tries the computed primary name first, confirmed against the column flags, and otherwise asks
// SQLite which columns the stored index holds. An index over several columns is returned if the
// column is any one of them.
QStringList JetCatalog::IndexesOnColumn(const QString& table, const QString& column) const
{
    QStringList out;
    for (const QString& index : Indexes(table)) {
        bool covers = false;
        if (index.compare(QLatin1String(kPrimaryPrefix) + column, Qt::CaseInsensitive) == 0) {
            for (const ColumnInfo& c : Columns(table))
                covers = covers || (c.PrimaryKey && c.Name.compare(column, Qt::CaseInsensitive) == 0);
        }
        if (!covers) {
            QSqlQuery q(m_db);
            q.setForwardOnly(true);
            if (q.exec(QStringLiteral("PRAGMA index_info(") + literal(physicalIndexName(table, index)) + u')'))
                while (q.next())
                    covers = covers || q.value(2).toString().compare(column, Qt::CaseInsensitive) == 0;
        }
        if (covers)
            out << index;
    }
    return out;
}
