#pragma once

#include "cache/JetCatalog.h"
#include "cache/JetSql.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Names and rules of the project database's fixed design.
namespace ProjectDatabaseSchema {

inline const QString ProblemReports = QStringLiteral("Problem Reports");
inline const QString Transactions = QStringLiteral("Transactions");
inline const QString StatusLookup = QStringLiteral("StatusLookup");
inline const QString Attachments = QStringLiteral("Attachments");
inline const QString Hyperlinks = QStringLiteral("Hyperlinks");
inline const QString Users = QStringLiteral("Users");

// Custom "Text" columns hold 40 characters whatever the field's length.
constexpr int CustomTextSize = 40;

// The child tables' index on QxNumber: rewriting one report's rows must not
// read every row of the table.
inline const QString ReportIndex = QStringLiteral("IdxQxNumber");

// The index that the group checksums read instead of the reports: their
// numbers and stored checksums in number order.
inline const QString ChecksumIndex = QStringLiteral("IdxChecksum");

// The report table's sort indexes, "Idx" and the column, on the columns
// ListSql::SortIndexedColumns names (ModDate, OrigDate): a list sorted by a
// date shows its first rows at once. A synchronisation adds them
// (clsProjectDB::AddSortIndexes).

// The columns a table has by the fixed design, in their order: every table's
// but the report table's whole, and the report table's before the custom
// fields' columns. Empty for a table the design does not name.
const QList<JetCatalog::ColumnDef>& FixedColumns(const QString& table);

// Every column name of the fixed design, of every table. A custom field's
// column is named by the field: one of these names would make a column name
// of a joined query ambiguous, and the design update keeps a column of the
// report table's own.
QStringList OwnColumnNames();

// True for a column the report table has by the fixed design (in any letter
// case: the database's column names ignore it).
bool IsFixedReportColumn(const QString& name);

// The column kind of a custom field's data type; none for an unknown type.
std::optional<JetSql::Column> CustomFieldColumn(const QString& dataType);

} // namespace ProjectDatabaseSchema
