/*
 * Splits a condition into words, gives each word a class, and judges the condition from those
 * classes. Balance, known words and word order are three separate checks, and a condition is sound
 * only when it passes all three: the order check neither counts parentheses nor reports unknown
 * words. Each check reads the text afresh, so they share no state and can be called in any order.
 */
#include "model/query/QueryCondition.h"

#include "core/UTIL.h"

namespace QueryCondition {

namespace {

// What may stand to the right of an operator or a NOT.
bool isTerm(TokenClass c)
{
    return c == TokenClass::Open || c == TokenClass::Negation || c == TokenClass::Letter;
}

} // namespace

TokenClass Classify(const QString& token)
{
    const QString t = token.toUpper();
    if (t == u"(")
        return TokenClass::Open;
    if (t == u")")
        return TokenClass::Close;
    if (t == u"AND" || t == u"OR")
        return TokenClass::Operator;
    if (t == u"NOT")
        return TokenClass::Negation;
    if (t.size() == 1 && t.at(0) >= u'A' && t.at(0) <= u'H')
        return TokenClass::Letter;
    return TokenClass::Invalid;
}

bool IsKeyword(TokenClass c)
{
    return c != TokenClass::Letter && c != TokenClass::Invalid;
}

QStringList Tokens(const QString& condition)
{
    QStringList tokens;
    // Words are numbered from 1, and an empty word marks the end of the text.
    for (int n = 1;; ++n) {
        const QString token = UTIL::GetWord(condition, n);
        if (token.isEmpty())
            return tokens;
        tokens << token;
    }
}

bool VerifyParenthesesAreBalanced(const QString& condition)
{
    int depth = 0;
    // Equal numbers are not enough: ")(" has one of each but drops below zero at its first
    // character.
    for (QChar c : condition) {
        if (c == u'(')
            ++depth;
        else if (c == u')' && --depth < 0)
            return false;
    }
    return depth == 0;
}

std::optional<QString> FirstInvalidToken(const QString& condition)
{
    for (const QString& token : Tokens(condition))
        if (Classify(token) == TokenClass::Invalid)
            return token;
    return std::nullopt;
}

bool VerifyTokensInValidOrder(const QString& condition)
{
    QList<TokenClass> classes;
    for (const QString& token : Tokens(condition))
        classes << Classify(token);
    // The start and the end of the condition read as no token at all.
    const auto at = [&](qsizetype i) -> std::optional<TokenClass> {
        if (i < 0 || i >= classes.size())
            return std::nullopt;
        return classes.at(i);
    };
    for (qsizetype i = 0; i < classes.size(); ++i) {
        const auto previous = at(i - 1);
        const auto next = at(i + 1);
        switch (classes.at(i)) {
        case TokenClass::Open:
            // Refuses "()" and "(AND". An opening parenthesis at the very end passes here and is
            // left to the balance check.
            if (next == TokenClass::Operator || next == TokenClass::Close)
                return false;
            break;
        case TokenClass::Close:
            if (next && next != TokenClass::Close && next != TokenClass::Operator)
                return false;
            break;
        case TokenClass::Operator:
            // Refuses "A AND" and "A OR )", since a term has to follow.
            if (!next || !isTerm(*next))
                return false;
            // Decides mainly the case of a condition that begins with an operator; the other pairs
            // were already refused when the loop stood on the earlier token.
            if (!previous || previous == TokenClass::Operator || previous == TokenClass::Open ||
                previous == TokenClass::Negation)
                return false;
            break;
        case TokenClass::Negation:
            // A second NOT counts as a term, so "NOT NOT A" passes.
            if (!next || !isTerm(*next))
                return false;
            break;
        case TokenClass::Letter:
            // Refuses "A B", "A (" and "A NOT B": two terms need an operator between them.
            if (next && next != TokenClass::Operator && next != TokenClass::Close)
                return false;
            break;
        // An unknown word is no order error by itself; FirstInvalidToken finds it.
        case TokenClass::Invalid:
            break;
        }
    }
    // An empty condition has no tokens and so passes.
    return true;
}

} // namespace QueryCondition
