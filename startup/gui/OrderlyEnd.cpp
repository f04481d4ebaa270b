#include "startup/gui/OrderlyEnd.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/ProgramState.h"
#include "core/VanError.h"
#include "model/LinkServices.h"
#include "startup/ConnectWindow.h"
#include "startup/INIT.h"
#include "startup/InetTransfer.h"
#include "startup/OwedUnlocks.h"
#include "startup/ProgramEnd.h"
#include "startup/gui/EndSignals.h"
#include "ui/list/frmProblemList.h"
#include "ui/report/frmProblemReport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QSessionManager>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// No request of the system's end waits longer than this, a command's cut
// here if need be ...
constexpr int RequestsBoundMs = 3000;
// ... and the locks go back by this, with time of their own after it ...
constexpr int GiveBackBoundMs = 4500;
// ... while the event loop runs, the settings file is written and the
// process ends by this ...
constexpr int SettingsBoundMs = 5500;
// ... and after a signal the process is gone by this, whatever it is doing
// (a bound of the signal handler's own, which needs no event loop).
constexpr std::chrono::seconds ProcessBound{6};
// A window that cannot close yet (its menus off for a database update it
// has been asked to stop), and a dialog that has come up since, are tried
// again after this.
constexpr int RetryMs = 250;

struct SystemEnd {
    int Signal = 0;
    bool SettingsWritten = false;
};

SystemEnd& systemEnd()
{
    static SystemEnd s;
    return s;
}

const bool registered = ProgramState::AddReset([] { systemEnd() = {}; });

void writeSettingsOnce()
{
    // Before start-up has read them, the settings in memory are not the user's.
    if (!ProgramEnd::Running() || std::exchange(systemEnd().SettingsWritten, true))
        return;
    try {
        INIT::WriteSettings();
    } catch (const VanError& e) {
        ErrorLog::LogError(e.Number, QStringLiteral("OrderlyEnd:EndBySystem ") + e.Source, e.Description);
    }
}

void tryAgainShortly()
{
    QTimer::singleShot(RetryMs, qApp, [] {
        if (ProgramEnd::Ending())
            OrderlyEnd::EndProgram();
    });
}

// QSessionManager as the end's request; its interaction is released once
// the questions have been asked.
class QtSessionEndRequest : public OrderlyEnd::SessionEndRequest {
public:
    explicit QtSessionEndRequest(QSessionManager& manager) : m_manager(manager) {}
    ~QtSessionEndRequest() override
    {
        if (m_interacting)
            m_manager.release();
    }
    bool allowsInteraction() override { return m_interacting = m_manager.allowsInteraction(); }
    void cancel() override { m_manager.cancel(); }

private:
    QSessionManager& m_manager;
    bool m_interacting = false;
};

// A dialog whose own cancel runs (it may wait on the server) is not
// cancelled again from the loop it waits in.
QList<const QDialog*>& beingCancelled()
{
    static QList<const QDialog*> dialogs;
    return dialogs;
}

void cancel(QDialog& dialog)
{
    if (beingCancelled().contains(&dialog))
        return;
    beingCancelled() << &dialog;
    const auto cancelled = qScopeGuard([d = &dialog] { beingCancelled().removeOne(d); });
    // A message box closes with its escape answer (No, Cancel or OK).
    if (qobject_cast<QMessageBox*>(&dialog))
        dialog.close();
    else
        dialog.reject();
}

// The system's end: the edits go first, their record locks given back
// before anything else may hold the end up; a report window whose command
// runs is marked, so that it closes unasked once that has ended. Then the
// dialogs, as their Cancel or Esc closes them (one without a close box too),
// so that the commands waiting on them end and give their locks back.
void closeUnasked()
{
    QList<QPointer<frmProblemReport>> reports;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* report = qobject_cast<frmProblemReport*>(w)) {
            report->EndUnasked();
            reports << report;
        }
    // One whose close is under way goes unasked as its question is cancelled
    // below, its lock given back while requests are still sent.
    for (const QPointer<frmProblemReport>& report : reports)
        if (report && report->isVisible() && !report->CommandRunning() && !report->CloseUnderWay())
            report->close();
    QList<QPointer<QDialog>> dialogs;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
            dialogs << dialog;
    for (const QPointer<QDialog>& dialog : dialogs)
        if (dialog && dialog->isVisible())
            cancel(*dialog);
}

