/*
 * Checks the SQL text built from query rules, comparing exact strings down to double spaces; no
 * statement is run. A single rule is turned into a predicate by SQL(), and
 * clsQuery::SqlWhereCondition puts those predicates in place of the letters in its condition. Both
 * look fields up in the project that the fixture fills, so the same relation gives different text
 * for text, number, checkbox and date fields. Input that cannot be turned into SQL must end in a
 * VanError whose Source starts with the method names. The last tests call the number parser and
 * the statement builder directly.
 */
#include "QueryFixtures.h"
#include "tests/support/PrintQt.h"

#include "core/DateTime.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/query/ListSql.h"
#include "model/query/SqlText.h"
#include "model/query/clsQuery.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// Writes a day number with a dot as decimal mark, which the expected text needs when a relative
// date has a fraction, as in "+1.5".
QString serial(double d)
{
    return UTIL::NumberText(d, 15, u'.');
}

class QuerySql : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUpQueryProject(project);
        // A field added with this final 1 can still be used in a rule: "Retired less than 4" gives
        // ([Retired] < 4).
        add(project, field("Retired", FieldTypes::Number, {}, 1));
    }

    // The letter B is only a label for the rule and does not show up in the predicate. A VanError
    // from SQL() passes straight through to the test.
    QString sql(const QString& field, const QString& relation, const QString& value)
    {
        return rule("B", field, relation, value)->SQL(project);
    }

    clsProjectConfiguration project;
};

