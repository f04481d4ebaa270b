#include "ui/list/frmProblemList.h"

#include "cache/HeldDatabase.h"
#include "core/ConnectionStates.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/ClientSubs_Forms.h"
#include "model/ProgramErrorNumbers.h"
#include "model/system/Privileges.h"
#include "startup/KELD.h"
#include "startup/ProgramEnd.h"
#include "startup/SharedFileEdits.h"
#include "ui/admin/rules/ProjectLists.h"
#include "ui/admin/frmManageProjects.h"
#include "ui/admin/frmSelProj.h"

#include <QAction>

namespace {

// The menus of every list window on again, however the command ends.
class MenusBackOn {
public:
    ~MenusBackOn()
    {
        try {
            ClientSubs::EnableProblemListMenus();
        } catch (const VanError&) {
        }
    }
};

} // namespace

void frmProblemList::connectProjectCommands()
{
    const std::pair<const char*, void (frmProblemList::*)()> commands[] = {
        {"mnuNewProject", &frmProblemList::mnuNewProject_Click},
        {"mnuOpenProject", &frmProblemList::mnuOpenProject_Click},
        {"mnuSetupProjects", &frmProblemList::mnuSetupProjects_Click},
    };
    for (const auto& [name, handler] : commands) {
        QAction* item = itemNamed(QString::fromLatin1(name));
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, [this, handler = handler] { (this->*handler)(); });
    }
}

void frmProblemList::mnuNewProject_Click()
{
    // An end asked for meanwhile (a server that has moved) waits until the
    // menus are on again, or this window would refuse to close.
    const ProgramEnd::DeferEnd deferred;
    ErrorLog::EndOfChain("frmProblemList:mnuNewProject_Click ", [&] {
        UserPrompt& prompt = UserPrompt::current();
        if (!Privileges::SystemSetupPrivilege()) {
            prompt.msgBox(Local::ResolveLocString(5374), Vb::vbCritical, Local::ResolveLocString(5361));
            return;
        }
        if (InetComm::RefusedWhileInUse(RunState().gstrConnectionState))
            return;
        if (RunState().gstrConnectionState == ConnectionStates::Offline) {
            prompt.msgBox(Local::ResolveLocString(9901), Vb::vbExclamation, Local::ResolveLocString(3100));
            return;
        }
        ManageProjects();
    });
}

void frmProblemList::mnuOpenProject_Click()
{
    // As for New Project: the opening turns the menus off while it loads.
    const ProgramEnd::DeferEnd deferred;
    ErrorLog::EndOfChain("frmProblemList:mnuOpenProject_Click ", [&] { OpenProjectCommand(); });
}

void frmProblemList::mnuSetupProjects_Click()
{
    // As for New Project.
    const ProgramEnd::DeferEnd deferred;
    ErrorLog::EndOfChain("frmProblemList:mnuSetupProjects_Click ", [&] {
        if (!Privileges::SystemSetupPrivilege()) {
            UserPrompt::current().msgBox(Local::ResolveLocString(5334), Vb::vbExclamation, Local::ResolveLocString(3100));
            return;
        }
        ManageProjects();
    });
}

void frmProblemList::OpenProjectCommand()
{
    withErrorTag("frmProblemList:OpenProject ", [&] {
        const auto choice = frmSelProj::PickProject(this);
        if (!choice)
            return;
        try {
            KELD::OpenProject(choice->ProjectName, choice->ProjectSubdir);
        } catch (const VanError& e) {
            // Its cache database held by another process: the project is
            // not opened, and the user is told why.
            if (HeldDatabase::IsHeldError(e)) {
                UserPrompt::current().waitPointer(false);
                UserPrompt::current().msgBox(e.Description, Vb::vbExclamation, Local::ResolveLocString(10795));
                return;
            }
            if (e.Number != ProgramErrorNumbers::NoProjectConfiguration)
                throw;
            const bool offline = RunState().gstrConnectionState == ConnectionStates::Offline;
            UserPrompt::current().msgBox(
                Local::ResolveLocString(offline ? 9906 : 9907, {QStringLiteral("$ProjectName"), choice->ProjectName}),
                Vb::vbExclamation, offline ? QStringLiteral("Can't Open Project") : QStringLiteral("Can't open project"));
        }
    });
}

void frmProblemList::ManageProjects()
{
    withErrorTag("frmProblemList:ManageProjects ", [&] {
        MenusBackOn menusOn;
        ClientSubs::disableProblemListMenus();
        // The project list changes only on the server's latest copy, under
        // its lock: locked first, then refreshed and read.
        if (!SharedFileEdits::WarnUnlessConnected(Local::ResolveLocString(3100)))
            return;
        ServerFileLock lock = SharedFileEdits::LockAndReadSystemConfiguration();
        if (!lock.Held())
            return;
        CleanupDeletedProjectsList();
        ClientSubs::EnableProblemListMenus();
        frmManageProjects::ShowManageProjects(this, this);
        ClientSubs::disableProblemListMenus();
        lock.Release();
    });
}

void frmProblemList::CleanupDeletedProjectsList()
{
    ProjectLists::CleanupDeletedProjectsList();
}