// For as long as the system's end runs, what waits on the user is cancelled
// as it comes up and a synchronisation is asked to stop, as a close of its
// list window asks: a command that holds the end up (it defers the end, or
// it is start-up's) unwinds and gives its locks back, and nothing it shows
// on its way out waits for an answer.
void cutWhatWaits()
{
    if (!ProgramEnd::EndingBySystem())
        return;
    closeUnasked();
    RunState().gblnStopUpdate = true;
    QTimer::singleShot(RetryMs, qApp, cutWhatWaits);
}

} // namespace

void OrderlyEnd::EndProgram()
{
    if (ProgramEnd::Running() && CloseWindows(!ProgramEnd::EndingBySystem()))
        QCoreApplication::exit(0);
}

bool OrderlyEnd::CloseWindows(bool ask)
{
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow())
            windows << w;
    if (!ask)
        closeUnasked();
    // A window whose command waits on the server (a save, an action loading
    // its report before it shows, a Setup command holding its server lock)
    // decides when that has ended: the end waits for it, then goes on. So the
    // command's locks are given back while the transport still sends.
    const auto afterCommand = [ask](bool closed) {
        if (!ProgramEnd::Ending())
            return;
        if (closed)
            EndProgram();
        else if (!ask)
            tryAgainShortly();
        else
            ProgramEnd::CallOffEnd();
    };
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* report = qobject_cast<frmProblemReport*>(w); report && report->CommandRunning()) {
            report->CloseAfterCommand(qApp, afterCommand);
            return false;
        }
        // A report window asking its own close question (its close box)
        // ends its close first, its lock given back before the program
        // stops sending: closed again now, it would be taken away under the
        // question, and the end would go on without it.
        if (auto* report = qobject_cast<frmProblemReport*>(w); report && report->CloseUnderWay() && report->isVisible()) {
            if (!ask)
                tryAgainShortly();
            else
                ProgramEnd::CallOffEnd();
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
        if (!report || !ask)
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
        // A window whose close is under way (its own close question up)
        // answers a second close as done, and stays: it is not closed yet.
        if (w && w->isVisible() && (!w->close() || (w && w->isVisible()))) {
            if (!ask) {
                tryAgainShortly();
                return false;
            }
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

void OrderlyEnd::EndBySystem(int signal)
{
    SystemEnd& s = systemEnd();
    if (ProgramEnd::EndingBySystem())
        return;
    s.Signal = signal;
    InetComm::Inet().EndBy(QDeadlineTimer(RequestsBoundMs), QDeadlineTimer(GiveBackBoundMs));
    if (signal != 0)
        QTimer::singleShot(SettingsBoundMs, qApp, [signal] {
            writeSettingsOnce();
            std::fflush(nullptr);
            std::_Exit(128 + signal);
        });
    // Start-up ends as at its Cancel, which stops the connect probe: the
    // request under way is not waited for.
    if (!ProgramEnd::Running())
        InetComm::Inet().Abort();
    ProgramEnd::EndBySystem();
    cutWhatWaits();
}

void OrderlyEnd::SessionEnds(SessionEndRequest& request)
{
    // Without a question allowed the request may be a checkpoint of the
    // session, not its end: nothing can be stored unasked, and the session's
    // end itself comes as its quit (SessionQuits) or a signal.
    if (ProgramEnd::EndingBySystem() || !ProgramEnd::Running() || !request.allowsInteraction())
        return;
    // As File > Exit: a report window being edited asks; one the user keeps
    // open calls the program's end off, and with it the session's.
    ProgramEnd::EndProgram();
    if (!ProgramEnd::Ending())
        request.cancel();
}

void OrderlyEnd::InstallSystemEnds(QGuiApplication& app)
{
    EndSignals::Install(&app, [](int signal) { EndBySystem(signal); }, ProcessBound);
    InstallSessionEnd(app);
}

void OrderlyEnd::InstallSessionEnd(QGuiApplication& app)
{
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [](QSessionManager& manager) {
        QtSessionEndRequest request(manager);
        SessionEnds(request);
    });
}

int OrderlyEnd::Finish(int status)
{
    if (!ProgramEnd::EndingBySystem())
        return status;
    writeSettingsOnce();
    // The event loop has ended, and a wait may run loops again: locks still
    // owed go back now, each within the bound.
    try {
        OwedUnlocks::GiveBack();
    } catch (const VanError& e) {
        ErrorLog::LogError(e.Number, QStringLiteral("OrderlyEnd:Finish ") + e.Source, e.Description);
    }
    return status;
}
