#include "startup/ManageCache.h"

#include "core/ConnectionStates.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/system/KEY.h"
#include "startup/ClientSubs.h"
#include "startup/Interface.h"
#include "startup/MainForms.h"

namespace {

// The reservation taken at the start and again before each later window;
// given back before every synchronisation, which takes it for itself.
class TimedReservation {
public:
    bool take()
    {
        m_held = InetComm::ReserveInet();
        return m_held;
    }
    void release()
    {
        if (m_held)
            InetComm::ReleaseInet();
        m_held = false;
    }
    bool held() const { return m_held; }

private:
    bool m_held = false;
};

} // namespace

void ManageCache::DoTimedUpdateOfMdbFiles()
{
    TimedReservation inet;
    if (!inet.take())
        return;
    try {
        withErrorTag("ManageCache:DoTimedUpdateOfMdbFiles ", [&] {
            UpdateDbFile(KEY::SystemConfigurationFileName());

            const QString& option = G().gstrUpdateOption;
            MainForm* active = FORMS().gfrmActiveForm;
            if (option == u"ActiveProject" && active) {
                const auto project = active->ProjectConfiguration();
                UpdateDbFile(project->DbFilenameCfg());
                if (active->IsProblemList())
                    UpdateUserPrivileges(project->Subdir());
                inet.release();
                UpdateMdbFile(project->DbFilenameMdb(), *project);
                if (active->IsProblemList())
                    active->RunCurrentQuery();
            } else if (option == u"OpenProjects") {
                bool first = true;
                for (MainForm* form : FORMS().gcolForms) {
                    if (!form || !form->IsProblemList())
                        continue;
                    const auto project = form->ProjectConfiguration();
                    // Another operation may have taken the transport meanwhile:
                    // this window's configuration then waits for the next time.
                    if (first || inet.take())
                        UpdateDbFile(project->DbFilenameCfg());
                    first = false;
                    inet.release();
                    UpdateMdbFile(project->DbFilenameMdb(), *project);
                    if (form == FORMS().gfrmActiveForm)
                        form->RunCurrentQuery();
                }
            }
            inet.release();
            ClientSubs::EnableProblemListMenus();
            G().gstrConnectionState = ConnectionStates::Connected;
        });
    } catch (const VanError& e) {
        if (e.Number != Interface::ErrNoReply) {
            inet.release();
            throw;
        }
        // The notice gives a reservation back: let it be one this update holds.
        if (!inet.held())
            InetComm::ReserveInet();
        ClientSubs::NotifyServerDisconnected();
    }
}
