#include "ui/report/rules/ReportNavigation.h"

#include <algorithm>

qint32 ReportNavigation::NextRow(qint32 rows, qint32 lastSelectedRow, qint32 fixedRows)
{
    // A selection on a header row, or none, counts as standing before the first report.
    const qint32 next = std::max(lastSelectedRow, fixedRows - 1) + 1;
    return next < rows ? next : -1;
}

qint32 ReportNavigation::PreviousRow(qint32 lastSelectedRow, qint32 fixedRows)
{
    return lastSelectedRow > fixedRows ? lastSelectedRow - 1 : -1;
}
