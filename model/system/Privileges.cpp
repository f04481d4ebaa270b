/*
 * Decides what a user may do from two sources: the project's privilege list and the system users
 * in KEY's global state. A list with entries overrides the system record, except that system Setup
 * still counts for access and user management when nobody in the list holds Setup. Project-level
 * checks fetch the list through GetProjectUserPrivileges, while per-action checks judge the list
 * their caller passes. The per-action checks also turn lookup failures into a refusal, which the
 * project-level fetch does not.
 */
#include "model/system/Privileges.h"

#include "core/Globals.h"
#include "core/Paths.h"
#include "core/VanError.h"
#include "model/LinkServices.h"
#include "model/system/KEY.h"

#include <QFile>
#include <QFileInfo>

namespace {

using Field = bool PrivilegeFields::*;

// The current user's field: from the list entry when the list is not empty,
// else from the system user; false when that record is missing.
bool currentUserHolds(const UserPrivilegesList& list, Field field)
{
    const QString& user = Settings().gstrUserName;
    if (!list.isEmpty()) {
        // A user absent from a list with entries is refused here, whatever the system record
        // grants; there is no fallback to it.
        const auto* entry = list.find(user);
        return entry && (**entry).*field;
    }
    const auto& users = KEY::State().gcolUsers;
    const auto* sys = users ? users->find(user) : nullptr;
    return sys && (**sys).*field;
}

// The catch-all makes a failed lookup look the same as a privilege not held, so callers cannot
// tell the two apart.
bool perActionCheck(const UserPrivilegesList* list, Field field)
{
    try {
        return list && currentUserHolds(*list, field);
    } catch (...) {
        return false;
    }
}

// Tells whether the project has a Setup holder of its own; both callers let system Setup step in
// when it has none.
bool anyHoldsSetup(const UserPrivilegesList& list)
{
    for (const auto& entry : list)
        if (entry->SetupPrivilege)
            return true;
    return false;
}

// The system user's record; an absent name is the collection's error.
const clsUser& systemUser(const QString& name)
{
    const auto& users = KEY::State().gcolUsers;
    if (!users)
        Raise(VbErr::ObjectNotSet);
    return *users->Item(name);
}

// Unlike systemUser, a missing user list or name is no error here but reads as false.
bool currentSystemSetup()
{
    const auto& users = KEY::State().gcolUsers;
    const auto* sys = users ? users->find(Settings().gstrUserName) : nullptr;
    return sys && (*sys)->SetupPrivilege;
}

// The cached privilege list without entries of users who are no system
// users; a list left empty removes the cached file (the project is open to
// all). With askServer a name the loaded user list lacks is looked for in
// the server's user list first: another administrator may have added the
// user since it was read.
UserPrivilegesList readPrivilegeList(const QString& subdir, bool askServer)
{
    const QString path = Paths::Resolve(Settings().gstrDatabaseHome, subdir + QStringLiteral("\\UserPrivileges.key"));
    UserPrivilegesList list = KEY::ReadPrivilegeFile(path);
    // Looks up the global user list afresh on every pass, because a refresh may replace the
    // collection; a pointer kept from the first call could still show the old users.
    const auto strangers = [&] {
        QStringList names;
        for (const auto& entry : list) {
            const auto& users = KEY::State().gcolUsers;
            if (!users)
                Raise(VbErr::ObjectNotSet);
            if (!users->Exists(entry->Name))
                names.append(entry->Name);
        }
        return names;
    };
    QStringList names = strangers();
    if (!names.isEmpty() && askServer) {
        Link().RefreshSystemUsers();
        names = strangers();
    }
    // Removal waits until the scan is over, so the list is not changed while it is iterated.
    for (const QString& name : names)
        list.Remove(name);
    // The file is touched only when no entry is left. With entries X and Y and only Y a system
    // user, the caller gets Y alone while the file keeps both.
    if (list.isEmpty())
        QFile::remove(path); // nobody left: the project is open to all
    return list;
}

} // namespace

UserPrivilegesList Privileges::GetProjectUserPrivileges(const QString& subdir)
{
    return withErrorTag("Privileges:GetProjectUserPrivileges ", [&] {
        // The update must come first, since readPrivilegeList looks only at the cached file.
        Link().UpdateUserPrivileges(subdir);
        return readPrivilegeList(subdir, true);
    });
}

UserPrivilegesList Privileges::CachedProjectUserPrivileges(const QString& subdir)
{
    return withErrorTag("Privileges:CachedProjectUserPrivileges ", [&] {
        return readPrivilegeList(subdir, false);
    });
}

bool Privileges::UserHasProjectAccess(const QString& userName, const QString& subdir)
{
    // Carries a refusal out of the lambda. The empty list returned with it would otherwise pass
    // the test below as a project open to all.
    bool decided = false;
    const UserPrivilegesList list = withErrorTag("Privileges:UserHasProjectAccess ", [&] {
        if (RunState().gstrConnectionState != u"Connected") {
            // Without the server only a project with a cache folder can be opened.
            bool exists = false;
            // A path that cannot be resolved is a plain refusal, whereas a resolved path without a
            // folder raises PathNotFound.
            try {
                exists = QFileInfo(Paths::Resolve(Settings().gstrDatabaseHome, subdir)).isDir();
            } catch (const VanError&) {
                decided = true;
                return UserPrivilegesList{};
            }
            if (!exists)
                Raise(VbErr::PathNotFound);
        }
        return GetProjectUserPrivileges(subdir);
    });
    if (decided)
        return false;
    if (list.isEmpty() || list.Exists(userName))
        return true;
    // Reached only by a user who is not in a restricted list. If the list holds X with Originate
    // alone, a system Setup holder gets in; once X also has Setup, the same user is refused. A
    // name that is no system user raises the collection's error instead of returning false.
    return systemUser(userName).SetupPrivilege && !anyHoldsSetup(list);
}

