#include "startup/gui/OrderlyEnd.h"

#include "core/Globals.h"
#include "model/LinkServices.h"
#include "startup/ProgramEnd.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

void OrderlyEnd::EndProgram()
{
    if (ProgramEnd::Running() && CloseWindows())
        QCoreApplication::exit(0);
}

bool OrderlyEnd::CloseWindows()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow())
            windows << w;
    // Dialogs first, then the main windows; each may ask about its edits.
    std::stable_partition(windows.begin(), windows.end(), [](const QPointer<QWidget>& w) { return w && w->isModal(); });
    for (const QPointer<QWidget>& w : windows) {
        if (w && w->isVisible() && !w->close()) {
            ProgramEnd::CallOffEnd();
            return false;
        }
    }
    return true;
}

void OrderlyEnd::EndAtOnce()
{
    std::fflush(nullptr);
    std::_Exit(0);
}

void OrderlyEnd::Install()
{
    Link().EndProgram = [] {
        RunState().gblnEndingProgram = true;
        EndProgram();
    };
    Link().EndProgramAtOnce = [] { EndAtOnce(); };
}
