#pragma once

#include "cache/JetSql.h"

#include <QString>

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

// The column kind of a custom field's data type; none for an unknown type.
std::optional<JetSql::Column> CustomFieldColumn(const QString& dataType);

} // namespace ProjectDatabaseSchema