bool Privileges::UserInProjectList(const QString& userName, const UserPrivilegesList& list)
{
    return list.isEmpty() || list.Exists(userName);
}

bool Privileges::OriginatePrivilege(const UserPrivilegesList* list)
{
    // Has to stand before perActionCheck, which would turn the missing list into false.
    if (!list)
        Raise(VbErr::ObjectNotSet, {}, QStringLiteral("Privileges:OriginatePrivilege "));
    return perActionCheck(list, &PrivilegeFields::OriginatePrivilege);
}

bool Privileges::AssignPrivilege(const UserPrivilegesList* list)
{
    return perActionCheck(list, &PrivilegeFields::AssignPrivilege);
}

bool Privileges::PostponePrivilege(const UserPrivilegesList* list)
{
    return perActionCheck(list, &PrivilegeFields::PostponePrivilege);
}

bool Privileges::InvestigatePrivilege(const UserPrivilegesList* list)
{
    return perActionCheck(list, &PrivilegeFields::InvestigatePrivilege);
}

bool Privileges::ResolvePrivilege(const UserPrivilegesList* list)
{
    return perActionCheck(list, &PrivilegeFields::ResolvePrivilege);
}

bool Privileges::VerifyPrivilege(const UserPrivilegesList* list)
{
    return perActionCheck(list, &PrivilegeFields::VerifyPrivilege);
}

bool Privileges::FailPrivilege(const UserPrivilegesList* list)
{
    return perActionCheck(list, &PrivilegeFields::FailPrivilege);
}

bool Privileges::ClosePrivilege(const UserPrivilegesList* list)
{
    return perActionCheck(list, &PrivilegeFields::ClosePrivilege);
}

bool Privileges::ModifyPrivilege(const UserPrivilegesList* list)
{
    return perActionCheck(list, &PrivilegeFields::ModifyPrivilege);
}

bool Privileges::AppendPrivilege(const UserPrivilegesList* list)
{
    return perActionCheck(list, &PrivilegeFields::AppendPrivilege);
}

bool Privileges::DeletePrivilege(const UserPrivilegesList* list)
{
    return perActionCheck(list, &PrivilegeFields::DeletePrivilege);
}

bool Privileges::SetupPrivilege(const UserPrivilegesList* list)
{
    return perActionCheck(list, &PrivilegeFields::SetupPrivilege);
}

// An error while fetching is not turned into false, but one in the check after it is, because
// SetupPrivilege swallows it. Renaming and deleting a project follow this same rule.
bool Privileges::ProjectConfigurationPrivilegeEx(const QString& subdir)
{
    return withErrorTag("Privileges:ProjectConfigurationPrivilegeEx ", [&] {
        const UserPrivilegesList list = GetProjectUserPrivileges(subdir);
        return SetupPrivilege(&list);
    });
}

bool Privileges::RenameProjectPrivilege(const QString& subdir)
{
    return ProjectConfigurationPrivilegeEx(subdir);
}

bool Privileges::DeleteProjectPrivilege(const QString& subdir)
{
    return ProjectConfigurationPrivilegeEx(subdir);
}

bool Privileges::ManageProjectUsersPrivilege(const QString& subdir)
{
    return withErrorTag("Privileges:ManageProjectUsersPrivilege ", [&] {
        const UserPrivilegesList list = GetProjectUserPrivileges(subdir);
        const QString& user = Settings().gstrUserName;
        // With no list the system record decides, and a current user without one raises an error
        // rather than being refused.
        if (list.isEmpty())
            return systemUser(user).SetupPrivilege;
        // Once an entry holds Setup, only entries with Setup may manage users; system Setup no
        // longer helps.
        if (anyHoldsSetup(list)) {
            const auto* entry = list.find(user);
            return entry && (*entry)->SetupPrivilege;
        }
        // Nobody in the list holds Setup, so everyone named in it may manage users, as may a
        // system Setup holder. With X and Y listed, both may; after X is given Setup, only X may.
        return UserInProjectList(user, list) || currentSystemSetup();
    });
}

// Calls currentUserHolds directly, not SetupPrivilege, so a failing lookup is not turned into
// false as it is in ProjectConfigurationPrivilegeEx.
bool Privileges::CopyListPrivilege(const QString& subdir)
{
    return withErrorTag("Privileges:CopyListPrivilege ", [&] {
        return currentUserHolds(GetProjectUserPrivileges(subdir), &PrivilegeFields::SetupPrivilege);
    });
}

// Same path as CopyListPrivilege, but Originate is enough.
bool Privileges::CopyPrivilege(const QString& subdir)
{
    return withErrorTag("Privileges:CopyPrivilege ", [&] {
        return currentUserHolds(GetProjectUserPrivileges(subdir), &PrivilegeFields::OriginatePrivilege);
    });
}

bool Privileges::RestoreProjectPrivilege()
{
    return currentSystemSetup();
}

// Judges the user list already loaded and asks for no refresh, so a change on the server shows
// only after the next read.
bool Privileges::SystemSetupPrivilege()
{
    return currentSystemSetup();
}
