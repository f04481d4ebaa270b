#pragma once

#include <QString>

// The statement the problem list runs for a query and a view.
namespace ListSql {

// "SELECT <select> FROM [Problem Reports] INNER JOIN StatusLookup ON ... "
// then " WHERE <where>" when there is a condition, " ORDER BY <order>" and ";".
QString Statement(const QString& selectClause, const QString& whereCondition, const QString& orderByClause);

} // namespace ListSql
