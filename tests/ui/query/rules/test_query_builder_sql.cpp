// Every relation the query builder offers for every field type, built the
// way OK builds the query, run through the list's own statement on a
// project database, against the reports expected.
#include "QueryRulesFixture.h"
#include "tests/support/Texts.h"

#include "cache/JetSql.h"
#include "cache/clsProjectDB.h"
#include "core/DateTime.h"
#include "core/Local.h"
#include "ui/query/rules/QueryBuilderRules.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <set>

using namespace fixtures;
namespace R = QueryBuilderRules;

namespace {

// Joins the numbers in ascending order, each followed by a space, so {1, 4} gives "1 4 " and an
// empty set gives "". Because the set is sorted and free of duplicates, equal sets give equal
// strings, and a failed comparison prints readable rows.
std::string str(const std::set<int>& rows)
{
    std::string s;
    for (int r : rows)
        s += std::to_string(r) + " ";
    return s;
}

// Each test gets its own project database with four reports. run() and runRow() take builder input
// through check, query and SQL statement to the numbers of the reports found, so an expected set
// can be worked out from the table in SetUp().
class BuilderQueriesOnDatabase : public QueryWindowTest {
protected:
    void SetUp() override
    {
        QueryWindowTest::SetUp();
        // Set before the database is created and opened, so that both steps already see a home
        // inside the test's folder.
        Settings().gstrDatabaseHome = dir.path() + QStringLiteral("/cache");
        clsProjectDB().CreateDb(cfg->MdbPathname(), *cfg);
        db = JetSql::Open(QStringLiteral("builder-sql"), cfg->MdbPathname());

        // Dates are day numbers with the time of day as the fraction: D + 0.5 is noon today and D
        // - 1 + 0.25 is six in the morning yesterday. The fractions make the date cases prove that
        // whole days are compared.
        const double D = DateTime::Today();
        // Bound as SQL NULL, which the expected results keep apart from "". Part is "" in report 2
        // and NULL in report 3, and "not equal Menu" finds only report 2.
        const QVariant null;
        struct Report {
            int number; QString title; int priority; int status; QVariant assigned; QVariant orig;
            QVariant severity, kind, area, part, notes, cost, due; int urgent;
        } reports[] = {
            {1, "Crash on start", 1, 1, "ann", D + 0.5, "High", "Bug", "Crash", "Menu", "first note", 10.5, D, 1},
            {2, "Hang in login", 2, 2, "lee", D - 1 + 0.25, "Low", "Wish", "Speed", "", null, 0.0, null, 0},
            {3, "Typo", 3, 8, null, D - 10, null, "Bug", "Hang", null, "second", null, D + 1, 0},
            {4, "crash again", 1, 4, "ann", D + 1.75, "High", "Wish", "Crash", "Menu", "", 2.0, D - 1, 1},
        };
        // The originator is a literal, so 15 values fill the 15 placeholders of 16 columns. r.orig
        // is passed twice, giving OrigDate and ModDate the same value. A new column needs its
        // value at the matching position.
        for (const auto& r : reports)
            exec("INSERT INTO [Problem Reports] ([Number], [Title], [Priority], [StatusId], [Assigned To], [OrigDate], "
                 "[ModDate], [Originator], [Severity], [Kind], [Area], [Part], [Notes], [Cost], [Due], [Urgent]) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, 'pat', ?, ?, ?, ?, ?, ?, ?, ?)",
                 {r.number, r.title, r.priority, r.status, r.assigned, r.orig, r.orig, r.severity, r.kind, r.area,
                  r.part, r.notes, r.cost, r.due, r.urgent});
    }

    void TearDown() override
    {
        // Qt wants no open handle left when a connection is removed: close it, drop the member's
        // reference, then remove the name. The next test opens a connection under the same name.
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("builder-sql"));
        QueryWindowTest::TearDown();
    }

    // Values are bound by position, in list order. The assertions need a void function and leave
    // only this one, so a caller carries on after a failure.
    void exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (const QVariant& v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }

