#pragma once

#include <QString>

#include <memory>

class clsProjectConfiguration;
class clsView;

// A click on a column header of the problem list: the new unnamed view the
// list takes, and how its rows are reordered at once. The second and third
// sort fields of the new view take effect only when the view runs next.
namespace HeaderSort {

struct Plan {
    std::shared_ptr<clsView> View;
    int SortColumn = 0;      // the grid column the rows are sorted by
    bool Descending = false;
    bool Dates = false;      // the column's cells are dates
};

// The plan for a click on the view field at fieldIndex (0 for the first
// field); a field index past the last field means the last field. A click on
// the field the shown view sorts by first turns its direction over; another
// field sorts ascending with the number as second field.
Plan PlanFor(const clsView& current, int fieldIndex, const clsProjectConfiguration& project);

} // namespace HeaderSort
