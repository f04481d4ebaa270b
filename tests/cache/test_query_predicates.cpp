// Every predicate of the query rules, run on a database holding the report
// tables, against the rows Jet selects.
#include "JetFixture.h"

#include "core/DateTime.h"
#include "model/ClientSubs_Fields.h"
#include "model/GLOBAL.h"
#include "model/query/ListSql.h"
#include "model/query/clsQuery.h"
#include "tests/model/QueryFixtures.h"
#include "tests/support/PrintQt.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace fixtures;
using Rows = std::set<int>;

namespace {

// Checks which reports each query rule picks from a small database of eight reports. A rule goes
// through addRule into a clsQuery, whose SqlWhereCondition becomes the filter of the list's own
// ListSql statement, and the answer comes back as a set of report numbers. SetUp builds the tables
// and rows anew for each test, and the expected sets are read against those rows, so changing one
// report there can change many of them. Later tests join rules through Condition and pass in text
// that holds SQL.
void createReportTables(MemoryDb& m)
{
    using JetSql::Column;
    using JetSql::Declaration;
    const QString longInt = Declaration(Column::Long), single = Declaration(Column::Single),
                  date = Declaration(Column::DateTime), memo = Declaration(Column::Memo),
                  name = Declaration(Column::Text, 25);
    m.exec("CREATE TABLE [Problem Reports] ([Number] " + longInt + " PRIMARY KEY, [Title] " +
           Declaration(Column::Text, 100) + ", [OrigDate] " + date + ", [ModDate] " + date + ", [Priority] " + longInt +
           ", [StatusId] " + longInt + ", [Originator] " + name + ", [Investigator] " + name + ", [Resolver] " + name +
           ", [Verifier] " + name + ", [Assigned To] " + name + ", [EstInvHours] " + single + ", [EstResHours] " +
           single + ", [EstVerHours] " + single + ", [ActInvHours] " + single + ", [ActResHours] " + single +
           ", [ActVerHours] " + single + ", [Checksum] " + longInt + ", [Details] " + memo +
           // custom fields
           ", [Severity] " + Declaration(Column::Text, 40) + ", [Cost] " + single + ", [Due] " + date +
           ", [Urgent] " + Declaration(Column::YesNo) + ")");
    // Status text and its one-letter form live only here; Problem Reports holds just the StatusId,
    // so rules on Status or Status Abbreviation depend on the list statement's join.
    m.exec("CREATE TABLE StatusLookup ([StatusId] " + longInt + " PRIMARY KEY, [Status] " +
           Declaration(Column::Text, 12) + ", [Status Abbreviation] " + Declaration(Column::Text, 1) + ")");
    // The order fixes the ids, since entry i gets StatusId i + 1: New is 1, Closed is 8. The eight
    // initials all differ, so the class [C-F] finds just Closed and Failed, which are reports 4
    // and 6.
    const char* statuses[] = {"New", "Assigned", "Investigated", "Resolved", "Failed", "Verified", "Postponed", "Closed"};
    for (int i = 0; i < 8; ++i)
        m.exec("INSERT INTO StatusLookup VALUES (?, ?, ?)",
               {i + 1, QString::fromLatin1(statuses[i]), QString(QChar::fromLatin1(statuses[i][0]))});
}

class QueryOnDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUpQueryProject(project);
        createReportTables(db);

        // Dates are day numbers with the time of day as the fraction, so T + 0.5 is noon today.
        // Counting from today keeps values such as +0 and -1 meaningful on any day. Report 4 is
        // fixed instead: 35080.75 is 16 January 1996 at 18:00.
        const double T = DateTime::Today();
        // Bound as SQL NULL, which is not the same as empty text: report 7 has an empty Severity
        // and is found by "not equal" high, while reports 4 and 6 have NULL and are left out.
        const QVariant null;
        struct Report {
            int number; QVariant title; QVariant orig; int priority; int status; QVariant assigned;
            QVariant severity; QVariant cost; QVariant due; int urgent;
        } reports[] = {
            {1, "Crash on start", T + 0.5, 1, 1, "Pat", "High", 10.5, T, 1},
            {2, "crash IN LOGIN", T - 1 + 0.25, 2, 2, "pat", "high", 1234.5, null, 0},
            {3, "O'Brien's report", T + 1, 3, 3, "lee", "Low", null, T - 1, 0},
            {4, QString::fromUtf8("Straße Über"), 35080.75, 4, 8, null, null, 1.5, T + 1, 1},
            {5, "100% sure_thing", null, 2, 4, "Lee", "low", 0.0, T + 0.5, 0},
            {6, "Wildcard [x] *star*", T - 10, 1, 5, "ann", null, null, null, 0},
            {7, null, T + 0.9999, 5, 7, "", "", -3.0, T - 2, 0},
            {8, "Trash verified", T - 1, 3, 6, "Ann", "HIGH", 1234.567, T + 2, 0},
        };
        for (const auto& r : reports)
            db.exec("INSERT INTO [Problem Reports] ([Number], [Title], [OrigDate], [Priority], [StatusId], "
                    "[Assigned To], [Severity], [Cost], [Due], [Urgent]) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {r.number, r.title, r.orig, r.priority, r.status, r.assigned, r.severity, r.cost, r.due, r.urgent});
    }