    // The reports the list shows for the query the builder makes of the input.
    std::set<int> run(R::Input in)
    {
        R::CheckEffects fx;
        const auto refusal = R::CheckOk(in, *cfg, std::nullopt, fx);
        // Checks in this function are EXPECT, since gtest's ASSERT cannot be used in a function
        // that returns a value.
        EXPECT_FALSE(refusal) << (refusal ? refusal->Text : 0);
        const auto q = R::BuildQuery(in, *cfg);
        auto view = VIEW().gobjDefaultView;
        const auto statement = ProblemList::QueryViewStatement(*q, view, *cfg);
        EXPECT_TRUE(statement);
        std::set<int> rows;
        // Without a statement there is nothing to run. The failed expectation above still fails a
        // case whose expected set is empty.
        if (!statement)
            return rows;
        QSqlQuery sql(db);
        EXPECT_TRUE(sql.exec(*statement)) << sql.lastError().text().toStdString() << " in " << statement->toStdString();
        // The first column must be the report number. Collecting into a set means that neither row
        // order nor repeated rows are checked.
        while (sql.next())
            rows.insert(sql.value(0).toInt());
        return rows;
    }

    // Fills only the first rule row and ticks no status. Letter A stands for the status rule and B
    // to D for the rows, so the condition "B" tests this row alone.
    std::set<int> runRow(const QString& label, const QString& relation, const QString& value)
    {
        R::Input in;
        in.Name = QStringLiteral("q");
        in.Rows[0] = {label, {}, relation, value};
        in.Condition = QStringLiteral("B");
        in.View = text(4808);
        return run(in);
    }

    QSqlDatabase db;
};

TEST_F(BuilderQueriesOnDatabase, EveryOfferedRelationOfEveryFieldType)
{
    const QString eq = text(4532), ne = text(4533), has = text(4534), hasnt = text(4535), gt = text(4536), ge = text(4537), lt = text(4538),
                  le = text(4539), null = text(4540);
    const QString today = DateTime::DateString(DateTime::Today());
    // NULL text and numbers fail every comparison tried here, but a NULL date counts as earlier:
    // report 2 has no Due and is found by "less than +0" and "not equal +0". Text ignores case, so
    // "typo" finds "Typo". For dates, "-1" is yesterday: "at most -1" finds report 2, although its
    // time is past midnight.
    const struct { QString label, relation, value; std::set<int> want; } cases[] = {
        // standard text fields
        {text(5562), eq, "typo", {3}},
        {text(5562), ne, "Typo", {1, 2, 4}},
        {text(5562), has, "crash", {1, 4}},
        {text(5562), hasnt, "crash", {2, 3}},
        {text(5511), eq, text(4505), {4}},
        {text(5511), ne, text(3528), {2, 3, 4}},
        {text(5511), has, "ed", {2, 3, 4}},
        {text(5511), hasnt, "ed", {1}},
        {text(5513), eq, "ann", {1, 4}},
        {text(5513), ne, "ann", {2}},
        {text(5513), has, "e", {2}},
        {text(5513), hasnt, "e", {1, 4}},
        {text(5568), eq, "pat", {1, 2, 3, 4}},
        // standard numbers
        {text(4235), eq, "2", {2}},
        {text(4235), ne, "2", {1, 3, 4}},
        {text(4235), gt, "2", {3, 4}},
        {text(4235), ge, "2", {2, 3, 4}},
        {text(4235), lt, "2", {1}},
        {text(4235), le, "2", {1, 2}},
        {text(4235), null, "", {}},
        {"Priority", eq, "1", {1, 4}},
        {"Priority", gt, "1", {2, 3}},
        {text(5572), null, "", {1, 2, 3, 4}},
        // standard dates, with the offered values
        {text(5565), eq, "+0", {1}},
        {text(5565), eq, today, {1}},
        {text(5565), eq, "etc", {1}},
        {text(5565), eq, "-1", {2}},
        {text(5565), ne, "+0", {2, 3, 4}},
        {text(5565), gt, "+0", {4}},
        {text(5565), ge, "+0", {1, 4}},
        {text(5565), lt, "+0", {2, 3}},
        {text(5565), le, "-1", {2, 3}},
        {text(5565), null, "", {}},
        {text(5564), eq, "+1", {4}},
        // custom fields of every type
        {"Severity", eq, "High", {1, 4}},
        {"Severity", ne, "High", {2}},
        {"Severity", has, "ig", {1, 4}},
        {"Severity", hasnt, "ig", {2}},
        {"Kind", eq, "bug", {1, 3}},
        {"Kind", ne, "Bug", {2, 4}},
        {"Kind", has, "is", {2, 4}},
        {"Kind", hasnt, "is", {1, 3}},
        {"Area", eq, "Crash", {1, 4}},
        {"Area", ne, "Crash", {2, 3}},
        {"Area", has, "a", {1, 3, 4}},
        {"Area", hasnt, "a", {2}},
        {"Part", eq, "Menu", {1, 4}},
        {"Part", ne, "Menu", {2}},
        {"Part", has, "en", {1, 4}},
        {"Part", hasnt, "en", {2}},
        {"Notes", eq, "second", {3}},
        {"Notes", ne, "second", {1, 4}},
        {"Notes", has, "note", {1}},
        {"Notes", hasnt, "note", {3, 4}},
        {"Cost", eq, "10,5", {1}},
        {"Cost", eq, "10.5", {1}},
        {"Cost", ne, "0", {1, 4}},
        {"Cost", gt, "1", {1, 4}},
        {"Cost", ge, "2", {1, 4}},
        {"Cost", lt, "2", {2}},
        {"Cost", le, "2", {2, 4}},
        {"Cost", null, "", {3}},
        {"Due", eq, "+0", {1}},
        {"Due", ne, "+0", {2, 3, 4}},
        {"Due", gt, "+0", {3}},
        {"Due", ge, "+0", {1, 3}},
        {"Due", lt, "+0", {2, 4}},
        {"Due", le, "+0", {1, 2, 4}},
        {"Due", null, "", {2}},
        {"Urgent", eq, text(8800), {1, 4}},
        {"Urgent", eq, text(8603), {2, 3}},
    };
    for (const auto& c : cases) {
        // Names the label, relation and value in any failure below, including those raised inside
        // run().
        SCOPED_TRACE((c.label + u' ' + c.relation + QStringLiteral(" '") + c.value + u'\'').toStdString());
        // Only what the builder offers for the field is tried.
        ASSERT_TRUE(R::RelationsFor(c.label, *cfg).contains(c.relation));
        EXPECT_EQ(str(runRow(c.label, c.relation, c.value)), str(c.want));
    }
}