// Compares each relation with the predicate wanted for the field's type, since quoting, wildcards
// and the treatment of null differ between types.
TEST_F(QuerySql, PredicateShapes)
{
    // Signed values count days from today, and an empty date means today as well. "-1" therefore
    // covers today - 1 up to, but not including, today.
    const double today = DateTime::Today();
    const QString t0 = serial(today), t1 = serial(today + 1);
    // In LIKE patterns * becomes %, ? becomes _ and [! becomes [^, while quotes are doubled. The
    // last separator in a number is its decimal mark, so "1.234,5" gives 1234.5. A status that is
    // not matched exactly is compared with ''. Date equality is a range, 46369 up to but excluding
    // 46370, so a time within the day still matches; "greater than" starts at the next day, and
    // "less" and "not equal" also take null dates.
    struct Case { const char* field; const char* relation; const char* value; QString want; } cases[] = {
        // Text and choice fields
        {"Assigned To", "equals", "pat", "([Assigned To] = 'pat')"},
        {"Title", "equals", "O'Brien", "([Title] = 'O''Brien')"},
        {"Title", "not equal", "x", "([Title] <> 'x')"},
        {"Title", "greater than", "m", "([Title] > 'm')"},
        {"Title", "less or equal", "m", "([Title] <= 'm')"},
        {"Title", "is null", "", "([Title] is null)"},
        {"Title", "is not null", "", "([Title] is not null)"},
        {"Title", "contains", "a*b?c", "([Title] LIKE '%a%b_c%')"},
        {"Title", "contains", "[!x]", "([Title] LIKE '%[^x]%')"},
        {"Title", "contains", "it's", "([Title] LIKE '%it''s%')"},
        {"Title", "contains", "100%_", "([Title] LIKE '%100%_%')"},
        {"Title", "doesn't contain", "crash", "( NOT [Title] LIKE '%crash%')"},
        {"Severity", "equals", "High", "([Severity] = 'High')"},
        {"Status Abbreviation", "like", "[NAI]", "([Status Abbreviation] LIKE '[NAI]')"},
        {"Status", "equals", "Closed", "([Status] = 'Closed')"},
        {"Status", "equals", "closed", "([Status] = '')"},
        {"Status", "not equal", "Modified", "([Status] <> '')"},
        // Numbers
        {"Priority", "less or equal", "2", "([Priority] <= 2)"},
        {"Cost", "equals", "1,5", "([Cost] = 1.5)"},
        {"Cost", "equals", "1.234,5", "([Cost] = 1234.5)"},
        {"Cost", "equals", "1.234.567", "([Cost] = 1234.567)"},
        {"Cost", "greater or equal", "-3", "([Cost] >= -3)"},
        {"Retired", "less than", "4", "([Retired] < 4)"},
        {"Cost", "is null", "", "([Cost] is null)"},
        {"Cost", "contains", "12", "([Cost] LIKE '%12%')"},
        {"StatusId", "equals", "8", "([Problem Reports].[StatusId] = 8)"},
        // Checkboxes
        {"Urgent", "equals", "Checked", "([Urgent] = True)"},
        {"Urgent", "equals", "Not Checked", "([Urgent] = False)"},
        {"Urgent", "equals", "checked", "([Urgent] = False)"},
        {"Urgent", "not equal", "Checked", "([Urgent] <> True)"},
        // Dates: whole days
        {"OrigDate", "equals", "13-Dec-26", "([OrigDate] >= 46369 and [OrigDate]<46370)"},
        {"OrigDate", "equals", "+0", "([OrigDate] >= " + t0 + " and [OrigDate]<" + t1 + ")"},
        {"OrigDate", "equals", "", "([OrigDate] >= " + t0 + " and [OrigDate]<" + t1 + ")"},
        {"Due", "equals", "-1", "([Due] >= " + serial(today - 1) + " and [Due]<" + t0 + ")"},
        {"Due", "equals", "+1", "([Due] >= " + t1 + " and [Due]<" + serial(today + 2) + ")"},
        {"ModDate", "not equal", "16-Jan-96", "([ModDate] < 35080 or [ModDate] IS NULL or [ModDate]>=35081)"},
        {"ModDate", "greater than", "16-Jan-96", "([ModDate]>=35081)"},
        {"ModDate", "greater or equal", "16-Jan-96", "([ModDate] >= 35080)"},
        {"ModDate", "less than", "16-Jan-96", "([ModDate] IS NULL or [ModDate] < 35080)"},
        {"ModDate", "less or equal", "16-Jan-96", "([ModDate] IS NULL or [ModDate]<35081)"},
        {"ModDate", "is null", "", "([ModDate] is null)"},
        {"ModDate", "is not null", "", "([ModDate] is not null)"},
        {"OrigDate", "equals", "+1.5", "([OrigDate] >= " + serial(today + 1.5) + " and [OrigDate]<" + serial(today + 2.5) + ")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sql(c.field, c.relation, c.value), c.want) << c.field << " " << c.relation << " " << c.value;
}

TEST_F(QuerySql, UnsoundRulesAreRefusedWithAMessage)
{
    // The last member is the number of the message expected. The value is a QString here because a
    // null character would end a plain C string before the "b".
    struct Case { const char* field; const char* relation; QString value; qint32 text; } cases[] = {
        {"Title", "=", "x", 8411},               // legacy relation
        {"Title", "Equals", "x", 8411},          // relations compare exactly
        {"Priority", "equals", "", 8412},        // empty number
        {"Priority", "equals", "2; DROP TABLE Users", 8412},
        {"Priority", "equals", "1e5", 8412},
        {"Cost", "less than", "abc", 8412},
        {"Nowhere", "equals", "x", 8413},        // no such field
        {"Nowhere", "is null", "", 8413},
        {"Title] OR 1=1 OR [Title", "equals", "x", 8410},
        {"Ti\ttle", "equals", "x", 8410},
        {"Title", "equals", QString("a") + QChar(0) + "b", 8414},
    };
    for (const auto& c : cases) {
        try {
            // Has to throw. ADD_FAILURE records a missing error without leaving the test, so the
            // remaining cases still run.
            sql(c.field, c.relation, c.value);
            ADD_FAILURE() << "no error for " << c.field << " " << c.relation;
        } catch (const VanError& e) {
            EXPECT_EQ(e.Number, VbErr::InvalidProcedureCall) << c.field;
            EXPECT_TRUE(e.Source.startsWith("QueryRule.SQL ")) << e.Source.toStdString();
            // Comparing just the first 12 characters ties the error to its message without
            // depending on the text that follows.
            const QString first = Local::ResolveLocString(c.text).left(12);
            EXPECT_TRUE(e.Description.startsWith(first)) << e.Description.toStdString();
        }
    }
    // An empty value is fine where the relation does not read it.
    EXPECT_EQ(sql("Priority", "is null", ""), "([Priority] is null)");
}

// Each letter is replaced by its rule's predicate, while brackets and the case of and/or stay as
// typed.
TEST_F(QuerySql, SqlWhereConditionJoinsRulesAsWritten)
{
    clsQuery q;
    // With no rules and no condition the result is empty, not an error.
    EXPECT_EQ(q.SqlWhereCondition(project), "");

    // The key given to Add repeats the rule's letter, the one by which the condition refers to it.
    q.Rules.Add(rule("A", "Status Abbreviation", "like", "[NA]"), QStringLiteral("A"));
    q.Rules.Add(rule("B", "Priority", "less or equal", "2"), QStringLiteral("B"));
    q.Rules.Add(rule("C", "OrigDate", "equals", "13-Dec-26"), QStringLiteral("C"));
    // Letters match in either case, and rules the condition leaves out add nothing: "B" yields B's
    // predicate alone. Runs of spaces shrink to one, but NOT brings a space of its own, hence the
    // two spaces after OR.
    struct Case { const char* condition; const char* want; } cases[] = {
        {"A AND (B OR NOT C)",
         "([Status Abbreviation] LIKE '[NA]') AND (([Priority] <= 2) OR  NOT ([OrigDate] >= 46369 and "
         "[OrigDate]<46370))"},
        {"a and (b or c)",
         "([Status Abbreviation] LIKE '[NA]') and (([Priority] <= 2) or ([OrigDate] >= 46369 and [OrigDate]<46370))"},
        {"B", "([Priority] <= 2)"},
        {"(A)or(B)", "(([Status Abbreviation] LIKE '[NA]')) or (([Priority] <= 2))"},
        {"  A   Or   B ", "([Status Abbreviation] LIKE '[NA]') Or ([Priority] <= 2)"},
        {"", ""},
    };
    for (const auto& c : cases) {
        q.Condition = c.condition;
        EXPECT_EQ(q.SqlWhereCondition(project), QString::fromLatin1(c.want)) << c.condition;
    }
}

TEST_F(QuerySql, UnknownLetterFailsTheCondition)
{
    clsQuery q;
    q.Rules.Add(rule("B", "Title", "equals", "x"), QStringLiteral("B"));
    // At this point only B has a rule, so C, the semicolon and the digit each have to stop the
    // conversion and never reach the SQL.
    for (const char* condition : {"B AND C", "B; DELETE", "B OR 1"}) {
        q.Condition = condition;
        try {
            q.SqlWhereCondition(project);
            ADD_FAILURE() << condition;
        } catch (const VanError& e) {
            EXPECT_EQ(e.Number, VbErr::InvalidProcedureCall);
            EXPECT_TRUE(e.Source.startsWith("clsQuery:SqlWhereCondition ")) << e.Source.toStdString();
        }
    }
    // A bad rule carries both tags.
    q.Rules.Add(rule("C", "Priority", "equals", "x"), QStringLiteral("C"));
    // C has a rule now, so the letter is found and the error comes from the rule itself: "x" is no
    // number for Priority.
    q.Condition = "C";
    try {
        q.SqlWhereCondition(project);
        ADD_FAILURE();
    } catch (const VanError& e) {
        EXPECT_TRUE(e.Source.startsWith("clsQuery:SqlWhereCondition QueryRule.SQL ")) << e.Source.toStdString();
    }
}

TEST(SqlTextPieces, Numbers)
{
    // A nullptr means that no number may be returned. Signs and a bare leading or trailing mark
    // are kept as typed, outer blanks are dropped, and an inner blank is refused.
    struct Case { const char* typed; const char* want; } cases[] = {
        {"2", "2"}, {"-2", "-2"}, {"+2.5", "+2.5"}, {"1,5", "1.5"}, {" 7 ", "7"}, {".5", ".5"}, {"5.", "5."},
        {"1.234,5", "1234.5"}, {"1,234,567", "1234.567"}, {"", nullptr}, {"-", nullptr}, {"1 2", nullptr},
        {"0x10", nullptr}, {"1e3", nullptr}, {"2)", nullptr}, {"1.2.3.4", nullptr},
    };
    for (const auto& c : cases) {
        const auto got = SqlText::DecimalNumber(QString::fromLatin1(c.typed));
        if (c.want) {
            // The fallback text turns a missing result into an ordinary mismatch that shows up in
            // the failure message.
            EXPECT_EQ(got.value_or("<none>"), QString::fromLatin1(c.want)) << c.typed;
        } else {
            EXPECT_FALSE(got.has_value()) << c.typed;
        }
    }
}

TEST(SqlTextPieces, ListStatement)
{
    // An empty condition leaves out the WHERE keyword as well; the two spaces before ORDER BY
    // belong to the expected text.
    EXPECT_EQ(ListSql::Statement("[Number], [Problem Reports].StatusId", "", "Number"),
              "SELECT [Number], [Problem Reports].StatusId FROM [Problem Reports] INNER JOIN StatusLookup ON "
              "[Problem Reports].StatusId = StatusLookup.StatusId  ORDER BY Number;");
    // Condition and sort order go in unchanged, so "[Title]DESC" keeps its missing space.
    EXPECT_EQ(ListSql::Statement("[Number]", "([Title] is null)", "[Title]DESC"),
              "SELECT [Number] FROM [Problem Reports] INNER JOIN StatusLookup ON [Problem Reports].StatusId = "
              "StatusLookup.StatusId  WHERE ([Title] is null) ORDER BY [Title]DESC;");
}

} // namespace
