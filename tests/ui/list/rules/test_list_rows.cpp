// The list's columns, row texts and caption, without a window.
#include "ListProjectFixture.h"

#include "core/DateTime.h"
#include "model/report/clsProblemReport.h"
#include "tests/support/PrintQt.h"
#include "tests/support/RaisedError.h"
#include "ui/list/rules/ListViewDimensions.h"
#include "ui/list/rules/ListWindowTexts.h"
#include "ui/list/rules/ProblemListRows.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// The project is a plain member, and the framework makes a new object for each test, so no test
// sees another's folder, database or values.
class ListRows : public ::testing::Test {
protected:
    ListProject p;

    // The data type is looked up in the project's configuration, so the name has to be one of the
    // fixture's custom fields. A field that is never set has no entry in the report at all, which
    // is how the tests below get a missing value.
    void setValue(clsProblemReport& r, const QString& name, const QString& value)
    {
        auto s = std::make_shared<clsCustomFieldSetting>();
        s->Name = name;
        s->Value = value;
        s->DataType = p.project->DataType(name);
        r.Fields.Add(s, name);
    }
};

TEST_F(ListRows, EachColumnDecidesItsCellRuleOnce)
{
    const auto v = ListProject::view(
        "All", {"Title", "Number", "Status", "Priority", "OrigDate", "Due", "Urgent", "Cost", "EstInvHours", "Severity",
                "Status Abbreviation"});
    const QList<ListColumn> cols = ProblemListRows::PlanColumns(*v, *p.project);
    // This has to stop the test: the loop below uses the same index for the expected table, and a
    // twelfth column would read past its end.
    ASSERT_EQ(cols.size(), 11);
    // The rows stand in the order of the view's fields. Record is 0 for Number, which takes no
    // place in the count; the others are numbered from 2. Title, the first field, gets 2, and
    // Status, the third, gets 3 because Number between them is skipped.
    const struct {
        CellKind kind;
        int record;
        QString label;
    } expected[] = {
        {CellKind::Text, 2, Local::ResolveLocString(5562)},     {CellKind::Integer, 0, Local::ResolveLocString(4235)},
        {CellKind::Status, 3, Local::ResolveLocString(5511)},   {CellKind::Integer, 4, Local::ResolveLocString(5560)},
        {CellKind::Date, 5, Local::ResolveLocString(5565)},     {CellKind::Date, 6, "Due label"},
        {CellKind::Checkbox, 7, "Urgent label"},                {CellKind::Single, 8, "Cost label"},
        {CellKind::Single, 9, Local::ResolveLocString(5572)},   {CellKind::Text, 10, "Severity label"},
        {CellKind::Text, 11, Local::ResolveLocString(5561)},
    };
    for (int i = 0; i < cols.size(); ++i) {
        SCOPED_TRACE(cols[i].Name.toStdString());
        EXPECT_EQ(cols[i].Kind, expected[i].kind);
        EXPECT_EQ(cols[i].Record, expected[i].record);
        EXPECT_EQ(cols[i].Label, expected[i].label);
        EXPECT_EQ(cols[i].Width, 1005);
    }
}

