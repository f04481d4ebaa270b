/*
 * Builds the SELECT text for the problem list and, in a second step, adds the report number as the
 * last sort key. InListOrder relies on the form Statement produces: a " FROM " after the columns
 * and a closing semicolon.
 */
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

const QStringList& ListSql::SortIndexedColumns()
{
    static const QStringList columns{QStringLiteral("ModDate"), QStringLiteral("OrigDate")};
    return columns;
}

QString ListSql::InListOrder(const QString& statement)
{
    // The columns the list shows play no part in the plan; the condition and
    // the order do.
    const qsizetype from = statement.indexOf(QLatin1String(" FROM "));
    // The last character is cut off below to make room for the extra sort key, so a text that does
    // not end in ";" has to go back unchanged.
    if (from < 0 || !statement.endsWith(u';'))
        return statement;
    const QStringView plan = QStringView(statement).sliced(from);
    bool named = false;
    for (const QString& column : SortIndexedColumns())
        named = named || plan.contains(column, Qt::CaseInsensitive);
    if (!named)
        return statement;
    return statement.first(statement.size() - 1) + QStringLiteral(", [Problem Reports].[Number];");
}
