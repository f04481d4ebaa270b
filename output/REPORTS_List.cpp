#include "output/REPORTS.h"

#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/ProblemListWindow.h"
#include "startup/ProgramEnd.h"

#include <QObject>
#include <QPointer>

REPORTS::ListRows REPORTS::ListedRowsOf(IProblemListWindow& window)
{
    // Events run between reports: the window may go meanwhile.
    const QPointer<QObject> alive(dynamic_cast<QObject*>(&window));
    IProblemListWindow* list = &window;
    ListRows rows;
    // A window asked to close ends the run at its next report.
    rows.Rows = [alive, list] { return alive && !list->OutputStopped() ? list->ListedRows() : 0; };
    rows.FixedRows = 1;
    rows.NumberText = [list](qint32 row) { return list->ListedNumberText(row); };
    rows.Cut = [alive, list] { return !alive || list->OutputStopped() || ProgramEnd::Ending(); };
    return rows;
}

void REPORTS::PrintProblemsInList(IProblemListWindow& window, PrintControl& VSPrinter1)
{
    const std::shared_ptr<clsProjectConfiguration> project = window.ProjectConfiguration();
    if (!project)
        Raise(VbErr::ObjectNotSet, {}, QStringLiteral("Reports:PrintProblemsInList "));
    PrintProblemsInList(VSPrinter1, *project, ListedRowsOf(window));
}
