// One table of conditions read by both readers of a query's condition, the
// query builder's check and the SQL the list runs, which share one grammar
// (model/query/QueryCondition.h). Where they part, the row says why.
#include "tests/model/QueryFixtures.h"
#include "tests/support/PrintQt.h"

#include "core/VanError.h"
#include "model/query/clsQuery.h"
#include "ui/query/rules/QueryBuilderCondition.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// The builder's answer: 0 passes, else the message and, for 4529, the token.
struct Check {
    qint32 text = 0;
    const char* token = "";
};

// How the two readers part on a row.
enum class Parting {
    None,
    // The builder refuses; the SQL is written as the condition stands and the
    // database refuses it when the list runs it. The condition of a query
    // comes from the builder, which checks it, or from a query file, which is
    // run as it is written: the SQL reads it token by token and checks no order.
    SqlWrittenAsItStands,
    // A search narrowed within its results takes letters past H for its new
    // rules; it is never saved, so only the SQL meets them and looks them up
    // among the rules as any other word. The builder offers A to H only.
    LetterPastH,
};

constexpr const char* Error5 = "error 5";

struct Row {
    const char* condition;
    Check builder;
    // The WHERE text with {X} for the predicate of rule X, or Error5 when a
    // word names no rule of the query.
    const char* sql;
    Parting parting = Parting::None;
};

const Row table[] = {
    // Letters, operators, negation and parentheses in any case and spacing.
    {"A", {}, "{A}"},
    {"A AND B", {}, "{A} AND {B}"},
    {"a and not b", {}, "{A} and  not {B}"},
    {"(A)AND(B)", {}, "({A}) AND ({B})"},
    {"NOT NOT A", {}, " NOT  NOT {A}"},
    {"not(A)", {}, " not ({A})"},
    {"A AND (B OR NOT (C))", {}, "{A} AND ({B} OR  NOT ({C}))"},
    {"a or b and c", {}, "{A} or {B} and {C}"},
    {"((A))", {}, "(({A}))"},
    {"  A   Or   B ", {}, "{A} Or {B}"},
    {"A or A", {}, "{A} or {A}"},
    {"H and h", {}, "{H} and {H}"},
    {"G oR nOt D", {}, "{G} oR  nOt {D}"},
    // No condition: every report.
    {"", {}, ""},
    {"    ", {}, ""},
    // Words that are no keyword and no letter A to H.
    {"A AND I", {4529, "I"}, "{A} AND {I}", Parting::LetterPastH},
    {"i", {4529, "i"}, "{I}", Parting::LetterPastH},
    {"A AND AB", {4529, "AB"}, Error5},
    {"a and x", {4529, "x"}, Error5},
    {"A\tAND B", {4529, "A\tAND"}, Error5},
    {"A & B", {4529, "&"}, Error5},
    {"A AND 1", {4529, "1"}, Error5},
    {"ANDA", {4529, "ANDA"}, Error5},
    // Parentheses that do not pair up, counted by character.
    {"(A", {4527}, "({A}", Parting::SqlWrittenAsItStands},
    {"A)", {4527}, "{A})", Parting::SqlWrittenAsItStands},
    {"A ) B (", {4527}, "{A}){B}(", Parting::SqlWrittenAsItStands},
    {"(A))", {4527}, "({A}))", Parting::SqlWrittenAsItStands},
    {")A(", {4527}, "){A}(", Parting::SqlWrittenAsItStands},
    // Tokens out of order: operators at either end, doubled or missing, a
    // negation with nothing after it, empty parentheses.
    {"A AND", {4528}, "{A} AND ", Parting::SqlWrittenAsItStands},
    {"AND A", {4528}, " AND {A}", Parting::SqlWrittenAsItStands},
    {"A OR NOT", {4528}, "{A} OR  NOT ", Parting::SqlWrittenAsItStands},
    {"NOT", {4528}, " NOT ", Parting::SqlWrittenAsItStands},
    {"A NOT B", {4528}, "{A} NOT {B}", Parting::SqlWrittenAsItStands},
    {"NOT AND A", {4528}, " NOT  AND {A}", Parting::SqlWrittenAsItStands},
    {"A AND OR B", {4528}, "{A} AND  OR {B}", Parting::SqlWrittenAsItStands},
    {"( AND A )", {4528}, "( AND {A})", Parting::SqlWrittenAsItStands},
    {"A B", {4528}, "{A}{B}", Parting::SqlWrittenAsItStands},
    {"A A", {4528}, "{A}{A}", Parting::SqlWrittenAsItStands},
    {"(A) B", {4528}, "({A}){B}", Parting::SqlWrittenAsItStands},
    {"A (B)", {4528}, "{A}({B})", Parting::SqlWrittenAsItStands},
    {"()", {4528}, "()", Parting::SqlWrittenAsItStands},
    {"A AND ()", {4528}, "{A} AND ()", Parting::SqlWrittenAsItStands},
    {"A AND ( )", {4528}, "{A} AND ()", Parting::SqlWrittenAsItStands},
    {"(())", {4528}, "(())", Parting::SqlWrittenAsItStands},
    // The builder's checks in their order: parentheses, words, order.
    {"(A AND I", {4527}, "({A} AND {I}", Parting::SqlWrittenAsItStands},
    {"A B I", {4529, "I"}, "{A}{B}{I}", Parting::SqlWrittenAsItStands},
    {"(A B x", {4527}, Error5},
};

