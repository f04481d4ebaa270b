// A click on a column header: the unnamed view it makes, and the grid's rows
// reordered by one column of each kind.
#include "ListFixture.h"

#include "core/DateTime.h"
#include "model/query/ListSql.h"
#include "tests/support/PrintQt.h"
#include "ui/list/rules/HeaderSort.h"
#include "ui/list/ProblemListModel.h"
#include "ui/list/rules/ProblemListRows.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// Checks what a click on a column header leads to, in two halves. First HeaderSort::PlanFor turns
// a view and a clicked field into a plan, with no grid involved. Then GridSort fills a model from
// five reports in a project database and sorts it with SortRows, whose arguments match the plan's
// SortColumn, Descending and Dates. Each GridSort test gets a freshly filled model, but sorts
// within one test build on each other.
QString sortsOf(const clsView& v)
{
    // Six parts give five bars, so a missing direction or an unused sort field still shows as an
    // empty part.
    return QStringList({v.SortField1, v.SortDirection1, v.SortField2, v.SortDirection2, v.SortField3, v.SortDirection3})
        .join(u'|');
}

TEST(HeaderSort, NewViewFromAClick)
{
    ListProject p;
    auto current = ListProject::view("Mine", {"Number", "Title", "Status", "Due", "Urgent", "Cost"});
    current->Pathname = p.path("Views/Mine.qxv");
    current->Width = 8000.0;
    current->SortField1 = "Title";
    current->SortDirection1 = "Ascending";
    current->SortField2 = "Priority";
    current->SortDirection2 = "Descending";
    // This field has no direction, and the first case expects it carried over like that: nothing
    // follows the bar after OrigDate.
    current->SortField3 = "OrigDate";

    // Fields count from 0 in the view, while the grid starts with the report number and the status
    // id, so field 3 (Due) is column 3 + 2 = 5. Status is the exception: field 2 sorts by column
    // 1, not 4.
    const struct {
        int field;
        int column;
        bool descending;
        bool dates;
        const char* sorts;
    } cases[] = {
        {1, 3, true, false, "Title|Descending|Priority|Descending|OrigDate|"},   // the same column turns over
        {0, 2, false, false, "Number|Ascending||||"},                            // Number gets no second field
        {2, 1, false, false, "Status|Ascending|Number|Ascending||"},             // by the hidden status id
        {3, 5, false, true, "Due|Ascending|Number|Ascending||"},                  // a date column sorts by date
        {4, 6, false, false, "Urgent|Ascending|Number|Ascending||"},
        {-1, 7, false, false, "Cost|Ascending|Number|Ascending||"},              // right of the last: the last
        {99, 7, false, false, "Cost|Ascending|Number|Ascending||"},
    };
    for (const auto& c : cases) {
        const HeaderSort::Plan plan = HeaderSort::PlanFor(*current, c.field, *p.project);
        EXPECT_EQ(plan.SortColumn, c.column) << c.field;
        EXPECT_EQ(plan.Descending, c.descending) << c.field;
        EXPECT_EQ(plan.Dates, c.dates) << c.field;
        EXPECT_EQ(sortsOf(*plan.View), QString::fromUtf8(c.sorts)) << c.field;
        EXPECT_EQ(plan.View->Name, QString());
        EXPECT_EQ(plan.View->Pathname, QString());
        // Width is a variant; std::get throws unless it still holds a double.
        EXPECT_EQ(std::get<double>(plan.View->Width), 8000.0);
        // The same column objects, in the same order, each under its name.
        ASSERT_EQ(plan.View->ViewFields.Count(), current->ViewFields.Count());
        for (qint32 i = 1; i <= current->ViewFields.Count(); ++i)
            EXPECT_EQ(plan.View->ViewFields.Item(i), current->ViewFields.Item(i));
        EXPECT_EQ(plan.View->ViewFields.Item("Due"), current->ViewFields.Item("Due"));
    }

    // Descending turns back to ascending, and so does any other direction.
    current->SortDirection1 = "Descending";
    EXPECT_FALSE(HeaderSort::PlanFor(*current, 1, *p.project).Descending);
    current->SortDirection1 = "";
    EXPECT_EQ(HeaderSort::PlanFor(*current, 1, *p.project).View->SortDirection1, "Ascending");
}

class GridSort : public ::testing::Test {
protected:
    ListProject p;
    ProblemListModel model;
    // The order of these names fixes the column numbers used below: after the report number in 0
    // and the status id in 1, Title is 3, Due 5, Urgent 6, Cost 7 and Severity 8.
    std::shared_ptr<clsView> view = ListProject::view("All", {"Number", "Title", "Status", "Due", "Urgent", "Cost", "Severity"});