    // The reports the problem list shows for a query, through the list's own statement.
    Rows run(const clsQuery& q)
    {
        // The condition is asked for anew on each call, so a test may change q.Condition between
        // runs. The result is a set, so the sort order plays no part in the comparisons.
        return db.numbers(ListSql::Statement("[Number], [Problem Reports].StatusId, [Status], [Title]",
                                             q.SqlWhereCondition(project), "Number"));
    }

    Rows runRule(const char* fieldName, const char* relation, const QString& value)
    {
        clsQuery q;
        addRule(q, "B", QString::fromLatin1(fieldName), QString::fromLatin1(relation), value);
        // Must match the name given to addRule. An empty condition would select all eight reports,
        // whatever the rule says.
        q.Condition = "B";
        return run(q);
    }

    MemoryDb db;
    clsProjectConfiguration project;
};

struct RuleCase {
    const char* field;
    const char* relation;
    const char* value;
    Rows want;
};

// GoogleTest finds this through the argument's type, so it must stay in RuleCase's namespace.
// Without it a failure would show the raw bytes of the struct.
void PrintTo(const RuleCase& c, std::ostream* os)
{
    *os << c.field << " " << c.relation << " '" << c.value << "'";
}

// A set iterates in ascending order, so equal sets give equal text. An empty set gives empty text,
// which a test below compares with directly.
std::string str(const Rows& rows)
{
    std::string s;
    for (int r : rows)
        s += std::to_string(r) + " ";
    return s;
}

TEST_F(QueryOnDatabase, EveryPredicateSelectsWhatJetSelects)
{
    // Some rows rest on less obvious readings. "[!c]rash" finds only Trash in report 8, because
    // the class refuses c in either letter case. In "1.234.567" the last point is the decimal
    // sign, so it finds 1234.567. An empty value in a date rule means today and gives the same
    // reports as "+0". For a checkbox, "yes" counts as not checked.
    const RuleCase cases[] = {
        // status rule: classes, complement, ranges, letter case
        {"Status Abbreviation", "like", "[NA]", {1, 2}},
        {"Status Abbreviation", "like", "[na]", {1, 2}},
        {"Status Abbreviation", "like", "[!NA]", {3, 4, 5, 6, 7, 8}},
        {"Status Abbreviation", "like", "[C-F]", {4, 6}},
        {"Status Abbreviation", "like", "[]", {}},
        {"Status", "equals", "Closed", {4}},
        {"Status", "equals", "closed", {}},
        {"Status", "not equal", "Closed", {1, 2, 3, 5, 6, 7, 8}},
        {"StatusId", "equals", "8", {4}},
        // text: "=", "<", ">" ignore case; NULL never equals nor differs
        {"Title", "equals", "crash on START", {1}},
        {"Title", "not equal", "crash on start", {2, 3, 4, 5, 6, 8}},
        {"Title", "greater than", "m", {3, 4, 6, 8}},
        {"Title", "less than", "m", {1, 2, 5}},
        {"Title", "greater or equal", "TRASH VERIFIED", {6, 8}},
        {"Title", "less or equal", "100% SURE_THING", {5}},
        {"Title", "is null", "", {7}},
        {"Title", "is not null", "", {1, 2, 3, 4, 5, 6, 8}},
        {"Assigned To", "equals", "pat", {1, 2}},
        {"Assigned To", "equals", "", {7}},
        {"Severity", "equals", "HIGH", {1, 2, 8}},
        {"Severity", "not equal", "high", {3, 5, 7}},
        // contains, with the typed wildcards converted
        {"Title", "contains", "crash", {1, 2}},
        {"Title", "contains", "CRASH*login", {2}},
        {"Title", "contains", "c?ash", {1, 2}},
        {"Title", "contains", "[!c]rash", {8}},
        {"Title", "contains", "[x]", {6}},
        {"Title", "contains", "100%", {5}},
        {"Title", "contains", "_thing", {5}},
        {"Title", "contains", "über", {4}},
        {"Title", "contains", "O'Brien", {3}},
        {"Title", "contains", "a[b", {}},
        {"Title", "contains", "", {1, 2, 3, 4, 5, 6, 8}},
        {"Title", "doesn't contain", "crash", {3, 4, 5, 6, 8}},
        // numbers, typed with either decimal sign
        {"Priority", "less or equal", "2", {1, 2, 5, 6}},
        {"Priority", "equals", "2", {2, 5}},
        {"Priority", "greater than", "3", {4, 7}},
        {"Priority", "not equal", "1", {2, 3, 4, 5, 7, 8}},
        {"Cost", "equals", "1,5", {4}},
        {"Cost", "equals", "1.234,5", {2}},
        {"Cost", "equals", "1.234.567", {8}},
        {"Cost", "greater than", "10", {1, 2, 8}},
        {"Cost", "less than", "0", {7}},
        {"Cost", "not equal", "0", {1, 2, 4, 7, 8}},
        {"Cost", "is null", "", {3, 6}},
        {"Cost", "is not null", "", {1, 2, 4, 5, 7, 8}},
        // checkboxes
        {"Urgent", "equals", "Checked", {1, 4}},
        {"Urgent", "equals", "Not Checked", {2, 3, 5, 6, 7, 8}},
        {"Urgent", "equals", "yes", {2, 3, 5, 6, 7, 8}},
        {"Urgent", "not equal", "Checked", {2, 3, 5, 6, 7, 8}},
        // dates by whole days; an empty date is earlier than every day
        {"OrigDate", "equals", "+0", {1, 7}},
        {"OrigDate", "equals", "", {1, 7}},
        {"OrigDate", "equals", "-1", {2, 8}},
        {"OrigDate", "equals", "16-Jan-96", {4}},
        {"OrigDate", "equals", "16-Jan-1996", {4}},
        {"OrigDate", "not equal", "+0", {2, 3, 4, 5, 6, 8}},
        {"OrigDate", "greater than", "+0", {3}},
        {"OrigDate", "greater or equal", "+0", {1, 3, 7}},
        {"OrigDate", "less than", "+0", {2, 4, 5, 6, 8}},
        {"OrigDate", "less or equal", "-1", {2, 4, 5, 6, 8}},
        {"OrigDate", "is null", "", {5}},
        {"OrigDate", "is not null", "", {1, 2, 3, 4, 6, 7, 8}},
        {"Due", "equals", "+1", {4}},
        {"Due", "less than", "+0", {2, 3, 6, 7}},
        {"Due", "greater than", "+0", {4, 8}},
        {"Due", "equals", "+0", {1, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c));
        Rows got;
        // A throw ends the whole test, as there is no result to compare; a wrong set is only
        // recorded and the loop goes on.
        ASSERT_NO_THROW(got = runRule(c.field, c.relation, QString::fromUtf8(c.value)));
        EXPECT_EQ(str(got), str(c.want));
    }
}

