#include "output/REPORTS.h"

#include "model/config/clsProjectConfiguration.h"
#include "ui/list/frmProblemList.h"

#include <QPointer>

void REPORTS::PrintProblemsInList(frmProblemList& window)
{
    const std::shared_ptr<clsProjectConfiguration> project = window.ProjectConfiguration();
    if (!project)
        Raise(VbErr::ObjectNotSet, {}, QStringLiteral("Reports:PrintProblemsInList "));
    // Events run between reports: the window may go meanwhile.
    const QPointer<frmProblemList> list(&window);
    ListRows rows;
    // A window asked to close ends the run at its next report.
    rows.Rows = [list] { return list && !list->OutputStopped() ? list->lstProblems()->Rows() : 0; };
    rows.FixedRows = 1;
    rows.NumberText = [list](qint32 row) { return list->lstProblems()->TextMatrix(row, 0); };
    PrintProblemsInList(window.VSPrinter1(), *project, rows);
}
