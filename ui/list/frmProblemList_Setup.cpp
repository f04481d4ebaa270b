/*
 * Wires the list window's Setup menu and runs its commands. Those for users, administrator and
 * project users take one path: check privilege and connection, lock the file on the server, look
 * whether a close was asked for meanwhile, show the dialog, release the lock. The two handed to
 * ConfigurationCommands leave checks and locking to it and only lend it this window's CloseAsked.
 * The client options command makes the checks but takes no lock.
 */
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
        // The init capture copies the member pointer under a name of its own, since C++17 does not
        // let a lambda capture a structured binding directly.
        connect(item, &QAction::triggered, this, [this, handler = handler] { (this->*handler)(); });
    }
    // aboutToShow is emitted just before the menu opens, so the handler runs at each opening,
    // ahead of the items' commands.
    connect(menuNamed(QStringLiteral("mnuSetup")), &QMenu::aboutToShow, this, &frmProblemList::mnuSetup_Click);
}

void frmProblemList::mnuSetup_Click()
{
    ErrorLog::EndOfChain("frmProbList:mnuSetup_Click ", [&] {
        IDLE().glngIdleSeconds = 0;
        UserPrompt& prompt = UserPrompt::current();
        // True means the transport is busy and the user has been answered, so the offline message
        // is not added on top.
        if (InetComm::RefusedWhileInUse(RunState().gstrConnectionState))
            return;
        // A warning only: no item is disabled here, and the commands make their own checks.
        if (RunState().gstrConnectionState == ConnectionStates::Offline)
            prompt.msgBox(Local::ResolveLocString(9900), Vb::vbExclamation, QString());
    });
}

// Each command below holds the window's close while it waits on the server
// (CommandRun); a close asked for before its dialog shows makes it give the
// lock back unused.

void frmProblemList::mnuSetupUsers_Click()
{
    // Declared outside the chain, so it outlasts the lambda: the lock inside is gone before the
    // hold on the close ends.
    const CommandRun run(*this);
    ErrorLog::EndOfChain("frmProblemList:mnuSetupUsers_Click ", [&] {
        const QString title = Local::ResolveLocString(5328);
        // Without the privilege the user sees only that refusal; the connection is then not looked
        // at.
        if (!systemSetupOrRefuse(title) || !SharedFileEdits::WarnUnlessConnected(title))
            return;
        ServerFileLock lock = SharedFileEdits::LockAndReadSystemConfiguration();
        if (!lock.Held() || CloseAsked())
            return;
        frmManageUsers::ShowManageUsers(this);
        lock.Release();
    });
}

void frmProblemList::mnuSetupEmailNotification_Click()
{
    const CommandRun run(*this);
    // Checks, locks, refreshes and reads itself.
    ConfigurationCommands::SetupEmailNotification(this, [this] { return CloseAsked(); });
}

void frmProblemList::mnuAdministrator_Click()
{
    const CommandRun run(*this);
    ErrorLog::EndOfChain("frmProblemList:mnuAdministrator_Click ", [&] {
        const QString title = Local::ResolveLocString(5335);
        if (!systemSetupOrRefuse(title) || !SharedFileEdits::WarnUnlessConnected(title))
            return;
        ServerFileLock lock = SharedFileEdits::LockAndReadSystemConfiguration();
        if (!lock.Held() || CloseAsked())
            return;
        frmSetupAdmin::ShowSetupAdmin(this);
        lock.Release();
    });
}

void frmProblemList::mnuConfigureCurrentProject_Click()
{
    const CommandRun run(*this);
    // Checks, locks, refreshes and reads itself.
    ConfigurationCommands::ConfigureCurrentProject(*this, this, [this] { return CloseAsked(); });
}

// Unlike the system commands, this one judges a privilege of the current project, and refreshes it
// first so that the answer does not rest on what was last read. The same subdir serves the
// refresh, the question, the lock and the dialog, so all four concern one project.
void frmProblemList::mnuManageProjectUsers_Click()
{
    const CommandRun run(*this);
    ErrorLog::EndOfChain("ProbList:mnuManageProjectUsers_Click ", [&] {
        const auto project = ProjectConfiguration();
        if (!project)
            Raise(VbErr::ObjectNotSet);
        const QString subdir = project->Subdir();
        const QString title = Local::ResolveLocString(3129);
        // Kept outside the block so that the reservation is given back before a message box waits
        // for the user or the lock below needs the transport.
        bool mayManage = false;
        {
            // The refresh goes out under the transport's reservation, as the
            // lock does: taken, nothing is sent and the user is told to try again.
            InetComm::Reservation inet(InetComm::Reservation::Ask::WithTryAgainMessage, RunState().gstrConnectionState);
            if (!inet.held())
                return;
            ManageCache::UpdateUserPrivileges(subdir);
            mayManage = Privileges::ManageProjectUsersPrivilege(subdir);
        }
        if (!mayManage) {
            UserPrompt::current().msgBox(Local::ResolveLocString(3131), Vb::vbExclamation, title);
            return;
        }
        if (!SharedFileEdits::WarnUnlessConnected(title))
            return;
        ServerFileLock lock = SharedFileEdits::LockUserPrivileges(subdir);
        if (!lock.Held() || CloseAsked())
            return;
        frmManageProjectUsers::ShowProjectUsers(this, title + QStringLiteral(": ") + project->Name, project->DirPath(), subdir);
        lock.Release();
    });
}

// No server lock is taken and no CommandRun held; the dialog opens as soon as both checks pass.
void frmProblemList::mnuClientSetupOptions_Click()
{
    ErrorLog::EndOfChain("frmProblemList:mnuClientSetupOptions ", [&] {
        const QString title = QStringLiteral("Setup Options");
        if (!systemSetupOrRefuse(title) || !SharedFileEdits::WarnUnlessConnected(title))
            return;
        frmClientSetupOptions::ShowClientSetupOptions(this);
    });
}