    void SetUp() override
    {
        const auto date = [](int y, int m, int d) { return DateTime::FromDateTime(QDate(y, m, d)); };
        // The values make a wrong comparison show: "Apple" and "apple" tie only when case is
        // ignored, and "10" comes before "9" as text but not as a number.
        const struct {
            qint32 number;
            const char* title;
            qint16 status;
            std::optional<double> due;
            int urgent;
            QVariant cost;
            const char* severity;
        } rows[] = {
            {1, "banana", 8, date(2024, 3, 1), 1, 10.5, "10"},
            {2, "Apple", 1, date(2023, 12, 31), 0, 2.0, "9"},
            {3, "cherry", 4, std::nullopt, 1, QVariant(), "high"},
            {4, "apple", 2, date(2024, 1, 15), 0, -1.0, ""},
            {5, "", 7, date(2022, 6, 30), 0, 100.0, "2"},
        };
        QList<ReportRows::Row> list;
        for (const auto& r : rows) {
            ReportRows::Row row;
            row.Number = r.number;
            row.Title = QString::fromUtf8(r.title);
            row.StatusId = r.status;
            // A missing date or severity goes in as an invalid QVariant, not as zero or an empty
            // text; *r.severity tests the first character.
            row.Custom = {{"Due", r.due ? QVariant(*r.due) : QVariant()},
                          {"Urgent", r.urgent},
                          {"Cost", r.cost},
                          {"Severity", *r.severity ? QVariant(QString::fromUtf8(r.severity)) : QVariant()}};
            list << row;
        }
        ReportRows::Insert(p.project->MdbPathname(), list);
        // The columns must be set before the rows are fetched, because SetColumns empties the
        // list.
        model.SetColumns(ProblemListRows::PlanColumns(*view, *p.project));
        clsProjectDB db;
        db.OpenDb(p.project->MdbPathname(), dbReadShared);
        QSqlQuery q = db.DoQuery(ListSql::Statement(view->SelectClause(), {}, view->OrderByClause()));
        while (model.FetchRows(q, 100) > 0) {
        }
    }

    QList<qint32> numbers() const
    {
        QList<qint32> out;
        for (qint32 r = 0; r < model.RowCount(); ++r)
            out << model.Number(r);
        return out;
    }
};

// Each kind of column sorts by its own values; empty cells come first and
// equal cells keep their order.
TEST_F(GridSort, ByEachKindOfColumn)
{
    // Descending is not ascending read backwards: by title, reports 2 and 4 tie and stay 2, 4 both
    // ways, while report 5 with its empty title moves from first to last.
    const struct {
        const char* what;
        int column;
        bool descending;
        bool dates;
        QList<qint32> order;
    } cases[] = {
        {"number", 2, false, false, {1, 2, 3, 4, 5}},
        {"number down", 2, true, false, {5, 4, 3, 2, 1}},
        {"text ignoring case", 3, false, false, {5, 2, 4, 1, 3}},
        {"text down", 3, true, false, {3, 1, 2, 4, 5}},
        {"status by its number", 1, false, false, {2, 4, 3, 5, 1}},
        {"date", 5, false, true, {3, 5, 2, 4, 1}},
        {"date down", 5, true, true, {1, 4, 2, 5, 3}},
        {"checkbox", 6, false, false, {2, 4, 5, 1, 3}},
        {"single", 7, false, false, {3, 4, 2, 1, 5}},
        {"numbers before texts", 8, false, false, {4, 5, 2, 1, 3}},
    };
    for (const auto& c : cases) {
        model.SortRows(c.column, c.descending, c.dates);
        EXPECT_EQ(numbers(), c.order) << c.what;
        // Lookups follow the rows.
        EXPECT_EQ(model.FindNumber(c.order.first()), 0) << c.what;
        EXPECT_EQ(model.TextMatrix(0, 0), QString::number(c.order.first())) << c.what;
        // Back to number order, since ties keep the order they find. Otherwise the checkbox case
        // would start from the 1, 4, 2, 5, 3 of "date down" and give 4, 2, 5, 1, 3.
        model.SortRows(2, false, false);
    }
}

// Rows written from text (a report added or rewritten) sort with the others,
// and rows added after a sort go to the end.
TEST_F(GridSort, RowsWrittenFromTextSortWithTheRest)
{
    model.SetTextMatrix(2, 3, "aardvark"); // report 3
    model.SetTextMatrix(2, 5, "01-Jan-2020");
    model.SortRows(3, false, false);
    EXPECT_EQ(numbers(), QList<qint32>({5, 3, 2, 4, 1}));
    // The written text has to be compared as a date: 2020 puts report 3 ahead of report 5 in 2022.
    model.SortRows(5, false, true);
    EXPECT_EQ(numbers(), QList<qint32>({3, 5, 2, 4, 1}));
    // Tabs part the nine cells, from column 0 on. An empty Due cell would sort first by date, yet
    // the row lands last, at index 5, because adding does not sort again.
    const qint32 added = model.AddItem("9\t1\t9\tzebra\tNew\t\t\t\t");
    EXPECT_EQ(added, 5);
    EXPECT_EQ(model.FindNumber(9), 5);
    EXPECT_EQ(model.TextMatrix(5, 3), "zebra");
    EXPECT_EQ(model.TextMatrix(1, 3), "");
    model.SortRows(3, true, false);
    // Reports 2 and 4 tie once more and keep the order the date sort left them in.
    EXPECT_EQ(numbers(), QList<qint32>({9, 1, 2, 4, 3, 5}));
    EXPECT_EQ(model.TextMatrix(4, 3), "aardvark");
    EXPECT_EQ(model.CellChecked(4, 6), true); // its check mark went with it
}

} // namespace
