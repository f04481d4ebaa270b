#include "ui/list/frmProblemList.h"

#include "core/ConnectionStates.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/system/Privileges.h"
#include "startup/IdleTimer.h"
#include "startup/ManageCache.h"
#include "startup/SharedFileEdits.h"
#include "startup/gui/frmClientSetupOptions.h"
#include "ui/admin/frmManageProjectUsers.h"
#include "ui/admin/frmManageUsers.h"
#include "ui/admin/frmSetupAdmin.h"
#include "ui/config/ConfigurationCommands.h"

#include <QAction>
#include <QMenu>

namespace {

// The system-wide Setup privilege, or the refusal under the command's title.
bool systemSetupOrRefuse(const QString& title)
{
    if (Privileges::SystemSetupPrivilege())
        return true;
    UserPrompt::current().msgBox(Local::ResolveLocString(5334), Vb::vbExclamation, title);
    return false;
}

} // namespace

void frmProblemList::connectSetupCommands()
{
    const std::pair<const char*, void (frmProblemList::*)()> commands[] = {
        {"mnuSetupUsers", &frmProblemList::mnuSetupUsers_Click},
        {"mnuSetupEmailNotification", &frmProblemList::mnuSetupEmailNotification_Click},
        {"mnuAdministrator", &frmProblemList::mnuAdministrator_Click},
        {"mnuConfigureCurrentProject", &frmProblemList::mnuConfigureCurrentProject_Click},
        {"mnuManageProjectUsers", &frmProblemList::mnuManageProjectUsers_Click},
        {"mnuClientSetupOptions", &frmProblemList::mnuClientSetupOptions_Click},
    };
    for (const auto& [name, handler] : commands) {
        QAction* item = itemNamed(QString::fromLatin1(name));
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, [this, handler = handler] { (this->*handler)(); });
    }
    connect(menuNamed(QStringLiteral("mnuSetup")), &QMenu::aboutToShow, this, &frmProblemList::mnuSetup_Click);
}

void frmProblemList::mnuSetup_Click()
{
    ErrorLog::EndOfChain("frmProbList:mnuSetup_Click ", [&] {
        IDLE().glngIdleSeconds = 0;
        UserPrompt& prompt = UserPrompt::current();
        if (InetComm::RefusedWhileInUse(RunState().gstrConnectionState))
            return;
        if (RunState().gstrConnectionState == ConnectionStates::Offline)
            prompt.msgBox(Local::ResolveLocString(9900), Vb::vbExclamation, QString());
    });
}

void frmProblemList::mnuSetupUsers_Click()
{
    ErrorLog::EndOfChain("frmProblemList:mnuSetupUsers_Click ", [&] {
        const QString title = Local::ResolveLocString(5328);
        if (!systemSetupOrRefuse(title) || !SharedFileEdits::WarnUnlessConnected(title))
            return;
        ServerFileLock lock = SharedFileEdits::LockAndReadSystemConfiguration();
        if (!lock.Held())
            return;
        frmManageUsers::ShowManageUsers(this);
        lock.Release();
    });
}

void frmProblemList::mnuSetupEmailNotification_Click()
{
    // Checks, locks, refreshes and reads itself.
    ConfigurationCommands::SetupEmailNotification(this);
}

void frmProblemList::mnuAdministrator_Click()
{
    ErrorLog::EndOfChain("frmProblemList:mnuAdministrator_Click ", [&] {
        const QString title = Local::ResolveLocString(5335);
        if (!systemSetupOrRefuse(title) || !SharedFileEdits::WarnUnlessConnected(title))
            return;
        ServerFileLock lock = SharedFileEdits::LockAndReadSystemConfiguration();
        if (!lock.Held())
            return;
        frmSetupAdmin::ShowSetupAdmin(this);
        lock.Release();
    });
}

void frmProblemList::mnuConfigureCurrentProject_Click()
{
    // Checks, locks, refreshes and reads itself.
    ConfigurationCommands::ConfigureCurrentProject(*this, this);
}

void frmProblemList::mnuManageProjectUsers_Click()
{
    ErrorLog::EndOfChain("ProbList:mnuManageProjectUsers_Click ", [&] {
        const auto project = ProjectConfiguration();
        if (!project)
            Raise(VbErr::ObjectNotSet);
        const QString subdir = project->Subdir();
        ManageCache::UpdateUserPrivileges(subdir);
        const QString title = Local::ResolveLocString(3129);
        if (!Privileges::ManageProjectUsersPrivilege(subdir)) {
            UserPrompt::current().msgBox(Local::ResolveLocString(3131), Vb::vbExclamation, title);
            return;
        }
        if (!SharedFileEdits::WarnUnlessConnected(title))
            return;
        ServerFileLock lock = SharedFileEdits::LockUserPrivileges(subdir);
        if (!lock.Held())
            return;
        frmManageProjectUsers::ShowProjectUsers(this, title + QStringLiteral(": ") + project->Name, project->DirPath(), subdir);
        lock.Release();
    });
}

void frmProblemList::mnuClientSetupOptions_Click()
{
    ErrorLog::EndOfChain("frmProblemList:mnuClientSetupOptions ", [&] {
        const QString title = QStringLiteral("Setup Options");
        if (!systemSetupOrRefuse(title) || !SharedFileEdits::WarnUnlessConnected(title))
            return;
        frmClientSetupOptions::ShowClientSetupOptions(this);
    });
}
