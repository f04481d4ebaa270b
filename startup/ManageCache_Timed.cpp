#include "startup/ManageCache.h"

#include "core/ConnectionStates.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/VanError.h"
#include "model/ClientSubs_Forms.h"
#include "model/ProblemReportWindow.h"
#include "model/ProgramErrorNumbers.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/ProblemListWindow.h"
#include "model/system/KEY.h"
#include "startup/ClientSubs_Status.h"
#include "startup/InetTransfer.h"

namespace {

// A window may close while a synchronisation lets events run.
bool stillOpen(const IMainWindow* form)
{
    for (const IMainWindow* open : FORMS().gcolForms)
        if (open == form)
            return true;
    return false;
}

// The server is lost: no reply, a connection refused or cut, or one that
// timed out. The timed update says so once and keeps running, so that the
// first round the server answers again connects the client again.
bool serverLost(qint32 number)
{
    return number == ProgramErrorNumbers::NoReply || number == InetTransfer::ErrTransferFailed
           || number == InetTransfer::ErrRequestTimedOut;
}

} // namespace

void ManageCache::DoTimedUpdateOfMdbFiles()
{
    // Taken at the start and again before each later window; given back
    // before every synchronisation, which takes it for itself.
    InetComm::Reservation inet;
    if (!inet.held())
        return;
    try {
        withErrorTag("ManageCache:DoTimedUpdateOfMdbFiles ", [&] {
            UpdateDbFile(KEY::SystemConfigurationFileName());

            const QString& option = Settings().gstrUpdateOption;
            IMainWindow* active = ActiveMainWindow();
            auto* activeList = dynamic_cast<IProblemListWindow*>(active);
            auto* activeReport = dynamic_cast<IProblemReportWindow*>(active);
            if (option == u"ActiveProject" && (activeList || activeReport)) {
                const auto project = activeList ? activeList->ProjectConfiguration() : activeReport->ProjectConfiguration();
                if (project) {
                    UpdateDbFile(project->DbFilenameCfg());
                    if (activeList)
                        UpdateUserPrivileges(project->Subdir());
                    inet.release();
                    UpdateMdbFile(project->DbFilenameMdb(), *project);
                    if (activeList && stillOpen(activeList))
                        activeList->DoQuery(activeList->CurrentQuery());
                }
            } else if (option == u"OpenProjects") {
                bool first = true;
                for (IProblemListWindow* list : ProblemListWindows()) {
                    if (!stillOpen(list))
                        continue;
                    const auto project = list->ProjectConfiguration();
                    if (!project)
                        continue;
                    // Another operation may have taken the transport meanwhile:
                    // this window's configuration then waits for the next time.
                    if (first || inet.take(InetComm::Reservation::Ask::Quietly))
                        UpdateDbFile(project->DbFilenameCfg());
                    first = false;
                    inet.release();
                    UpdateMdbFile(project->DbFilenameMdb(), *project);
                    if (list == active && stillOpen(list))
                        list->DoQuery(list->CurrentQuery());
                }
            }
            inet.release();
            ClientSubs::EnableProblemListMenus();
            RunState().gstrConnectionState = ConnectionStates::Connected;
        });
    } catch (const VanError& e) {
        if (!serverLost(e.Number))
            throw;
        inet.handOver(); // the notice gives it back
        ClientSubs::NotifyServerDisconnected();
    }
}
