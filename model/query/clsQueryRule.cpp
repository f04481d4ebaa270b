/*
 * Builds one SQL predicate from a rule's field, relation and value. SQL narrows the case down in a
 * fixed order: it turns away unknown relations and fields, answers the null tests, then the
 * "contains" pair, then dates as ranges of days, and leaves the rest to a plain operator with a
 * literal. Each step relies on the earlier ones having returned or raised, so moving one changes
 * which rules the later ones see.
 */
#include "model/query/clsQueryRule.h"

#include "core/DateTime.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/GLOBAL.h"
#include "model/SharedSubs.h"
#include "model/query/SqlText.h"

#include <QRegularExpression>

// The comparison is exact, letter case included: "Equals" is not known.
bool QueryRelations::IsKnown(const QString& relation)
{
    for (const QString* r : {&Equals, &NotEqual, &Contains, &DoesntContain, &GreaterThan, &GreaterOrEqual, &LessThan,
                             &LessOrEqual, &IsNull, &IsNotNull, &Like})
        if (relation == *r)
            return true;
    return false;
}

// Turns the wildcards a user types into those of SQL's LIKE: "a?b*[!0-9]" becomes "a_b%[^0-9]".
// Only the "contains" pair goes through here; the value of a "like" rule is not converted.
QString clsQueryRule::ConvertWildcards(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("[!"), QStringLiteral("[^"));
    t.replace(u'?', u'_');
    t.replace(u'*', u'%');
    return t;
}

// "+3" and "-1" pass as day counts, while "1.5" does not match the pattern. SQL does not make this
// test itself: there, a value the date parser cannot read is taken as a number of days from today.
bool clsQueryRule::IsDateRuleValue(const QString& value)
{
    double date = 0;
    if (DateTime::TryParseRegionalDate(value, date))
        return true;
    static const QRegularExpression days(QStringLiteral("^[+-]?[0-9]+$"));
    return days.match(UTIL::TrimBlanks(value)).hasMatch();
}

QString clsQueryRule::SQL(const clsProjectConfiguration& project, QVariantList* binds) const
{
    return withErrorTag("QueryRule.SQL ", [&]() -> QString {
        namespace R = QueryRelations;
        // Has to come first: further down, a date rule with an unknown relation would fall through
        // to "less or equal", and a rule of another type would give an empty predicate.
        if (!R::IsKnown(Relation))
            Raise(VbErr::InvalidProcedureCall,
                  Local::ResolveLocString(8411, {QStringLiteral("$FieldName"), FieldName, QStringLiteral("$Relation"),
                                                 Relation}));

        // StatusId is a column of both joined tables; the report's is meant.
        const QString C = FieldName == u"StatusId" ? QStringLiteral("[Problem Reports].[StatusId]")
                                                   : SqlText::Identifier(FieldName);

        // Types that begin with "Text" or "Subchoice" are all compared as text, so the branches
        // below need only one name for them. An empty type means that the project does not know
        // the field.
        QString T = SharedSubs::FieldNameToDataType(FieldName, project);
        if (T.startsWith(u"Text") || T.startsWith(u"Subchoice"))
            T = QStringLiteral("Text");
        if (T.isEmpty())
            Raise(VbErr::InvalidProcedureCall, Local::ResolveLocString(8413, {QStringLiteral("$FieldName"), FieldName}));

        // The null tests do not use FieldValue, so they are answered before an empty or unreadable
        // value could raise an error.
        if (Relation == R::IsNull)
            return u'(' + C + QStringLiteral(" is null)");
        if (Relation == R::IsNotNull)
            return u'(' + C + QStringLiteral(" is not null)");
        // Handled before the data types are told apart, so number and date fields are searched by
        // pattern as well. The value "a*b" gives the pattern "%a%b%".
        if (Relation == R::Contains || Relation == R::DoesntContain) {
            const QString like = u'%' + ConvertWildcards(FieldValue) + u'%';
            QString pattern;
            if (binds) {
                binds->append(like);
                pattern = QStringLiteral("?");
            } else {
                pattern = SqlText::TextLiteral(like);
            }
            return Relation == R::Contains ? u'(' + C + QStringLiteral(" LIKE ") + pattern + u')'
                                           : QStringLiteral("( NOT ") + C + QStringLiteral(" LIKE ") + pattern + u')';
        }

        // A stored date may carry a time of day, so a day is the range from D up to, but not
        // including, D + 1. If today is day 45000, the value "-1" gives D = 44999, and "equals"
        // asks for >= 44999 and < 45000.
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
            // A report without a date counts as different from the day and, in the "less"
            // relations below, as earlier than it. SQL's own comparisons would leave such rows
            // out, hence the explicit IS NULL.
            if (Relation == R::NotEqual)
                return u'(' + C + QStringLiteral(" < ") + D0 + QStringLiteral(" or ") + C + QStringLiteral(" IS NULL or ")
                       + C + QStringLiteral(">=") + D1 + u')';
            // Starts at the next day, so a later time on the same day is not "greater".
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
            // A status goes to its number and back, so the literal holds the name that StatusName
            // gives and not the rule's own wording.
            QString value = FieldValue;
            if (FieldName == u"Status")
                value = UTIL::StatusName(GLOBAL::StatusToNumber(value));
            V = SqlText::TextLiteral(value);
        } else if (T == u"Number") {
            // The number stands in the SQL without quotes, so text that is no number must be
            // stopped here.
            const auto number = SqlText::DecimalNumber(FieldValue);
            if (!number)
                Raise(VbErr::InvalidProcedureCall,
                      Local::ResolveLocString(8412, {QStringLiteral("$FieldName"), FieldName, QStringLiteral("$Value"),
                                                     FieldValue}));
            V = *number;
        } else if (T == u"Checkbox") {
            // Any value but the exact word "Checked" counts as False, an empty one too.
            V = FieldValue == u"Checked" ? QStringLiteral("True") : QStringLiteral("False");
        } else {
            // A Date rule with "like": the value as text.
            V = SqlText::TextLiteral(FieldValue);
        }

        // The null tests and the "contains" pair are missing here because they have returned
        // above. A Number rule on StatusId with "equals" and 2 ends as ([Problem
        // Reports].[StatusId] = 2).
        static const struct { const QString* relation; const char* op; } ops[] = {
            {&R::Equals, " = "}, {&R::NotEqual, " <> "}, {&R::GreaterThan, " > "}, {&R::GreaterOrEqual, " >= "},
            {&R::LessThan, " < "}, {&R::LessOrEqual, " <= "}, {&R::Like, " LIKE "},
        };
        for (const auto& op : ops)
            if (Relation == *op.relation)
                return u'(' + C + QLatin1String(op.op) + V + u')';
        // Not reached by a relation that passed IsKnown; it gives the lambda a result on every
        // path.
        return {};
    });
}
