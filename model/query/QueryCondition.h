#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The grammar of a query's condition: rule letters combined with AND, OR,
// NOT and parentheses. Tokens are split as UTIL::GetWord splits them (blanks
// separate, "(" and ")" stand alone) and classed in any letter case. It is the
// one reading of a condition: the query builder checks a condition by it, and
// the SQL of a query and the list's search read one by it. An operator added
// here needs a line in Classify and, when it stands elsewhere than AND and OR,
// in the order table of VerifyTokensInValidOrder.
namespace QueryCondition {

enum class TokenClass { Open, Close, Operator, Negation, Letter, Invalid };

TokenClass Classify(const QString& token);
// A parenthesis, an operator or the negation; any other word of a condition
// names a rule (the builder offers A to H, a search within results goes on
// past H).
bool IsKeyword(TokenClass c);
QStringList Tokens(const QString& condition);

// Counts characters, not tokens: false as soon as a ")" closes nothing.
bool VerifyParenthesesAreBalanced(const QString& condition);
// The first token that is neither keyword nor rule letter A to H, as typed.
std::optional<QString> FirstInvalidToken(const QString& condition);
// Whether each token may follow the one before it. "()" is refused: it can
// stand where a term may, but makes no predicate.
bool VerifyTokensInValidOrder(const QString& condition);

} // namespace QueryCondition
