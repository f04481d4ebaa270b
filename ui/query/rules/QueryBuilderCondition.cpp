/*
 * Checks the builder's condition text and rewrites its rule letters. Rule A is the status rule and
 * rows 0 to 6 are B to H, so a letter follows from a row's position. When rows move, the condition
 * must be re-lettered with them, or it would point at other rules. The checks change nothing and
 * return the first refusal, or nullopt if the text passes.
 */
#include "ui/query/rules/QueryBuilderCondition.h"

#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/query/QueryCondition.h"

namespace QueryBuilderCondition {

namespace {

using QueryCondition::Classify;
using QueryCondition::TokenClass;
using QueryCondition::Tokens;

constexpr qint32 TitleInvalidEntry = 3115;
constexpr qint32 TitleQuery = 4519;

} // namespace

std::optional<Refusal> VerifyConditionSyntax(const QString& condition)
{
    return withErrorTag("frmMakeQuery:VerifyConditionSyntax ", [&]() -> std::optional<Refusal> {
        if (!withErrorTag("frmMakeQuery:VerifyParenthesesAreBalanced ",
                          [&] { return QueryCondition::VerifyParenthesesAreBalanced(condition); }))
            return Refusal{4527, TitleInvalidEntry, {}};
        if (const auto token =
                withErrorTag("frmMakeQuery:VerifyTokensAreValid ", [&] { return QueryCondition::FirstInvalidToken(condition); }))
            return Refusal{4529, TitleInvalidEntry, {QStringLiteral("$Token"), *token}};
        if (!withErrorTag("frmMakeQuery:VerifyTokensInValidOrder ",
                          [&] { return QueryCondition::VerifyTokensInValidOrder(condition); }))
            return Refusal{4528, TitleInvalidEntry, {}};
        return std::nullopt;
    });
}

std::optional<Refusal> RulesAreUsedIffDefined(const QString& definedLetters, const QString& condition)
{
    return withErrorTag("frmMakeQuery:RulesAreUsedIffDefined ", [&]() -> std::optional<Refusal> {
        // Letters are gathered in upper case, so "a" uses rule A. With "AB" defined and "A and C"
        // as the condition, B is reported as unused and C is not reached.
        QString used;
        for (const QString& token : Tokens(condition))
            if (Classify(token) == TokenClass::Letter)
                used += token.toUpper();
        for (QChar letter : definedLetters)
            if (!used.contains(letter))
                return Refusal{4530, TitleQuery, {QStringLiteral("$RuleName"), QString(letter)}};
        for (QChar letter : used)
            if (!definedLetters.contains(letter))
                return Refusal{4531, TitleQuery, {QStringLiteral("$RuleName"), QString(letter)}};
        return std::nullopt;
    });
}

QString MakeDefaultCondition(bool anyStatusTicked, const std::array<bool, 7>& rowDefined)
{
    // With a status ticked and rows 0 and 2 defined this gives "A and B and D"; with nothing
    // defined it stays empty.
    QString condition = anyStatusTicked ? QStringLiteral("A") : QString();
    for (size_t i = 0; i < rowDefined.size(); ++i) {
        if (!rowDefined[i])
            continue;
        const QChar letter(u'B' + int(i));
        condition += condition.isEmpty() ? QString(letter) : QStringLiteral(" and ") + letter;
    }
    return condition;
}

void SearchConditionAndReplace(QChar search, const QString& replacement, QString& condition)
{
    withErrorTag("frmMakeQuery:SearchConditionAndReplace ", [&] {
        QString out;
        out.reserve(condition.size());
        for (qsizetype i = 0; i < condition.size(); ++i) {
            const QChar c = condition.at(i);
            // The neighbour is read from the unchanged condition, and replaced text is not scanned
            // again. Replacing D by C turns "B AND D" into "B AND C".
            const bool afterN = i > 0 && (condition.at(i - 1) == u'n' || condition.at(i - 1) == u'N');
            if (c == search && !afterN)
                out += replacement;
            else
                out += c;
        }
        condition = out;
    });
}

void AdjustRuleSettings(RuleRows& rows, QString& condition)
{
    withErrorTag("frmMakeQuery:AdjustRuleSettings ", [&] {
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i].OldLetter = QString(QChar(u'B' + int(i)));

        // j stays put after a shift, because the row moved into its place may be empty too. Each
        // pass settles or removes one row, so six passes are enough for seven rows.
        size_t j = 0;
        for (int pass = 0; pass < 6; ++pass) {
            if (!UTIL::TrimBlanks(rows[j].Field).isEmpty()) {
                ++j;
                continue;
            }
            for (size_t k = j; k + 1 < rows.size(); ++k)
                rows[k] = rows[k + 1];
            rows.back() = RuleRow{};
        }

        // The upward order is essential: rows only move to lower letters, so a letter just written
        // is not an old letter still to be replaced. With B empty, "C and D" becomes "B and D",
        // then "B and C"; in the other order both would end as B. The last row is left out, since
        // no row can move into it.
        for (size_t k = 0; k + 1 < rows.size(); ++k) {
            const QString newLetter(QChar(u'B' + int(k)));
            if (rows[k].Field.isEmpty() || rows[k].OldLetter == newLetter || rows[k].OldLetter.isEmpty())
                continue;
            const QChar old = rows[k].OldLetter.at(0);
            SearchConditionAndReplace(old, newLetter, condition);
            SearchConditionAndReplace(old.toLower(), newLetter, condition);
        }
    });
}

} // namespace QueryBuilderCondition