TEST_F(QueryOnDatabase, ConditionsCombineRules)
{
    // Alone, A picks reports 1, 2 and 3, B picks 1 and 6, C picks 2, and D picks 1 and 2. In "A
    // AND (B OR NOT C)" report 2 drops out, since its priority is 2 and its title contains login,
    // which leaves 1 and 3.
    clsQuery q;
    addRule(q, "A", "Status Abbreviation", "like", "[NAI]");
    addRule(q, "B", "Priority", "less or equal", "1");
    addRule(q, "C", "Title", "contains", "login");
    addRule(q, "D", "Assigned To", "equals", "pat");
    struct Case { const char* condition; Rows want; } cases[] = {
        {"", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"A", {1, 2, 3}},
        {"A AND (B OR NOT C)", {1, 3}},
        {"a and (b or c)", {1, 2}},
        {"NOT D", {3, 5, 6, 7, 8}}, // a NULL assignee is neither pat nor not pat
        {"(A) and not (D)", {3}},
        {"B or C or D", {1, 2, 6}},
    };
    for (const auto& c : cases) {
        q.Condition = c.condition;
        EXPECT_EQ(str(run(q)), str(c.want)) << c.condition;
    }
}

TEST_F(QueryOnDatabase, OutsideTextCannotChangeTheStatement)
{
    // Values from query files stay values, whatever they hold.
    const char* values[] = {"x') OR ('1'='1", "'; DROP TABLE StatusLookup; --", "%' OR 1=1 --", "')--"};
    // No title holds any of these texts, so both relations must find nothing. If a quote ended the
    // value early, the OR parts would bring rows back.
    for (const char* v : values) {
        EXPECT_EQ(str(runRule("Title", "equals", v)), "") << v;
        EXPECT_EQ(str(runRule("Title", "contains", v)), "") << v;
    }
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM StatusLookup").toInt(), 8);
    EXPECT_THROW(runRule("Priority", "equals", "1) OR (1=1"), VanError);
    // A field name becomes part of the statement's text, so an unknown one must raise an error
    // even where the relation needs no value.
    EXPECT_THROW(runRule("Title] OR ([Number]", "is null", ""), VanError);
}

} // namespace
