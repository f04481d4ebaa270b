#include "output/REPORTS.h"

#include "model/config/clsProjectConfiguration.h"
#include "ui/list/frmProblemList.h"

void REPORTS::PrintProblemsInList(frmProblemList& window)
{
    const std::shared_ptr<clsProjectConfiguration> project = window.ProjectConfiguration();
    if (!project)
        Raise(VbErr::ObjectNotSet, {}, QStringLiteral("Reports:PrintProblemsInList "));
    ProblemListGrid* grid = window.lstProblems();
    ListRows rows;
    rows.Rows = [grid] { return grid->Rows(); };
    rows.FixedRows = 1;
    rows.NumberText = [grid](qint32 row) { return grid->TextMatrix(row, 0); };
    PrintProblemsInList(window.VSPrinter1(), *project, rows);
}
