#pragma once

#include "ConfigFixtures.h"

#include "model/query/clsQuery.h"

#include <QLocale>

namespace fixtures {

inline std::shared_ptr<clsQueryRule> rule(const QString& letter, const QString& fieldName, const QString& relation,
                                          const QString& value)
{
    auto r = std::make_shared<clsQueryRule>();
    r->Letter = letter;
    r->FieldName = fieldName;
    r->Relation = relation;
    r->FieldValue = value;
    return r;
}

inline void addRule(clsQuery& q, const QString& letter, const QString& fieldName, const QString& relation,
                    const QString& value)
{
    q.Rules.Add(rule(letter, fieldName, relation, value), letter);
}

// English settings, the standard fields, and a project with one custom field
// of each data type: Severity (a choice), Cost, Due and Urgent.
inline void setUpQueryProject(clsProjectConfiguration& project)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    buildStandardFields();
    add(project, field("Severity", FieldTypes::TextChoiceRestricted, "1"));
    add(project, field("Cost", FieldTypes::Number, "2"));
    add(project, field("Due", FieldTypes::Date, "3"));
    add(project, field("Urgent", FieldTypes::Checkbox, "5A"));
}

} // namespace fixtures
