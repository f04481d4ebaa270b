#include "model/query/ListSql.h"

QString ListSql::Statement(const QString& selectClause, const QString& whereCondition, const QString& orderByClause)
{
    QString sql = QStringLiteral("SELECT ") + selectClause + QStringLiteral(" ")
                  + QStringLiteral("FROM [Problem Reports] INNER JOIN StatusLookup ON [Problem Reports].StatusId = "
                                   "StatusLookup.StatusId ");
    if (!whereCondition.isEmpty())
        sql += QStringLiteral(" WHERE ") + whereCondition;
    return sql + QStringLiteral(" ORDER BY ") + orderByClause + u';';
}
