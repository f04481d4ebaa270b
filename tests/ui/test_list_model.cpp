// The list model read from a project database, and rows rewritten from text.
#include "ListFixture.h"

#include "core/DateTime.h"
#include "model/query/ListSql.h"
#include "tests/support/PrintQt.h"
#include "tests/support/RaisedError.h"
#include "ui/list/ProblemListModel.h"
#include "ui/list/rules/ProblemListRows.h"

#include <QSignalSpy>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// Reads reports from a project database into the list model and checks the cell texts, the lookup
// from report number to row, and the signals sent to views; then it changes the model through text
// and checks the same things. Each test inserts its reports before calling fill(), which lays out
// the columns, runs the view's statement and fetches until nothing is left. The database is closed
// by then, so the checks rely on what the model itself holds. Columns 0 and 1 are the report
// number and the status id, ahead of the view's own fields.
class ListModel : public ::testing::Test {
protected:
    ListProject p;
    ProblemListModel model;

    // Fills the model with the view's columns of every report, reading in steps of batch rows.
    void fill(const std::shared_ptr<clsView>& v, qint32 batch = 1000)
    {
        model.SetColumns(ProblemListRows::PlanColumns(*v, *p.project));
        clsProjectDB db;
        db.OpenDb(p.project->MdbPathname(), dbReadShared);
        QSqlQuery q = db.DoQuery(ListSql::Statement(v->SelectClause(), {}, v->OrderByClause()));
        while (model.FetchRows(q, batch) > 0) {
        }
        db.CloseDb();
    }

    // Collects the text of every column, the leading number and status id included, so expected
    // rows start with those two.
    QStringList row(qint32 r) const
    {
        QStringList out;
        for (int c = 0; c < model.columnCount(); ++c)
            out << model.TextMatrix(r, c);
        return out;
    }
};

TEST_F(ListModel, CellsByTheirColumnsRules)
{
    ReportRows::Row full;
    full.Number = 5;
    // The tab must survive: cells read from the database are not split at tabs, as the text given
    // to AddItem is.
    full.Title = "Printer\tjams";
    full.StatusId = 3;
    full.Priority = 2;
    full.OrigDate = DateTime::FromDateTime(QDate(2005, 1, 16));
    full.ModDate = 0.0; // the zero date
    // 0.1f widened to double is about 0.10000000149; the cell is still expected to read "0.1",
    // without the extra digits.
    full.EstInvHours = double(0.1f);
    full.Custom = {{"Due", DateTime::FromDateTime(QDate(2006, 3, 4))}, {"Urgent", 1}, {"Cost", 2.5}, {"Severity", "High"}};
    ReportRows::Row empty;
    empty.Number = 9;
    empty.StatusId = 8;
    empty.Custom = {{"Due", QVariant()}, {"Urgent", 0}, {"Cost", QVariant()}, {"Severity", QVariant()}};
    ReportRows::Insert(p.project->MdbPathname(), {full, empty});

    const auto v = ListProject::view(
        "All", {"Number", "Title", "Status", "Status Abbreviation", "Priority", "OrigDate", "ModDate", "EstInvHours",
                "Due", "Urgent", "Cost", "Severity"});
    fill(v);
    ASSERT_EQ(model.RowCount(), 2);
    // The view's 12 fields plus the two leading columns.
    ASSERT_EQ(model.columnCount(), 14);
    // The report number shows twice, in column 0 and as the view's Number field. The zero ModDate
    // gives an empty cell, and a checked box has a single space as its text where an unchecked one
    // has none.
    EXPECT_EQ(row(0), QStringList({"5", "3", "5", "Printer\tjams", Local::LocalStatusString(3), "I", "2", "16-Jan-2005",
                                   "", "0.1", "04-Mar-2006", " ", "2.5", "High"}));
    EXPECT_EQ(row(1), QStringList({"9", "8", "9", "", Local::LocalStatusString(8), "C", "3", "", "", "", "", "", "", ""}));

    // Only a true check box shows a check mark.
    EXPECT_EQ(model.data(model.index(0, 11), Qt::CheckStateRole), QVariant(Qt::Checked));
    EXPECT_FALSE(model.data(model.index(1, 11), Qt::CheckStateRole).isValid());
    EXPECT_FALSE(model.data(model.index(0, 10), Qt::CheckStateRole).isValid());
    EXPECT_EQ(model.headerData(3, Qt::Horizontal), QVariant(Local::ResolveLocString(5562)));
    EXPECT_EQ(model.Number(1), 9);
}

