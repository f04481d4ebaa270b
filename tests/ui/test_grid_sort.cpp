// The grid's rows reordered by one column of each kind, as a click on a
// column header sorts them.
#include "ListFixture.h"

#include "core/DateTime.h"
#include "model/query/ListSql.h"
#include "tests/support/PrintQt.h"
#include "ui/list/ProblemListModel.h"
#include "ui/list/rules/ProblemListRows.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// Each test starts with five reports that are written to a project database and read back through
// the list's own SQL, so the sorts work on fetched values and not on cells set by hand. The tests
// then sort the model and read the order of report numbers from top to bottom.
class GridSort : public ::testing::Test {
protected:
    ListProject p;
    ProblemListModel model;
    // The grid has two more columns in front of these seven, so Number is column 2, Title 3, Due 5
    // and Severity 8.
    std::shared_ptr<clsView> view = ListProject::view("All", {"Number", "Title", "Status", "Due", "Urgent", "Cost", "Severity"});

    void SetUp() override
    {
        const auto date = [](int y, int m, int d) { return DateTime::FromDateTime(QDate(y, m, d)); };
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
            // A missing date and an empty severity are stored as null values, which gives the
            // sorts real empty cells to place.
            row.Custom = {{"Due", r.due ? QVariant(*r.due) : QVariant()},
                          {"Urgent", r.urgent},
                          {"Cost", r.cost},
                          {"Severity", *r.severity ? QVariant(QString::fromUtf8(r.severity)) : QVariant()}};
            list << row;
        }
        ReportRows::Insert(p.project->MdbPathname(), list);
        model.SetColumns(ProblemListRows::PlanColumns(*view, *p.project));
        clsProjectDB db;
        db.OpenDb(p.project->MdbPathname(), dbReadShared);
        QSqlQuery q = db.DoQuery(ListSql::Statement(view->SelectClause(), {}, view->OrderByClause()));
        // The body is empty because the call in the condition does the work; the loop ends when a
        // fetch brings no more rows.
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
    const struct {
        const char* what;
        int column;
        bool descending;
        bool dates;
        // Down is not simply up reversed: reports 2 and 4 tie on the title and stay 2, 4 both
        // ways. Severity compares numbers by value, so 2, 9, 10 come in that order before "high".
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
        // Restores the order 1 to 5 so that ties in the next case start from it. Without this, the
        // checkbox case would follow "date down" and give 4, 2, 5 for the unchecked rows instead
        // of 2, 4, 5.
        model.SortRows(2, false, false);
    }
}

// Rows written from text (a report added or rewritten) sort with the others,
// and rows added after a sort go to the end.
TEST_F(GridSort, RowsWrittenFromTextSortWithTheRest)
{
    model.SetTextMatrix(2, 3, "aardvark"); // report 3
    // The cell was empty, and as a date its text falls before 2022, so report 3 comes first in the
    // date sort, ahead of report 5.
    model.SetTextMatrix(2, 5, "01-Jan-2020");
    model.SortRows(3, false, false);
    EXPECT_EQ(numbers(), QList<qint32>({5, 3, 2, 4, 1}));
    model.SortRows(5, false, true);
    EXPECT_EQ(numbers(), QList<qint32>({3, 5, 2, 4, 1}));
    // Nine cells separated by tabs fill columns 0 to 8; the last four are empty.
    const qint32 added = model.AddItem("9\t1\t9\tzebra\tNew\t\t\t\t");
    EXPECT_EQ(added, 5);
    EXPECT_EQ(model.FindNumber(9), 5);
    EXPECT_EQ(model.TextMatrix(5, 3), "zebra");
    EXPECT_EQ(model.TextMatrix(1, 3), "");
    model.SortRows(3, true, false);
    // Reports 2 and 4 still tie and keep the order that the date sort left them in.
    EXPECT_EQ(numbers(), QList<qint32>({9, 1, 2, 4, 3, 5}));
    EXPECT_EQ(model.TextMatrix(4, 3), "aardvark");
    EXPECT_EQ(model.CellChecked(4, 6), true); // its check mark went with it
}

} // namespace