TEST_F(BuilderQueriesOnDatabase, StatusRuleAndConditions)
{
    R::Input in;
    in.Name = QStringLiteral("q");
    in.View = text(4808);
    // Index i selects StatusId i + 1, so 0 and 3 match reports 1 and 4, whose ids are 1 and 4.
    in.Status[0] = in.Status[3] = true; // New, Resolved
    in.Rows[0] = {text(5513), {}, text(4532), "ann"};
    in.Rows[1] = {"Urgent", {}, text(4532), text(8800)};
    in.Rows[2] = {text(5562), {}, text(4534), "crash"};
    // Each of A, B, C and D on its own holds for reports 1 and 4 only. In the second-last case NOT
    // B fails for both, but C AND D brings them back; in the last, reports 2 and 3 pass "not a"
    // and then fail the bracket.
    const struct { const char* condition; std::set<int> want; } cases[] = {
        {"A and (B or C or D)", {1, 4}},
        {"a and b and c and d", {1, 4}},
        {"A and not (B or C) or D and not C", {}},
        {"(A)AND(NOT B)OR(C AND D)", {1, 4}},
        {"not a and (b or c or d)", {}},
    };
    for (const auto& c : cases) {
        in.Condition = QString::fromLatin1(c.condition);
        // Confirms that the status rule and all three rows have their letters before a condition
        // uses them.
        if (in.DefinedLetters() != "ABCD") {
            FAIL();
        }
        EXPECT_EQ(str(run(in)), str(c.want)) << c.condition;
    }

    // With no rule rows, the status rule alone must make a complete query: ids 2 and 8 belong to
    // reports 2 and 3.
    R::Input status;
    status.Name = QStringLiteral("s");
    status.View = text(4808);
    status.Status[1] = status.Status[7] = true; // Assigned, Closed
    status.Condition = QStringLiteral("A");
    EXPECT_EQ(str(run(status)), str({2, 3}));
}

TEST_F(BuilderQueriesOnDatabase, TypedValuesStayValues)
{
    // No report contains these texts, so the right answer is no rows. If a quote or bracket ended
    // the value early, the OR parts could match every report.
    for (const char* v : {"x') OR ('1'='1", "'; DROP TABLE StatusLookup; --", "%' OR 1=1 --", "]) OR ([Number"}) {
        EXPECT_EQ(str(runRow(text(5562), text(4532), QString::fromLatin1(v))), "") << v;
        EXPECT_EQ(str(runRow("Severity", text(4534), QString::fromLatin1(v))), "") << v;
    }
    // An ordinary value afterwards still finds all four reports, so the table has kept its rows.
    EXPECT_EQ(str(runRow(text(5562), text(4533), "x")), str({1, 2, 3, 4}));
}

} // namespace
