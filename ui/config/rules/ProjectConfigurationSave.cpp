#include "ui/config/rules/ProjectConfigurationSave.h"

#include "cache/clsProjectDB.h"
#include "core/ConnectionStates.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/Mutex.h"
#include "core/ProgramState.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/ProgramErrorNumbers.h"
#include "model/config/CONFIG.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/ProblemListWindow.h"
#include "startup/ClientSubs_Status.h"
#include "startup/INIT.h"
#include "startup/Interface.h"
#include "startup/SharedFileEdits.h"

#include <exception>

namespace ProjectConfigurationSave {

namespace {

constexpr qint32 TitleDatabaseInUse = 5416;
constexpr qint32 DialogTitle = 3500;
constexpr qint32 DesignAnswerLostText = 9993;

// Brings the cached database to the configuration's design when its lock is
// free, and records the version then. A held lock has been reported; the next
// synchronisation sees the old recorded version and does it.
void updateCachedDatabase(const clsProjectConfiguration& configuration)
{
    const QString path = configuration.MdbPathname();
    if (!Mutex::MutexLockOrWarn(path, Local::ResolveLocString(TitleDatabaseInUse)))
        return;
    {
        Mutex::MutexGuard lock(path);
        clsProjectDB().UpdateDatabaseDesign(configuration);
    }
    INIT::SetCustomFieldsVersion(configuration.DbFilenameCfg().toLower(), configuration.CustomFieldsVersion);
    INIT::WriteSettings();
}

} // namespace

DesignUpdateWait& Wait()
{
    static DesignUpdateWait wait;
    return wait;
}

bool SaveAndUpdateDesign(const clsProjectConfiguration& configuration, bool customFieldsChanged)
{
    // Errors go to OK's handler with the sources of the steps, as when OK ran them itself.
    {
        if (!SharedFileEdits::WriteAndReplace(configuration.DbFilenameCfg(), [&] {
                CONFIG::SaveProjectConfigurationToCache(configuration.Subdir(), configuration);
            }))
            return false;
        if (!customFieldsChanged)
            return true;
        WebInterfacePtr server = Interface::MakeVantrelObjectInterface();

        // Offline nothing goes to the server; the cached database still follows.
        const bool toServer = RunState().gstrConnectionState != ConnectionStates::Offline;
        try {
            ClientSubs::StatusBarMessage(UpdatingDesignText);
            if (toServer)
                server->UpdateDatabaseDesign(configuration.Subdir());
            // The server's update runs meanwhile; a local failure is reported
            // only after it has ended, so the transport is free for a new try.
            std::exception_ptr localFailure;
            try {
                updateCachedDatabase(configuration);
            } catch (...) {
                localFailure = std::current_exception();
            }
            bool answerLost = false;
            if (toServer) {
                ClientSubs::StatusBarMessage(WaitingText);
                try {
                    Interface::WaitForDatabaseDesignUpdateToComplete(Wait().LimitSeconds, Wait().PollSeconds);
                } catch (const VanError& e) {
                    // An error reply says the server did not update its
                    // design; without a reply that says so it may have all
                    // the same.
                    if (!localFailure && e.Number == ProgramErrorNumbers::ServerError)
                        throw;
                    answerLost = true;
                } catch (...) {
                    if (!localFailure)
                        throw;
                }
            }
            if (localFailure)
                std::rethrow_exception(localFailure);
            // The configuration is saved and the cached database follows it:
            // keeping the dialog open would leave the windows on the old
            // fields for a change that is made.
            if (answerLost) {
                ClientSubs::StatusBarMessage(QString());
                UserPrompt::current().msgBox(
                    Local::ResolveLocString(DesignAnswerLostText, {QStringLiteral("$ProjectName"), configuration.Name}),
                    Vb::vbExclamation, Local::ResolveLocString(DialogTitle));
            }
        } catch (...) {
            ClientSubs::StatusBarMessage(QString());
            throw;
        }
        ClientSubs::StatusBarMessage(QString());
        return true;
    }
}

void HandToActiveList(const std::shared_ptr<clsProjectConfiguration>& configuration)
{
    IProblemListWindow* list = FORMS().gfrmProblemList;
    if (!list || !list->ProjectConfiguration())
        return;
    if (list->ProjectConfiguration()->Subdir().compare(configuration->Subdir(), Qt::CaseInsensitive) != 0)
        return;
    // As a read of the file just written gives it: the report windows place
    // and collect each check box by its index, and look active fields up by
    // name. A field added or reactivated in the dialog has neither yet.
    configuration->RebuildActiveCustomFields();
    configuration->NumberCheckboxes();
    list->SetProjectConfiguration(configuration);
}

} // namespace ProjectConfigurationSave

namespace {
const bool registered = ProgramState::AddReset([] { ProjectConfigurationSave::Wait() = {}; });
} // namespace
