#include "startup/gui/ProgramMain.h"

#include "model/query/ProblemListWindow.h"
#include "output/WindowPrinter.h"
#include "startup/KELD.h"
#include "startup/OwedWorkRuns.h"
#include "startup/ProgramEnd.h"
#include "startup/gui/OrderlyEnd.h"
#include "startup/gui/ProgramWindows.h"

#include <QApplication>
#include <QDir>

int ProgramMain::Run(QApplication& app)
{
    // However the run ends here, its mark in the cache folder goes with it.
    struct MarkTakenAway {
        ~MarkTakenAway() { OwedWorkRuns::End(); }
    } const markTakenAway;
    app.setApplicationName(QStringLiteral("Vanterm"));
    // The program ends when its last main window closes, not its last window.
    app.setQuitOnLastWindowClosed(false);
    ProgramWindows::Install();
    // A logout, a shutdown or kill goes through the same end as File > Exit.
    OrderlyEnd::InstallSystemEnds(app);
    // The demo's stand-in printer: each print command writes a PDF file into
    // the folder it names, under the name the command suggests.
    if (const QString folder = qEnvironmentVariable("VT_DEMO_PDF_FOLDER"); !folder.isEmpty())
        WindowPrinter::setPdfPrinter([folder](const QString& name) { return QDir(folder).filePath(name); });
    try {
        KELD::Main();
    } catch (const ProgramEnd::EndNow& end) {
        return end.exitCode;
    }
    // A project that could not be opened leaves no main window: nothing to run.
    if (FORMS().gcolForms.Count() == 0)
        return 0;
    return OrderlyEnd::Finish(app.exec());
}
