/*
 * Checks the grid's rows without a window: grid() fills them from tab-separated lines under a
 * two-column header, and column() reads them back. Row 0 is the header, entries start at 1, and a
 * highlight of -1 means none.
 */
#include "tests/support/TestHelpers.h"

#include "ui/admin/rules/AdminGridRows.h"

#include <gtest/gtest.h>

namespace {

AdminGridRows grid(const QStringList& rows)
{
    AdminGridRows g;
    g.Reset({"Name", "Subdirectory"});
    for (const QString& r : rows)
        g.AddItem(r);
    return g;
}

QStringList column(const AdminGridRows& g, int col)
{
    QStringList cells;
    for (qint32 r = 1; r < g.Rows(); ++r)
        cells << g.TextMatrix(r, col);
    return cells;
}

// Sorting is ordinal and case-sensitive (capitals first), stable, and the
// highlight follows its entry.
TEST(AdminGridRows, SortKeepsTheHighlightOnItsEntry)
{
    AdminGridRows g = grid({"beta\tB", "Alpha\tA", "alpha\ta", "Beta\tB2", "beta\tB3"});
    // The highlight is on "beta" with B. It sorts to row 4, ahead of the equal "beta" with B3,
    // which came later.
    g.setRow(1);
    g.Sort(0);
    EXPECT_EQ(column(g, 0), QStringList({"Alpha", "Beta", "alpha", "beta", "beta"}));
    EXPECT_EQ(column(g, 1), QStringList({"A", "B2", "a", "B", "B3"}));
    EXPECT_EQ(g.Row(), 4);
    EXPECT_EQ(g.TextMatrix(0, 1), "Subdirectory");
}

TEST(AdminGridRows, FindRemoveAndBounds)
{
    AdminGridRows g = grid({"One\t1", "Two", "Three\t3\textra"});
    EXPECT_EQ(g.TextMatrix(2, 1), "") << "a missing cell is empty";
    EXPECT_EQ(g.FindRow("two", 1, 0, true), -1);
    EXPECT_EQ(g.FindRow("two", 1, 0, false), 2);
    EXPECT_EQ(g.FindRow("One", 2, 0, true), -1) << "searched from the row given";
    g.setRow(3);
    g.RemoveItem(1);
    EXPECT_EQ(g.Row(), 2) << "the highlight stays on its entry";
    // Removing the highlighted entry clears the highlight. Only "Two" remains, so row 2 is now out
    // of range.
    g.RemoveItem(2);
    EXPECT_EQ(g.Row(), -1);
    EXPECT_EQ(g.Rows(), 2);
    EXPECT_NE(errorOf([&] { g.RemoveItem(0); }), 0) << "the header row stays";
    EXPECT_NE(errorOf([&] { g.setRow(2); }), 0);
    // The extra cell of "Three" added no third column.
    EXPECT_NE(errorOf([&] { g.TextMatrix(0, 2); }), 0);
}

} // namespace
