// A click on a column header: the unnamed view it makes.
#include "ListProjectFixture.h"

#include "tests/support/PrintQt.h"
#include "ui/list/rules/HeaderSort.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

QString sortsOf(const clsView& v)
{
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
    current->SortField3 = "OrigDate";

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

} // namespace
