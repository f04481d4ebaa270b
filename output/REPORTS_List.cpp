#include "output/REPORTS.h"

#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/ProblemListWindow.h"
#include "startup/ProgramEnd.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <algorithm>

REPORTS::ListRows REPORTS::ListedRowsOf(IProblemListWindow& window)
{
    // Events run between reports: the window may go meanwhile.
    const QPointer<QObject> alive(dynamic_cast<QObject*>(&window));
    IProblemListWindow* list = &window;
    ListRows rows;
    // The reports listed as the run starts: the list stays usable, and a
    // re-sort, a new run of its query or a synchronisation meanwhile changes
    // nothing of what the run goes through.
    QStringList numbers;
    const qint32 listed = window.ListedRows();
    numbers.reserve(std::max(listed - 1, 0));
    for (qint32 row = 1; row < listed; ++row)
        numbers << window.ListedNumberText(row);
    const qint32 count = qint32(numbers.size()) + 1;
    // A window asked to close ends the run at its next report.
    rows.Rows = [alive, list, count] { return alive && !list->OutputStopped() ? count : 0; };
    rows.FixedRows = 1;
    rows.NumberText = [numbers](qint32 row) { return numbers.value(row - 1); };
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
