#pragma once

#include "model/system/clsUserPrivileges.h"

#include <QString>

// Who may do what. A project whose privilege list is not empty is open only to
// the users in it, with the privileges of their entries; a project with an
// empty list is open to every system user with the system privileges. A user
// with system Setup gets into a restricted project only when nobody in its
// list holds Setup. These rules show no messages; the commands that ask do.
namespace Privileges {

// The project's list, refreshed from the server, without names that are not
// system users (a name the loaded user list lacks is looked for in the
// server's user list first); a list left empty removes the cached file.
UserPrivilegesList GetProjectUserPrivileges(const QString& subdir);
// The same from the cached file as it is, without asking the server.
UserPrivilegesList CachedProjectUserPrivileges(const QString& subdir);

bool UserHasProjectAccess(const QString& userName, const QString& subdir);
// True when the list is empty or names the user.
bool UserInProjectList(const QString& userName, const UserPrivilegesList& list);

// The current user's privileges in a project, given the list of the window
// that asks; false when the user has no entry (or, with an empty list, is no
// system user) and on any failure. OriginatePrivilege alone raises when no
// list is given.
bool OriginatePrivilege(const UserPrivilegesList* list);
bool AssignPrivilege(const UserPrivilegesList* list);
bool PostponePrivilege(const UserPrivilegesList* list);
bool InvestigatePrivilege(const UserPrivilegesList* list);
bool ResolvePrivilege(const UserPrivilegesList* list);
bool VerifyPrivilege(const UserPrivilegesList* list);
bool FailPrivilege(const UserPrivilegesList* list);
bool ClosePrivilege(const UserPrivilegesList* list);
bool ModifyPrivilege(const UserPrivilegesList* list);
bool AppendPrivilege(const UserPrivilegesList* list);
bool DeletePrivilege(const UserPrivilegesList* list);
bool SetupPrivilege(const UserPrivilegesList* list);

// Project-level checks; each fetches a fresh list.
bool ProjectConfigurationPrivilegeEx(const QString& subdir);
bool RenameProjectPrivilege(const QString& subdir);
bool DeleteProjectPrivilege(const QString& subdir);
bool ManageProjectUsersPrivilege(const QString& subdir);
bool CopyListPrivilege(const QString& subdir);
bool CopyPrivilege(const QString& subdir);

// The current user's system Setup; false when the user is no system user.
bool RestoreProjectPrivilege();
bool SystemSetupPrivilege();

} // namespace Privileges
