#pragma once

#include "startup/clsWebInterface.h"

#include <QString>

#include <memory>

// Advisory locks on the server, named like the files they guard and held for
// the current user, around the dialogs that change a shared file. The lock
// loop lets the user retry, break another holder's lock after confirmation,
// or give up.
namespace ClientSubs {

// True when the lock is now held; False when the server refused it, the user
// gave up, or did not confirm breaking another user's lock. A null server is
// made and left to the caller.
bool LockDbFile(const QString& name, std::shared_ptr<clsWebInterface>& server);
void UnlockDbFile(const QString& name, std::shared_ptr<clsWebInterface>& server);

bool LockSystemConfiguration();
// Gives the transport reservation back first.
void UnlockSystemConfiguration();
bool Lock_Project_Configuration(const QString& subdir);
// Waits a second and sends the unlock again while the transport is busy.
void Unlock_Project_Configuration(const QString& subdir);
bool LockUserPrivileges(const QString& subdir);
void UnlockUserPrivileges(const QString& subdir);

// The lock names.
QString ProjectConfigurationLockName(const QString& subdir);
QString UserPrivilegesLockName(const QString& subdir);

} // namespace ClientSubs
