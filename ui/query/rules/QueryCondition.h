#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The condition of a query builder: rule letters A to H combined with AND, OR,
// NOT and parentheses. Tokens are split as UTIL::GetWord splits them (blanks
// separate, "(" and ")" stand alone) and read in any letter case. Widget-free:
// the query builder window calls these with the texts of its controls.
namespace QueryCondition {

enum class TokenClass { Open, Close, Operator, Negation, Letter, Invalid };

TokenClass Classify(const QString& token);
QStringList Tokens(const QString& condition);

// A message the builder shows: text and title numbers and the "$" pairs.
struct Refusal {
    qint32 Text = 0;
    qint32 Title = 0;
    QStringList Pairs;
};

// Counts characters, not tokens: false as soon as a ")" closes nothing.
bool VerifyParenthesesAreBalanced(const QString& condition);
// The first token that is neither keyword nor rule letter, as typed.
std::optional<QString> FirstInvalidToken(const QString& condition);
// Whether each token may follow the one before it. "()" is refused: it can
// stand where a term may, but makes no predicate.
bool VerifyTokensInValidOrder(const QString& condition);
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
};
using RuleRows = std::array<RuleRow, 7>;

// Moves the rows with a field up over the empty ones, keeping their order,
// and re-letters the condition to match.
void AdjustRuleSettings(RuleRows& rows, QString& condition);

} // namespace QueryCondition
