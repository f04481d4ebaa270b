#include "model/query/clsQuery.h"

#include "core/UTIL.h"
#include "core/VanError.h"

QString clsQuery::SqlWhereCondition(const clsProjectConfiguration& project) const
{
    return withErrorTag("clsQuery:SqlWhereCondition ", [&] {
        QString where;
        if (Condition.isEmpty())
            return where;
        for (int i = 1;; ++i) {
            const QString token = UTIL::GetWord(Condition, i);
            if (token.isEmpty())
                break;
            const QString upper = token.toUpper();
            if (upper == u"(" || upper == u")")
                where += token;
            else if (upper == u"AND" || upper == u"OR" || upper == u"NOT")
                where += u' ' + token + u' ';
            else
                where += Rules.Item(token)->SQL(project);
        }
        return where;
    });
}
