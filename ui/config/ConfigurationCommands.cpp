#include "ui/config/ConfigurationCommands.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/config/CONFIG.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/ProblemListWindow.h"
#include "model/system/KEY.h"
#include "model/system/Privileges.h"
#include "startup/ManageCache.h"
#include "startup/ServerLocks.h"
#include "startup/SharedFileEdits.h"
#include "ui/config/frmConfigureProject.h"
#include "ui/config/frmEmailNotificationSetup.h"

#include <optional>

void ConfigurationCommands::ConfigureCurrentProject(IProblemListWindow& window, QWidget* over,
                                                    const std::function<bool()>& closeAsked)
{
    ErrorLog::EndOfChain("frmProblemList:mnuConfigureCurrentProject_Click ", [&] {
        if (!window.ProjectConfiguration())
            Raise(VbErr::ObjectNotSet);
        // Offline the change would stay in the cache only, and the next
        // refresh would put the server's copy over it without a word.
        if (!SharedFileEdits::WarnUnlessConnected(Local::ResolveLocString(3142)))
            return;
        const QString subdir = window.ProjectConfiguration()->Subdir();
        // The refreshes and the lock go out under the transport's
        // reservation, so none slips into a background update's series.
        InetComm::Reservation inet(InetComm::Reservation::Ask::WithTryAgainMessage, Local::ResolveLocString(3142));
        if (!inet.held())
            return;
        ManageCache::UpdateUserPrivileges(subdir);
        if (!Privileges::ProjectConfigurationPrivilegeEx(subdir)) {
            inet.release();
            UserPrompt::current().msgBox(Local::ResolveLocString(5382), Vb::vbCritical, Local::ResolveLocString(3142));
            return;
        }
        // Locked before it is refreshed and read, so no other change slips in
        // between the copy the dialog shows and the one it saves over.
        ServerFileLock lock = ServerFileLock::ProjectConfiguration(subdir);
        if (!lock.Held())
            return;
        // The dialog's copy is saved over the server's: it must be the server's whole file.
        ManageCache::ConfirmDbFile(Paths::ProjectFileName(subdir, QStringLiteral(".cfg")));
        inet.release();
        window.SetProjectConfiguration(CONFIG::GetProjectConfiguration(subdir));
        if (closeAsked && closeAsked())
            return;
        frmConfigureProject::ShowFor(window.ProjectConfiguration()->Copy(), over);
        lock.Release();
    });
}

bool ConfigurationCommands::ConfigureProject(const QString& subdir, const QString& displayName, QWidget* over)
{
    ServerFileLock lock = ServerFileLock::ProjectConfiguration(subdir);
    if (!lock.Held())
        return false;
    ManageCache::ConfirmDbFile(Paths::ProjectFileName(subdir, QStringLiteral(".cfg")).toLower());
    // A copy cut inside its last line is fetched again, not offered with the
    // fields it lost.
    const auto configuration = CONFIG::GetProjectConfiguration(subdir);
    configuration->Name = displayName;
    // The asking dialog is out of sight while the configuration dialog is
    // up; an error before it is shown again leaves it hidden for its owner
    // to end.
    if (over)
        over->hide();
    frmConfigureProject::ShowFor(configuration, over);
    lock.Release();
    if (over)
        over->show();
    return true;
}

void ConfigurationCommands::SetupEmailNotification(QWidget* over, const std::function<bool()>& closeAsked)
{
    ErrorLog::EndOfChain("frmProblemList:mnuSetupEmailNotification_Click ", [&] {
        if (!Privileges::SystemSetupPrivilege()) {
            UserPrompt::current().msgBox(Local::ResolveLocString(5334), Vb::vbExclamation, Local::ResolveLocString(4108));
            return;
        }
        std::optional<WaitPointer> pointer(std::in_place);
        // The lock and the refresh go out under the transport's reservation.
        InetComm::Reservation inet(InetComm::Reservation::Ask::WithTryAgainMessage, Local::ResolveLocString(4108));
        if (!inet.held())
            return;
        // The dialog itself never releases the lock: only this command does, once.
        ServerFileLock lock = ServerFileLock::SystemConfiguration();
        if (!lock.Held())
            return;
        ManageCache::ConfirmDbFile(KEY::SystemConfigurationFileName());
        inet.release();
        KEY::Get_System_Configuration_32(Settings().gstrKeyFilePath);
        pointer.reset();
        if (closeAsked && closeAsked())
            return;
        frmEmailNotificationSetup dialog(over);
        dialog.exec();
        lock.Release();
    });
}
