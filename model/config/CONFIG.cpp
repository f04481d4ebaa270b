#include "model/config/CONFIG.h"

#include "core/ConnectionStates.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/LinkServices.h"
#include "model/ProgramErrorNumbers.h"
#include "model/system/KEY.h"

namespace {

// The configuration file's name below the cache folder, also the server's name for it.
QString cfgName(const QString& subdir)
{
    return Paths::ProjectFileName(subdir, QStringLiteral(".cfg"));
}

void refresh(const QString& name)
{
    const InetComm::Reservation inet;
    if (!inet.held())
        return; // the transport is busy: the cached copy serves
    Link().UpdateDbFile(name);
}

void checkDatabaseVersion(const QString& version)
{
    using namespace DatabaseVersions;
    if (version == Access2000Vantrel50 || version == V510 || version == V520)
        return;
    if (version == Access10 || version == Access20 || version == Access97 || version == Access97Vantrel42 ||
        version == Access97Vantrel43)
        Raise(ProgramErrorNumbers::DatabaseTooOld, Local::ResolveLocString(7105));
    Raise(ProgramErrorNumbers::UnknownDatabaseVersion,
          Local::ResolveLocString(7101, {QStringLiteral("$ProjectDatabaseVersion"), version}));
}

// One load; `told` is set when the user has been told the server is silent,
// and the error then goes out as it is.
std::shared_ptr<clsProjectConfiguration> load(const QString& subdir, bool& told, clsProjectConfiguration::CutLastLine cut)
{
    const QString name = cfgName(subdir);
    // Resolved after the refresh, which may have made the project's folder.
    auto local = [&] { return Paths::Resolve(Settings().gstrDatabaseHome, name); };
    // A name that would leave the cache folder goes no further, nor does a
    // project folder another user owns, whatever the state of the connection.
    Paths::KeepOwnFolder(Settings().gstrDatabaseHome, UTIL::DirectoryFromPath(local()));
    try {
        refresh(name);
    } catch (const VanError& e) {
        if (e.Number != ProgramErrorNumbers::NoReply)
            throw;
        if (!UTIL::FileExistsSimple(local())) {
            Link().NotifyServerNotResponding();
            told = true;
            Raise(ProgramErrorNumbers::NoProjectConfiguration,
                  Local::ResolveLocString(7106), QStringLiteral("Config:GetProjectConfiguration"));
        }
        // The server is silent but the cached copy serves.
    }
    const QString path = local();
    if (!UTIL::FileExistsSimple(path))
        Raise(ProgramErrorNumbers::NoProjectConfiguration,
              Local::ResolveLocString(RunState().gstrConnectionState == ConnectionStates::Offline ? 10032 : 10033));
    auto configuration = std::make_shared<clsProjectConfiguration>();
    configuration->GetProjectConfiguration(path, cut);
    configuration->Name = KEY::GetProjectName(subdir);
    checkDatabaseVersion(configuration->DatabaseVersion);
    return configuration;
}

} // namespace

std::shared_ptr<clsProjectConfiguration> CONFIG::GetProjectConfiguration(const QString& subdir)
{
    bool retried = false;
    for (;;) {
        bool told = false;
        try {
            // A copy cut inside its last line is fetched again once; the
            // server's own file may end so when edited by hand, and is then
            // read as it stands.
            using Cut = clsProjectConfiguration::CutLastLine;
            return load(subdir, told, retried ? Cut::ReadAsItStands : Cut::Refuse);
        } catch (VanError& e) {
            if (told)
                throw;
            // The reader has deleted an incomplete copy: fetch it once more.
            if (e.Number == VbErr::InputPastEndOfFile && !retried) {
                retried = true;
                continue;
            }
            e.prependSource(QStringLiteral("Config:GetProjectConfiguration "));
            throw;
        }
    }
}

void CONFIG::SaveProjectConfigurationToCache(const QString& subdir, const clsProjectConfiguration& configuration)
{
    configuration.SaveProjectConfiguration(Paths::Resolve(Settings().gstrDatabaseHome, cfgName(subdir)));
}
