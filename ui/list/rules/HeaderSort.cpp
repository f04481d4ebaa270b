/*
 * Builds a separate view from the shown one, whose own sort fields stay as they are, and works out
 * from the clicked field the grid column, direction and date flag for reordering the rows at once.
 */
#include "ui/list/rules/HeaderSort.h"

#include "core/VanError.h"
#include "model/SharedSubs.h"
#include "model/query/clsView.h"
#include "ui/list/rules/ProblemListRows.h"

HeaderSort::Plan HeaderSort::PlanFor(const clsView& current, int fieldIndex, const clsProjectConfiguration& project)
{
    const qint32 fields = current.ViewFields.Count();
    // Checked before the index is corrected: with no fields the last index would come out as -1.
    if (fields == 0)
        Raise(VbErr::SubscriptOutOfRange);
    // A negative index also means the last field: of five fields, both -1 and 7 give 4.
    if (fieldIndex < 0 || fieldIndex >= fields)
        fieldIndex = int(fields) - 1;

    Plan plan;
    plan.View = std::make_shared<clsView>();
    clsView& view = *plan.View;
    view.Width = current.Width;
    // The same column objects: widths changed in the sorted list reach the view they came from.
    for (qint32 i = 1; i <= fields; ++i)
        view.ViewFields.Add(current.ViewFields.Item(i), current.ViewFields.Item(i)->Name);

    const QString field = current.ViewFields.Item(fieldIndex + 1)->Name;
    // Statuses sort in workflow order by their hidden number, not by their names.
    plan.SortColumn = field == u"Status" ? ProblemListRows::StatusIdColumn : ProblemListRows::FirstFieldColumn + fieldIndex;
    plan.Dates = SharedSubs::FieldNameToDataType(field, project) == u"Date";
    view.SortField1 = field;
    view.SortDirection1 = SortDirections::Ascending;
    if (field != current.SortField1) {
        // With Number as the first field, a second sort on it would add nothing, so none is set.
        if (field != u"Number") {
            view.SortField2 = QStringLiteral("Number");
            view.SortDirection2 = SortDirections::Ascending;
        }
    } else {
        // Any direction but ascending goes back to the ascending one set above, and Descending
        // stays false.
        if (current.SortDirection1 == SortDirections::Ascending) {
            view.SortDirection1 = SortDirections::Descending;
            plan.Descending = true;
        }
        view.SortField2 = current.SortField2;
        view.SortField3 = current.SortField3;
        view.SortDirection2 = current.SortDirection2;
        view.SortDirection3 = current.SortDirection3;
    }
    return plan;
}
