// The query builder's condition: the syntax check as the builder reports it,
// the agreement of rules and condition, the default condition and Adjust.
#include "ui/query/rules/QueryBuilderCondition.h"

#include "tests/support/PrintQt.h"

#include <gtest/gtest.h>

using namespace QueryBuilderCondition;

namespace {

// The checks run in order: parentheses (4527), words (4529), sequence of tokens (4528). Pairing is
// more than equal counts: "A ) B (" has one of each and still fails, because the closing one comes
// first. Only spaces part the words, so in "A\tAND B" the tab stays inside the token that the
// message names.
TEST(QueryBuilderCondition, EachSyntaxCheck)
{
    // The first failing check names the message; nullopt (0) passes.
    const struct { const char* condition; qint32 text; const char* token; } cases[] = {
        {"(A)AND(B)", 0, ""},
        {"a and not b", 0, ""},
        {"NOT NOT A", 0, ""},
        {"A AND (B OR NOT (C))", 0, ""},
        {"a or b and c", 0, ""},
        {"", 0, ""},
        {"    ", 0, ""},
        {"(A", 4527, ""},
        {"A ) B (", 4527, ""},
        {"A))", 4527, ""},
        {"A AND AB", 4529, "AB"},
        {"A AND I", 4529, "I"},
        {"a and x", 4529, "x"},
        {"A\tAND B", 4529, "A\tAND"},
        {"A AND", 4528, ""},
        {"AND A", 4528, ""},
        {"A NOT B", 4528, ""},
        {"NOT AND A", 4528, ""},
        {"( AND A )", 4528, ""},
        {"A B", 4528, ""},
        {"A AND OR B", 4528, ""},
        {"(A) B", 4528, ""},
        {"NOT", 4528, ""},
        // empty parentheses make no predicate
        {"()", 4528, ""},
        {"A AND ()", 4528, ""},
        {"A AND ( )", 4528, ""},
        {"(())", 4528, ""},
    };
    for (const auto& c : cases) {
        const auto r = VerifyConditionSyntax(QString::fromUtf8(c.condition));
        EXPECT_EQ(r ? r->Text : 0, c.text) << c.condition;
        if (r) {
            // The title is the same for each refusal; only 4529 has a placeholder to fill, the
            // offending token as it was typed.
            EXPECT_EQ(r->Title, 3115) << c.condition;
            if (c.text == 4529) {
                EXPECT_EQ(r->Pairs, QStringList({"$Token", c.token})) << c.condition;
            } else {
                EXPECT_TRUE(r->Pairs.isEmpty()) << c.condition;
            }
        }
    }
}

// Compares the letters of the defined rules with those the condition uses: 4530 names a rule
// defined but not used, 4531 one used but not defined. Case does not matter, and the message gives
// the letter in upper case. The letters of "and" do not count as rules: "D and B" passes with only
// B and D defined. Syntax is left to the other check, so "B and ()" passes here.
TEST(QueryBuilderCondition, RulesAreUsedIffDefined)
{
    const struct { const char* defined; const char* condition; qint32 text; const char* letter; } cases[] = {
        {"ABC", "A and B", 4530, "C"},
        {"AB", "A and B and C", 4531, "C"},
        {"AB", "a and c", 4530, "B"}, // a missing letter is reported before an undefined one
        {"AB", "A or b or A", 0, ""},
        {"", "", 0, ""},
        {"", "b", 4531, "B"},
        {"BD", "D and B", 0, ""},
        {"B", "B and ()", 0, ""},
    };
    for (const auto& c : cases) {
        const auto r = RulesAreUsedIffDefined(QString::fromLatin1(c.defined), QString::fromLatin1(c.condition));
        EXPECT_EQ(r ? r->Text : 0, c.text) << c.defined << " / " << c.condition;
        if (r) {
            EXPECT_EQ(r->Title, 4519);
            EXPECT_EQ(r->Pairs, QStringList({"$RuleName", c.letter})) << c.condition;
        }
    }
}

// The first argument stands for rule A, the seven flags for B to H. So true with flags 0 and 2
// gives "A and B and D", and flags 1 and 6 alone give "C and H". An empty initializer sets all
// flags to false.
TEST(QueryBuilderCondition, DefaultCondition)
{
    EXPECT_EQ(MakeDefaultCondition(true, {true, false, true, false, false, false, false}), "A and B and D");
    EXPECT_EQ(MakeDefaultCondition(false, {false, true, false, false, false, false, true}), "C and H");
    EXPECT_EQ(MakeDefaultCondition(true, {}), "A");
    EXPECT_EQ(MakeDefaultCondition(false, {}), "");
}

// The search respects case: looking for D leaves the last d of "D or D and not d" alone. A letter
// right after an n is spared whatever the case of the operator, as in "D AnD D"; by the same rule
// "NN" becomes "BN", since the second N follows one.
TEST(QueryBuilderCondition, ReplacementSparesTheDOfAnd)
{
    const struct { char search; const char* replacement; const char* before; const char* after; } cases[] = {
        {'D', "B", "D or D and not d", "B or B and not d"},
        {'d', "B", "D or D AND not d", "D or D AND not B"},
        {'D', "C", "D AnD D", "C AnD C"},
        {'E', "C", "(C or e) and not E", "(C or e) and not C"},
        {'D', "B", "D", "B"},
        {'N', "B", "NN", "BN"},
    };
    for (const auto& c : cases) {
        QString condition = QString::fromLatin1(c.before);
        // The condition is changed in place, so each case works on its own string.
        SearchConditionAndReplace(QChar::fromLatin1(c.search), QString::fromLatin1(c.replacement), condition);
        EXPECT_EQ(condition, c.after) << c.before;
    }
}

// Row 0 belongs to rule B and row 6 to rule H. Relation and value carry the index the row started
// with, so a test can tell where a moved row came from; rows without a field stay blank.
RuleRows rows(const std::array<const char*, 7>& fields)
{
    RuleRows r;
    for (size_t i = 0; i < 7; ++i) {
        r[i].Field = QString::fromLatin1(fields[i]);
        if (!r[i].Field.isEmpty()) {
            r[i].Relation = QStringLiteral("rel") + QString::number(i);
            r[i].Value = QStringLiteral("val") + QString::number(i);
        }
    }
    return r;
}

// Empty rows still leave their comma, so "Title,Cost,,,,," shows seven rows and the place of each
// field.
QString fieldsOf(const RuleRows& r)
{
    QStringList out;
    for (const auto& row : r)
        out << row.Field;
    return out.join(u',');
}

// Filled rows move up over the gaps and the condition follows. In the first case Title goes from C
// to B and Cost from E to C, so "(C or e) and not C" becomes "(B or C) and not B". The order of
// replacement matters: with E turned into C first, the later step from C to B would catch it too.
// Letters of rows that do not move keep their case, as in "b and h".
TEST(QueryBuilderCondition, AdjustCompactsRowsAndReletters)
{
    const struct { std::array<const char*, 7> fields; const char* condition; const char* fieldsAfter; const char* after; } cases[] = {
        {{"", "Title", "", "Cost", "", "", ""}, "(C or e) and not C", "Title,Cost,,,,,", "(B or C) and not B"},
        {{"", "", "Title", "", "", "", ""}, "D or D and not d", "Title,,,,,,", "B or B and not B"},
        {{"a", "b", "c", "d", "e", "f", "g"}, "b and h", "a,b,c,d,e,f,g", "b and h"},
        {{"a", "b", "", "", "", "", ""}, "A and B and c", "a,b,,,,,", "A and B and c"},
        {{"", "", "", "", "", "", "Title"}, "H", "Title,,,,,,", "B"},
        {{"", "x", "", "y", "", "z", ""}, "c AND e AND g AND D", "x,y,z,,,,", "B AND C AND D AND D"},
        {{"", "", "", "", "", "", ""}, "A", ",,,,,,", "A"},
    };
    for (const auto& c : cases) {
        RuleRows r = rows(c.fields);
        QString condition = QString::fromLatin1(c.condition);
        AdjustRuleSettings(r, condition);
        EXPECT_EQ(fieldsOf(r), c.fieldsAfter) << c.condition;
        EXPECT_EQ(condition, c.after) << c.condition;
    }
}

TEST(QueryBuilderCondition, AdjustMovesWholeRowsWithTheirOldLetters)
{
    RuleRows r = rows({"", "Title", "", "Cost", "", "", ""});
    // Only the lower row is marked, so the flag must turn up at index 1 and not at index 0.
    r[3].Red = true;
    QString condition = QStringLiteral("C and E");
    AdjustRuleSettings(r, condition);
    EXPECT_EQ(r[0].Field, "Title");
    EXPECT_EQ(r[0].OldLetter, "C");
    EXPECT_EQ(r[0].Relation, "rel1");
    EXPECT_EQ(r[0].Value, "val1");
    EXPECT_FALSE(r[0].Red);
    EXPECT_EQ(r[1].Field, "Cost");
    EXPECT_EQ(r[1].OldLetter, "E");
    EXPECT_EQ(r[1].Value, "val3");
    EXPECT_TRUE(r[1].Red);
    // The rows left behind must be blank, or Cost would remain at index 3 as a second rule.
    for (size_t i = 2; i < 7; ++i) {
        EXPECT_TRUE(r[i].Field.isEmpty());
        EXPECT_TRUE(r[i].Relation.isEmpty());
        EXPECT_TRUE(r[i].Value.isEmpty());
    }
    EXPECT_EQ(condition, "B and C");
}

} // namespace