class ConditionGrammar : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUpQueryProject(project);
        // Rules A to H as the builder makes them, and I as a search narrowed
        // within its results adds it.
        for (char letter = 'A'; letter <= 'I'; ++letter)
            addRule(query, QString(QChar::fromLatin1(letter)), QStringLiteral("Priority"), QStringLiteral("equals"),
                    QString::number(letter - 'A' + 1));
    }

    // The expected WHERE text with each {X} replaced by rule X's predicate.
    QString expectedSql(const char* pattern) const
    {
        QString text = QString::fromLatin1(pattern);
        for (const auto& r : query.Rules)
            text.replace(u'{' + r->Letter + u'}', r->SQL(project));
        return text;
    }

    QString sqlOf(const QString& condition)
    {
        query.Condition = condition;
        try {
            return query.SqlWhereCondition(project);
        } catch (const VanError& e) {
            return QStringLiteral("error %1").arg(e.Number);
        }
    }

    clsProjectConfiguration project;
    clsQuery query;
};

TEST_F(ConditionGrammar, BothReadersOfEachCondition)
{
    for (const Row& row : table) {
        const QString condition = QString::fromLatin1(row.condition);
        const auto refusal = QueryBuilderCondition::VerifyConditionSyntax(condition);
        EXPECT_EQ(refusal ? refusal->Text : 0, row.builder.text) << row.condition;
        if (refusal && refusal->Text == 4529) {
            EXPECT_EQ(refusal->Pairs, QStringList({"$Token", QString::fromLatin1(row.builder.token)})) << row.condition;
        }
        EXPECT_EQ(sqlOf(condition), expectedSql(row.sql)) << row.condition;
    }
}

// The readers part exactly where a row says so: the builder refuses what the
// SQL writes out, for one of the two reasons.
TEST_F(ConditionGrammar, TheReadersPartOnlyWhereARowSaysWhy)
{
    for (const Row& row : table) {
        const bool builderTakes = row.builder.text == 0;
        const bool sqlTakes = QString::fromLatin1(row.sql) != QLatin1String(Error5);
        EXPECT_EQ(builderTakes != sqlTakes, row.parting != Parting::None) << row.condition;
        EXPECT_FALSE(builderTakes && !sqlTakes) << row.condition;
        if (row.parting == Parting::LetterPastH) {
            EXPECT_EQ(row.builder.text, 4529) << row.condition;
        }
        if (row.parting == Parting::SqlWrittenAsItStands) {
            EXPECT_NE(row.builder.text, 0) << row.condition;
        }
    }
}

} // namespace
