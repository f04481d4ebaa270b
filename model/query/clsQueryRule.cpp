#include "model/query/clsQueryRule.h"

#include "core/DateTime.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/GLOBAL.h"
#include "model/SharedSubs.h"
#include "model/query/SqlText.h"

bool QueryRelations::IsKnown(const QString& relation)
{
    for (const QString* r : {&Equals, &NotEqual, &Contains, &DoesntContain, &GreaterThan, &GreaterOrEqual, &LessThan,
                             &LessOrEqual, &IsNull, &IsNotNull, &Like})
        if (relation == *r)
            return true;
    return false;
}

QString clsQueryRule::ConvertWildcards(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("[!"), QStringLiteral("[^"));
    t.replace(u'?', u'_');
    t.replace(u'*', u'%');
    return t;
}

QString clsQueryRule::LiteralContainsPattern(const QString& text)
{
    QString p;
    p.reserve(text.size() + 2);
    p += u'%';
    for (const QChar c : text) {
        // A one-character class is the character itself.
        if (c == u'%' || c == u'_' || c == u'[')
            p += u'[' + QString(c) + u']';
        else
            p += c;
    }
    p += u'%';
    return p;
}

QString clsQueryRule::SQL(const clsProjectConfiguration& project, QVariantList* binds) const
{
    return withErrorTag("QueryRule.SQL ", [&]() -> QString {
        namespace R = QueryRelations;
        if (!R::IsKnown(Relation))
            Raise(VbErr::InvalidProcedureCall,
                  Local::ResolveLocString(8411, {QStringLiteral("$FieldName"), FieldName, QStringLiteral("$Relation"),
                                                 Relation}));

        // StatusId is a column of both joined tables; the report's is meant.
        const QString C = FieldName == u"StatusId" ? QStringLiteral("[Problem Reports].[StatusId]")
                                                   : SqlText::Identifier(FieldName);

        QString T = SharedSubs::FieldNameToDataType(FieldName, project);
        if (T.startsWith(u"Text") || T.startsWith(u"Subchoice"))
            T = QStringLiteral("Text");
        if (T.isEmpty())
            Raise(VbErr::InvalidProcedureCall, Local::ResolveLocString(8413, {QStringLiteral("$FieldName"), FieldName}));

        if (Relation == R::IsNull)
            return u'(' + C + QStringLiteral(" is null)");
        if (Relation == R::IsNotNull)
            return u'(' + C + QStringLiteral(" is not null)");
        if (Relation == R::Contains || Relation == R::DoesntContain) {
            QString pattern;
            if (!Literal) {
                pattern = SqlText::TextLiteral(u'%' + ConvertWildcards(FieldValue) + u'%');
            } else if (binds) {
                binds->append(LiteralContainsPattern(FieldValue));
                pattern = QStringLiteral("?");
            } else {
                pattern = SqlText::TextLiteral(LiteralContainsPattern(FieldValue));
            }
            return Relation == R::Contains ? u'(' + C + QStringLiteral(" LIKE ") + pattern + u')'
                                           : QStringLiteral("( NOT ") + C + QStringLiteral(" LIKE ") + pattern + u')';
        }

        if (T == u"Date" && Relation != R::Like) {
            double D = 0;
            double parsed = 0;
            if (DateTime::TryParseRegionalDate(FieldValue, parsed))
                D = DateTime::StringToDate(FieldValue);
            else
                D = DateTime::Today() + UTIL::Val(FieldValue);
            const QString D0 = SqlText::DaySerial(D);
            const QString D1 = SqlText::DaySerial(D + 1);
            if (Relation == R::Equals)
                return u'(' + C + QStringLiteral(" >= ") + D0 + QStringLiteral(" and ") + C + u'<' + D1 + u')';
            if (Relation == R::NotEqual)
                return u'(' + C + QStringLiteral(" < ") + D0 + QStringLiteral(" or ") + C + QStringLiteral(" IS NULL or ")
                       + C + QStringLiteral(">=") + D1 + u')';
            if (Relation == R::GreaterThan)
                return u'(' + C + QStringLiteral(">=") + D1 + u')';
            if (Relation == R::GreaterOrEqual)
                return u'(' + C + QStringLiteral(" >= ") + D0 + u')';
            if (Relation == R::LessThan)
                return u'(' + C + QStringLiteral(" IS NULL or ") + C + QStringLiteral(" < ") + D0 + u')';
            // less or equal
            return u'(' + C + QStringLiteral(" IS NULL or ") + C + u'<' + D1 + u')';
        }

        QString V;
        if (T == u"Text") {
            QString value = FieldValue;
            if (FieldName == u"Status")
                value = UTIL::StatusName(GLOBAL::StatusToNumber(value));
            V = SqlText::TextLiteral(value);
        } else if (T == u"Number") {
            const auto number = SqlText::DecimalNumber(FieldValue);
            if (!number)
                Raise(VbErr::InvalidProcedureCall,
                      Local::ResolveLocString(8412, {QStringLiteral("$FieldName"), FieldName, QStringLiteral("$Value"),
                                                     FieldValue}));
            V = *number;
        } else if (T == u"Checkbox") {
            V = FieldValue == u"Checked" ? QStringLiteral("True") : QStringLiteral("False");
        } else {
            // A Date rule with "like": the value as text.
            V = SqlText::TextLiteral(FieldValue);
        }

        static const struct { const QString* relation; const char* op; } ops[] = {
            {&R::Equals, " = "}, {&R::NotEqual, " <> "}, {&R::GreaterThan, " > "}, {&R::GreaterOrEqual, " >= "},
            {&R::LessThan, " < "}, {&R::LessOrEqual, " <= "}, {&R::Like, " LIKE "},
        };
        for (const auto& op : ops)
            if (Relation == *op.relation)
                return u'(' + C + QLatin1String(op.op) + V + u')';
        return {};
    });
}
