#include "ui/config/ConfigurationCommands.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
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
#include "ui/config/frmConfigureProject.h"
#include "ui/config/frmEmailNotificationSetup.h"

#include <functional>
#include <optional>

namespace {

// Releases a server lock that the command holds when an error ends it before
// its own release step, so the file is not left locked for everybody. The
// error that ended the command is the one reported.
class HeldServerLock {
public:
    explicit HeldServerLock(std::function<void()> unlock) : m_unlock(std::move(unlock)) {}
    HeldServerLock(const HeldServerLock&) = delete;
    HeldServerLock& operator=(const HeldServerLock&) = delete;
    ~HeldServerLock()
    {
        if (!m_unlock)
            return;
        try {
            m_unlock();
        } catch (...) {
        }
    }
    // The release step of the command; its errors are the command's.
    void release()
    {
        auto unlock = std::move(m_unlock);
        m_unlock = nullptr;
        unlock();
    }

private:
    std::function<void()> m_unlock;
};


} // namespace

void ConfigurationCommands::ConfigureCurrentProject(IProblemListWindow& window, QWidget* over)
{
    ErrorLog::EndOfChain("frmProblemList:mnuConfigureCurrentProject_Click ", [&] {
        if (!window.ProjectConfiguration())
            Raise(VbErr::ObjectNotSet);
        const QString subdir = window.ProjectConfiguration()->Subdir();
        ManageCache::UpdateUserPrivileges(subdir);
        if (!Privileges::ProjectConfigurationPrivilegeEx(subdir)) {
            UserPrompt::current().msgBox(Local::ResolveLocString(5382), Vb::vbCritical, Local::ResolveLocString(3142));
            return;
        }
        // Locked before it is refreshed and read, so no other change slips in
        // between the copy the dialog shows and the one it saves over.
        if (!ClientSubs::Lock_Project_Configuration(subdir))
            return;
        HeldServerLock lock([subdir] { ClientSubs::Unlock_Project_Configuration(subdir); });
        window.SetProjectConfiguration(CONFIG::GetProjectConfiguration(subdir));
        frmConfigureProject::ShowFor(window.ProjectConfiguration()->Copy(), over);
        lock.release();
    });
}

bool ConfigurationCommands::ConfigureProject(const QString& subdir, const QString& displayName, QWidget* over)
{
    if (!ClientSubs::Lock_Project_Configuration(subdir))
        return false;
    HeldServerLock lock([subdir] { ClientSubs::Unlock_Project_Configuration(subdir); });
    const QString cacheName = Paths::ProjectFileName(subdir, QStringLiteral(".cfg")).toLower();
    ManageCache::UpdateDbFile(cacheName);
    auto configuration = std::make_shared<clsProjectConfiguration>();
    configuration->GetProjectConfiguration(Paths::Resolve(G().gstrDatabaseHome, cacheName));
    configuration->Name = displayName;
    frmConfigureProject::ShowFor(configuration, over);
    lock.release();
    return true;
}

void ConfigurationCommands::SetupEmailNotification(QWidget* over)
{
    ErrorLog::EndOfChain("frmProblemList:mnuSetupEmailNotification_Click ", [&] {
        if (!Privileges::SystemSetupPrivilege()) {
            UserPrompt::current().msgBox(Local::ResolveLocString(5334), Vb::vbExclamation, Local::ResolveLocString(4108));
            return;
        }
        std::optional<WaitPointer> pointer(std::in_place);
        if (!ClientSubs::LockSystemConfiguration())
            return;
        // The dialog itself never releases the lock: only this command does, once.
        HeldServerLock lock([] { ClientSubs::UnlockSystemConfiguration(); });
        ManageCache::UpdateDbFile(KEY::SystemConfigurationFileName());
        KEY::Get_System_Configuration_32(G().gstrKeyFilePath);
        pointer.reset();
        frmEmailNotificationSetup dialog(over);
        dialog.exec();
        lock.release();
    });
}
