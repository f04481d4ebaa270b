#include "startup/gui/OrderlyEnd.h"

#include "core/Globals.h"
#include "model/LinkServices.h"
#include "startup/ConnectWindow.h"
#include "startup/ProgramEnd.h"
#include "ui/list/frmProblemList.h"
#include "ui/report/frmProblemReport.h"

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
    // A window whose command waits on the server (a save, an action loading
    // its report before it shows, a Setup command holding its server lock)
    // decides when that has ended: the end waits for it, then goes on. So the
    // command's locks are given back while the transport still sends.
    const auto afterCommand = [](bool closed) {
        if (!ProgramEnd::Ending())
            return;
        if (closed)
            EndProgram();
        else
            ProgramEnd::CallOffEnd();
    };
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* report = qobject_cast<frmProblemReport*>(w); report && report->CommandRunning()) {
            report->CloseAfterCommand(qApp, afterCommand);
            return false;
        }
        if (auto* list = qobject_cast<frmProblemList*>(w); list && list->CommandRunning()) {
            list->CloseAfterCommand(qApp, afterCommand);
            return false;
        }
    }
    // Every report window being edited is asked before any window closes:
    // one the user keeps open calls the end off with every window still there.
    QList<QPointer<frmProblemReport>> agreed;
    for (const QPointer<QWidget>& w : windows) {
        auto* report = qobject_cast<frmProblemReport*>(w.data());
        if (!report)
            continue;
        if (!report->AgreeToEnd()) {
            for (const QPointer<frmProblemReport>& other : agreed)
                if (other)
                    other->EndCalledOff();
            ProgramEnd::CallOffEnd();
            return false;
        }
        agreed << report;
    }
    // The connection window closes through its own buttons only; at the end
    // it goes hidden.
    if (ConnectWindow::installed())
        ConnectWindow::current().Hide();
    // Dialogs first, then the main windows; each may ask about its edits.
    std::stable_partition(windows.begin(), windows.end(), [](const QPointer<QWidget>& w) { return w && w->isModal(); });
    for (const QPointer<QWidget>& w : windows) {
        if (w && w->isVisible() && !w->close()) {
            for (const QPointer<frmProblemReport>& report : agreed)
                if (report)
                    report->EndCalledOff();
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
