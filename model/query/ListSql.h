#pragma once

#include <QString>
#include <QStringList>

// The statement the problem list runs for a query and a view.
namespace ListSql {

// "SELECT <select> FROM [Problem Reports] INNER JOIN StatusLookup ON ... "
// then " WHERE <where>" when there is a condition, " ORDER BY <order>" and ";".
QString Statement(const QString& selectClause, const QString& whereCondition, const QString& orderByClause);

// The columns of [Problem Reports] that the cached database keeps a sort
// index on (besides the report number and the custom fields marked for
// sorting): views sorted by them show their first rows without the whole
// list being sorted first.
const QStringList& SortIndexedColumns();

// The statement as the list runs it. Where it names a column with a sort
// index, rows whose sort keys are equal are put in report-number order, the
// order the engine gave them before that index could change its plan; any
// other statement is left as it is.
QString InListOrder(const QString& statement);

} // namespace ListSql
