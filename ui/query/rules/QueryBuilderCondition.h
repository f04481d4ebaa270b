#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The query builder's work on its condition: the syntax check as the builder
// reports it, the agreement of rules and condition, the default condition and
// the re-lettering of Adjust. The grammar itself is the query's
// (model/query/QueryCondition.h). Widget-free: the query builder window calls
// these with the texts of its controls.
namespace QueryBuilderCondition {

// A message the builder shows: text and title numbers and the "$" pairs.
struct Refusal {
    qint32 Text = 0;
    qint32 Title = 0;
    QStringList Pairs;
};

// The three checks in order; the first that fails gives its message.
std::optional<Refusal> VerifyConditionSyntax(const QString& condition);

// definedLetters: "A" when a status is ticked, then the letters of the rows
// with a field, in order. Every defined letter must be used before any used
// letter is required to be defined.
std::optional<Refusal> RulesAreUsedIffDefined(const QString& definedLetters, const QString& condition);

// The defined letters joined by " and ".
QString MakeDefaultCondition(bool anyStatusTicked, const std::array<bool, 7>& rowDefined);

// Replaces every occurrence of the character unless it follows "n" or "N",
// so the D of AND survives a re-lettering of rule D.
void SearchConditionAndReplace(QChar search, const QString& replacement, QString& condition);

// One rule row B to H as the builder shows it: the field label, the row's
// letter before an adjustment, the relation and the value texts, and whether
// the field is no longer defined (the mark moves with the row).
struct RuleRow {
    QString Field;
    QString OldLetter;
    QString Relation;
    QString Value;
    bool Red = false;
    // The value as the saved query holds it, for a row loaded from one.
    std::optional<QString> Saved = std::nullopt;
};
using RuleRows = std::array<RuleRow, 7>;

// Moves the rows with a field up over the empty ones, keeping their order,
// and re-letters the condition to match.
void AdjustRuleSettings(RuleRows& rows, QString& condition);

} // namespace QueryBuilderCondition
