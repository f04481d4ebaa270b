#pragma once

#include <QString>
#include <QVariantList>

class clsProjectConfiguration;

// The relation words a rule stores, in English whatever the user's language.
namespace QueryRelations {
inline const QString Equals = QStringLiteral("equals");
inline const QString NotEqual = QStringLiteral("not equal");
inline const QString Contains = QStringLiteral("contains");
inline const QString DoesntContain = QStringLiteral("doesn't contain");
inline const QString GreaterThan = QStringLiteral("greater than");
inline const QString GreaterOrEqual = QStringLiteral("greater or equal");
inline const QString LessThan = QStringLiteral("less than");
inline const QString LessOrEqual = QStringLiteral("less or equal");
inline const QString IsNull = QStringLiteral("is null");
inline const QString IsNotNull = QStringLiteral("is not null");
inline const QString Like = QStringLiteral("like");

bool IsKnown(const QString& relation);
} // namespace QueryRelations

// The values a checkbox rule holds.
namespace CheckboxValues {
inline const QString Checked = QStringLiteral("Checked");
inline const QString NotChecked = QStringLiteral("Not Checked");
} // namespace CheckboxValues

// One lettered rule of a query: a field, a relation and a value.
class clsQueryRule {
public:
    QString FieldName;
    QString Relation;
    QString FieldValue;
    QString Letter;

    // The rule as one parenthesised predicate over the project database.
    // A rule that cannot make a sound predicate (unknown field or relation,
    // a value that is no number for a Number field, a field name unfit for
    // SQL) raises error 5 with a message for the user. With binds given, the
    // pattern of a "contains" or "doesn't contain" rule is left out of the
    // text: its place holds "?" and the pattern is appended to binds.
    QString SQL(const clsProjectConfiguration& project, QVariantList* binds = nullptr) const;

    // Whether a Date rule's value says which day it means: a date the
    // regional parser reads, or a whole number of days from today with an
    // optional sign ("+0", "-1"). Anything else would be read as some other
    // day without a word.
    static bool IsDateRuleValue(const QString& value);

private:
    static QString ConvertWildcards(const QString& text);
};