// A row is the report's number, its status id and then one cell for each field of the view, with
// tabs between them. Each field is tested in a view of its own, so every expected row is "42", "4"
// and that one cell.
TEST_F(ListRows, RowTextOfAReport)
{
    clsProblemReport r;
    r.Number = 42;
    r.Status = 4;
    // A tab inside a value would split the row into one column too many, so the cell shows two
    // blanks in its place.
    r.Title = "Tab\there";
    r.Priority = 2;
    r.OrigDate = DateTime::FromDateTime(QDate(2005, 1, 16));
    // A date of 0 means no date and gives an empty cell, not the calendar's first day.
    r.ModDate = 0;
    r.Originator = "pat";
    r.Resolver = "kim";
    // 0.1f is not exactly 0.1: widened to double it is about 0.100000001. The cell must still read
    // "0.1", so the digits have to be cut at single precision.
    r.Est_IHours = 0.1f;
    r.Act_VHours = 1.5f;
    setValue(r, "Due", "#2006-03-04 00:00:00#");
    setValue(r, "Cost", "12.50");
    // A checked box gives a cell holding one blank, an unchecked one an empty cell. The state
    // itself is reported by CheckboxCells.
    setValue(r, "Urgent", "1");
    setValue(r, "Severity", "High");

    const struct {
        const char* field;
        QString cell;
    } cases[] = {
        {"Number", "42"},
        {"Title", "Tab  here"},
        {"Status Abbreviation", "R"},
        {"Status", Local::LocalStatusString(4)},
        {"Priority", "2"},
        {"OrigDate", "16-Jan-2005"},
        {"ModDate", ""},
        {"Originator", "pat"},
        {"Resolver", "kim"},
        {"Verifier", ""},
        {"EstInvHours", "0.1"},
        {"ActVerHours", "1.5"},
        {"Assigned To", r.ComputeAssignedTo(*p.project)},
        {"Due", "04-Mar-2006"},
        {"Cost", "12.5"},
        {"Urgent", " "},
        {"Severity", "High"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const auto v = ListProject::view("One", {c.field});
        EXPECT_EQ(ProblemListRows::MakeListItem(r, *v, *p.project), "42\t4\t" + c.cell);
    }
}

// Numbers show the user's decimal separator, as the report window shows them;
// what is stored keeps the point. The grid's sort reads them back.
TEST_F(ListRows, NumbersInTheUsersDecimalSign)
{
    clsProblemReport r;
    r.Number = 42;
    r.Status = 1;
    r.Est_IHours = 1.25f;
    r.Act_IHours = 5.0f;
    // Too large for plain digits at this precision, so the cell takes the exponent form, with the
    // user's decimal sign in front of a capital E.
    r.Act_VHours = 1.5e20f;
    setValue(r, "Cost", "12.50");
    const struct {
        QLocale locale;
        const char* cells;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "1,25\t5\t1,5E+20\t12,5"},
        {QLocale(QLocale::French, QLocale::France), "1,25\t5\t1,5E+20\t12,5"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "1.25\t5\t1.5E+20\t12.5"},
        // The report window's form where the regional sign is one the code page lacks.
        {QLocale(QLocale::Arabic, QLocale::Egypt), "1.25\t5\t1.5E+20\t12.5"},
        {QLocale(QLocale::Persian, QLocale::Iran), "1.25\t5\t1.5E+20\t12.5"},
    };
    const auto v = ListProject::view("Hours", {"EstInvHours", "ActInvHours", "ActVerHours", "Cost"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // Switched before the row is made, because the cells follow the default locale of the
        // moment and not the one the fixture started with.
        QLocale::setDefault(c.locale);
        EXPECT_EQ(ProblemListRows::MakeListItem(r, *v, *p.project), "42\t1\t" + QString::fromLatin1(c.cells));
        for (const QString& cell : QString::fromLatin1(c.cells).split(u'\t'))
            EXPECT_TRUE(ProblemListRows::NumberOfCell(cell)) << cell.toStdString();
        EXPECT_EQ(ProblemListRows::NumberOfCell(ProblemListRows::NumberCell(1.25, 7)), 1.25);
        // A point is read as the decimal sign under all five locales. In German it also groups
        // thousands, and reading it that way would turn 1.25 into 125.
        EXPECT_EQ(ProblemListRows::NumberOfCell(QStringLiteral("1.25")), 1.25);
        EXPECT_FALSE(ProblemListRows::NumberOfCell(QStringLiteral("High")));
    }
    // Making the cells must not write the user's form back into the report.
    EXPECT_EQ(r.Fields.Item("Cost")->Value, "12.50");
    // Tests without a ListProject, such as the geometry tests below, set no locale and would
    // otherwise run under the last one of the loop.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST_F(ListRows, CustomValuesThatAreMissingOrUnreadableGiveEmptyCells)
{
    clsProblemReport r;
    r.Number = 7;
    r.Status = 1;
    setValue(r, "Due", "not a date");
    setValue(r, "Urgent", "0");
    setValue(r, "Cost", "");
    const auto v = ListProject::view("Custom", {"Due", "Urgent", "Cost", "Severity"});
    const QString row = ProblemListRows::MakeListItem(r, *v, *p.project);
    EXPECT_EQ(row, "7\t1\t\t\t\t");
    // Number, status and four empty cells make six parts. If an empty cell were left out, the
    // cells after it would move into the wrong columns.
    EXPECT_EQ(row.split('\t').size(), 6);
}

TEST_F(ListRows, CheckMarksOfCustomCheckboxColumns)
{
    clsProblemReport checked, unchecked, missing;
    setValue(checked, "Urgent", "1");
    setValue(unchecked, "Urgent", "0");
    const auto v = ListProject::view("Marks", {"Number", "Urgent", "Title"});
    using Cells = QList<std::pair<int, bool>>;
    // Columns are counted as in the header sort, where the first field of a view is column 2.
    // Urgent is the second field and so column 3. A report without a value is listed as unchecked,
    // not left out.
    EXPECT_EQ(ProblemListRows::CheckboxCells(checked, *v, *p.project), Cells({{3, true}}));
    EXPECT_EQ(ProblemListRows::CheckboxCells(unchecked, *v, *p.project), Cells({{3, false}}));
    EXPECT_EQ(ProblemListRows::CheckboxCells(missing, *v, *p.project), Cells({{3, false}}));
    // A view the project cannot show sets no marks at all.
    const auto broken = ListProject::view("Broken", {"Urgent", "Gone"});
    // Urgent comes first and would give a mark by itself; the unknown field after it empties the
    // whole result.
    EXPECT_TRUE(ProblemListRows::CheckboxCells(checked, *broken, *p.project).isEmpty());
}

TEST_F(ListRows, CaptionNamesTheBuiltInQueriesInTheUsersWords)
{
    EXPECT_EQ(ProblemListRows::Caption("Demo", "List All Problems", 25), "Demo: " + Local::ResolveLocString(4809) + " [25]");
    EXPECT_EQ(ProblemListRows::Caption("Demo", "Problems waiting for my attention", 0),
              "Demo: " + Local::ResolveLocString(8100) + " [0]");
    // The built-in names are matched by exact letter case, so this one is taken for a user's own
    // query and shown as it stands.
    EXPECT_EQ(ProblemListRows::Caption("Demo", "list all problems", 3), "Demo: list all problems [3]");
}

TEST(ListViewDimensions, StoredGeometry)
{
    using G = ListViewDimensions::Geometry;
    // The text holds top, left, height and width, in that order. A negative top or left becomes 0,
    // and a number that is missing or unreadable counts as 0 without disturbing the ones after it:
    // "abc;12.5;" still gives a left of 12.5.
    const struct {
        const char* text;
        G geometry;
    } parsed[] = {
        {"1395;1710;7200;9600;", {1395, 1710, 7200, 9600}},
        {"-300;-15;6000;8000;", {0, 0, 6000, 8000}},
        {"100;200;", {100, 200, 0, 0}},
        {"abc;12.5;7200", {0, 12.5f, 0, 0}}, // a field counts only with its ";"
    };
    for (const auto& c : parsed) {
        SCOPED_TRACE(c.text);
        const G g = ListViewDimensions::Parse(c.text);
        EXPECT_EQ(g.Top, c.geometry.Top);
        EXPECT_EQ(g.Left, c.geometry.Left);
        EXPECT_EQ(g.Height, c.geometry.Height);
        EXPECT_EQ(g.Width, c.geometry.Width);
    }
    EXPECT_EQ(ListViewDimensions::Format({1395, 1710, 7200, 9600}), "1395;1710;7200;9600;");
    // Seven significant digits are kept, so 1234567.8 is rounded to 1234568.
    EXPECT_EQ(ListViewDimensions::Format({0.5f, 1234567.8f, 15, 0}), "0.5;1234568;15;0;");
    // No exponent form, which the reader would take for its leading digit.
    EXPECT_EQ(ListViewDimensions::Format({3e10f, 12345678.0f, 0.0001234567f, -2.5e7f}),
              "30000000000;12345680;0.0001234567;-25000000;");
    EXPECT_EQ(ListViewDimensions::Format({3e38f, 0, 0, 0}), "300000000000000000000000000000000000000;0;0;0;");
    // The large value survives being written and read back, which an exponent form would prevent.
    EXPECT_EQ(ListViewDimensions::Parse(ListViewDimensions::Format({3e10f, 0, 0, 0})).Top, 3e10f);
}

TEST(ListWindowTexts, EveryTextIsInTheTable)
{
    clsLocal table;
    table.Initialize();
    for (const auto& e : ListWindowTexts::MenuCaptions)
        EXPECT_TRUE(table.Has(e.Number)) << e.Control << " " << e.Number;
    for (const auto& e : ListWindowTexts::ToolTips)
        EXPECT_TRUE(table.Has(e.Number)) << e.Control << " " << e.Number;
    // Numbers that are not taken from the two tables above; 4809 and 8100 are the query names the
    // caption shows.
    for (const qint32 n : {4809, 8100, 5415, 4519, 7600})
        EXPECT_TRUE(table.Has(n)) << n;
}

} // namespace
