#pragma once

#include "core/Collection.h"
#include "model/query/clsQueryRule.h"

#include <QString>

#include <memory>

class clsProjectConfiguration;

// A named query: rules lettered A to H and a condition over the letters with
// AND, OR, NOT and parentheses.
class clsQuery {
public:
    QString Name;
    Collection<std::shared_ptr<clsQueryRule>> Rules; // keyed by Letter
    QString Condition;
    QString View; // a saved view's name, or the current-view name
    QString Pathname;

    // The WHERE text (without "WHERE") for the project database; "" when
    // there is no condition. A token that is no keyword and no rule letter
    // fails the lookup (error 5). With binds given, "contains" rules leave
    // their patterns to binds, in the order of their "?" in the text.
    QString SqlWhereCondition(const clsProjectConfiguration& project, QVariantList* binds = nullptr) const;
    // Writes the query file: name, view, condition, one line per rule.
    void SaveToFile(const QString& path) const;
    void ReadFromFile(const QString& path);

    // Why the query's file would not read back as the query: "" when it would.
    QString FileProblem() const;

private:
    static void ParseRuleSetting(const QString& setting, clsQueryRule& rule);
};
