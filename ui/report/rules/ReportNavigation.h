#pragma once

#include <QtGlobal>

// Next and Previous step through the rows of the report window's parent
// list in the order the list shows them, from the last selected row. A grid
// has fixedRows header rows (1, or 0 without a header) before its reports.
namespace ReportNavigation {

// The row Next moves to; -1 when the last selected row is the list's last
// (or the list has no reports). With no report row selected it is the
// first report row.
qint32 NextRow(qint32 rows, qint32 lastSelectedRow, qint32 fixedRows);
// The row Previous moves to; -1 on the first report row, or with no report
// row selected.
qint32 PreviousRow(qint32 lastSelectedRow, qint32 fixedRows);

// Next and Previous need the parent list; once it has closed there are no
// rows to step through, and both are disabled (Goto still works).
inline bool StepsAvailable(bool hasParentList)
{
    return hasParentList;
}

} // namespace ReportNavigation