// Under a locale with "," as decimal sign the numbers read from the database
// show it, as a rewritten row's do, and the grid's sort reads both kinds of
// cell by value.
TEST_F(ListModel, NumbersInTheUsersDecimalSign)
{
    QList<ReportRows::Row> rows;
    for (const double hours : {1.25, 10.5, 2.0}) {
        ReportRows::Row r;
        r.Number = qint32(rows.size()) + 1;
        r.StatusId = 1;
        r.EstInvHours = double(float(hours));
        r.Custom = {{"Due", QVariant()}, {"Urgent", 0}, {"Cost", double(float(hours * 2))}, {"Severity", QVariant()}};
        rows.push_back(r);
    }
    ReportRows::Insert(p.project->MdbPathname(), rows);
    // Set before the fill, so that the cells are read and shown under this locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    fill(ListProject::view("Hours", {"EstInvHours", "Cost"}));
    ASSERT_EQ(model.RowCount(), 3);
    EXPECT_EQ(row(0), QStringList({"1", "1", "1,25", "2,5"}));
    EXPECT_EQ(row(1), QStringList({"2", "1", "10,5", "21"}));
    model.AddItem("4\t1\t3,75\t7,5");
    // Column 2 is EstInvHours. Compared as text, "10,5" would come before "2"; by value it comes
    // last, after the added 3,75.
    model.SortRows(2, false, false);
    QStringList order;
    for (qint32 r = 0; r < model.RowCount(); ++r)
        order << model.TextMatrix(r, 2);
    EXPECT_EQ(order, QStringList({"1,25", "2", "3,75", "10,5"}));
    // The default locale is shared by the whole process, and other tests expect "." in texts such
    // as "2.5".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST_F(ListModel, ReadingInStepsGivesTheSameRowsAndAnIndexOfNumbers)
{
    ReportRows::InsertGenerated(p.project->MdbPathname(), *p.project, 250);
    const auto v = VIEW().gobjDefaultView;
    // The spy has to exist before the fill; it counts one signal for each step that adds rows, not
    // one for each row.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    fill(v, 64);
    EXPECT_EQ(model.RowCount(), 250);
    EXPECT_EQ(inserted.count(), 4); // 64 + 64 + 64 + 58
    for (const qint32 n : {1, 100, 250})
        EXPECT_EQ(model.FindNumber(n), n - 1);
    EXPECT_EQ(model.FindNumber(251), -1);
    EXPECT_EQ(model.FindNumber(0), -1);
    EXPECT_EQ(model.TextMatrix(99, 0), "100");
}

TEST_F(ListModel, RowsRewrittenAndAddedAsText)
{
    ReportRows::InsertGenerated(p.project->MdbPathname(), *p.project, 3);
    fill(ListProject::view("Short", {"Title", "Urgent"}));
    // Made after the fill, so it counts just the two edits below, one signal each.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    model.SetTextMatrix(1, 2, "New title");
    model.SetCellChecked(1, 3, true);
    EXPECT_EQ(model.TextMatrix(1, 2), "New title");
    EXPECT_EQ(model.TextMatrix(1, 0), "2"); // the row's other cells are kept
    EXPECT_TRUE(model.CellChecked(1, 3));
    EXPECT_EQ(changed.count(), 2);

    // The last cell holds the single space that a checked box shows as its text, but that text
    // alone does not check the box.
    const qint32 added = model.AddItem("17\t2\tAdded\t ");
    EXPECT_EQ(added, 3);
    EXPECT_EQ(model.RowCount(), 4);
    EXPECT_EQ(model.TextMatrix(3, 2), "Added");
    EXPECT_FALSE(model.CellChecked(3, 3));
    EXPECT_EQ(model.FindNumber(17), 3);

    // A number rewritten in column 0 moves the report's row in the index.
    model.SetTextMatrix(0, 0, "99");
    EXPECT_EQ(model.FindNumber(99), 0);
    EXPECT_EQ(model.FindNumber(1), -1);

    // Four rows and four columns make 3 the last index of both, so 4 is the first one out of
    // range.
    EXPECT_EQ(raisedBy([&] { model.TextMatrix(4, 0); }).Number, VbErr::SubscriptOutOfRange);
    EXPECT_EQ(raisedBy([&] { model.SetTextMatrix(0, 4, "x"); }).Number, VbErr::SubscriptOutOfRange);
}

TEST_F(ListModel, ANewLayoutEmptiesTheList)
{
    ReportRows::InsertGenerated(p.project->MdbPathname(), *p.project, 5);
    fill(VIEW().gobjDefaultView);
    model.SetColumns(ProblemListRows::PlanColumns(*ListProject::view("One", {"Title"}), *p.project));
    EXPECT_EQ(model.RowCount(), 0);
    EXPECT_EQ(model.columnCount(), 3);
    // The index of numbers is emptied with the rows; a stale entry would still lead report 1 to
    // row 0.
    EXPECT_EQ(model.FindNumber(1), -1);
}

} // namespace
