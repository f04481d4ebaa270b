// The grammar of a query's condition: its tokens, their classes and the
// parentheses counted by character. The table of whole conditions, read by
// the builder's check and by the SQL, is in tests/ui/query/rules.
#include "model/query/QueryCondition.h"

#include "tests/support/PrintQt.h"

#include <gtest/gtest.h>

using namespace QueryCondition;

namespace {

TEST(ConditionTokens, TokensAndTheirClasses)
{
    EXPECT_EQ(Tokens("(A)AND(B)"), QStringList({"(", "A", ")", "AND", "(", "B", ")"}));
    EXPECT_EQ(Tokens("  a  and not\tb "), QStringList({"a", "and", "not\tb"}));
    EXPECT_EQ(Tokens(""), QStringList());
    EXPECT_EQ(Tokens("   "), QStringList());

    const struct { const char* token; TokenClass want; } cases[] = {
        {"(", TokenClass::Open},      {")", TokenClass::Close},       {"AND", TokenClass::Operator},
        {"or", TokenClass::Operator}, {"Not", TokenClass::Negation},  {"a", TokenClass::Letter},
        {"H", TokenClass::Letter},    {"I", TokenClass::Invalid},     {"AB", TokenClass::Invalid},
        {"&", TokenClass::Invalid},   {"ANDA", TokenClass::Invalid},  {"1", TokenClass::Invalid},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Classify(c.token), c.want) << c.token;
}

TEST(ConditionTokens, ParenthesesAreCountedByCharacter)
{
    EXPECT_TRUE(VerifyParenthesesAreBalanced("((A) and B)"));
    EXPECT_FALSE(VerifyParenthesesAreBalanced(")("));
    EXPECT_FALSE(VerifyParenthesesAreBalanced("(()"));
    EXPECT_TRUE(VerifyParenthesesAreBalanced("no parentheses"));
}

TEST(ConditionTokens, KeywordsAndWordsThatNameRules)
{
    for (const char* keyword : {"(", ")", "and", "OR", "Not"})
        EXPECT_TRUE(IsKeyword(Classify(keyword))) << keyword;
    for (const char* word : {"a", "H", "I", "AB", "&"})
        EXPECT_FALSE(IsKeyword(Classify(word))) << word;
}

} // namespace
