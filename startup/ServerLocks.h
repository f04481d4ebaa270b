#pragma once

#include "startup/clsWebInterface.h"

#include <QString>

#include <functional>
#include <memory>

// Advisory locks on the server, named like the files they guard and held for
// the current user, around the dialogs that change a shared file. The lock
// loop lets the user retry, break another holder's lock after confirmation,
// or give up.
namespace ClientSubs {

// True when the lock is now held; False when the server refused it, the user
// gave up, or did not confirm breaking another user's lock. A null server is
// made and left to the caller. The name is on the owed-work record from the
// request until UnlockDbFile gives the lock back (OwedUnlocks).
bool LockDbFile(const QString& name, std::shared_ptr<clsWebInterface>& server);
// False when the server answered that it could not give the lock back. A lock
// not given back stays owed, and goes back later (OwedUnlocks).
bool UnlockDbFile(const QString& name, std::shared_ptr<clsWebInterface>& server);

bool LockSystemConfiguration();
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

// A server lock held for a scope: taken when made (with the lock prompt), and
// given back when the scope ends, however it ends, or on Release(). An error
// after the lock was granted therefore never leaves it held for others to break.
class ServerFileLock {
public:
    // Not held.
    ServerFileLock() = default;
    static ServerFileLock SystemConfiguration();
    static ServerFileLock ProjectConfiguration(const QString& subdir);
    static ServerFileLock UserPrivileges(const QString& subdir);
    // The lock named after a file that goes up under a name others use too,
    // held from its upload to the request that reads it. Like every lock
    // taken here, one that may be left on the server (its answer lost after
    // it was granted, or its unlock refused or unanswered) is given back
    // later (OwedUnlocks).
    static ServerFileLock File(const QString& name, std::shared_ptr<clsWebInterface>& server);

    ServerFileLock(ServerFileLock&& other) noexcept;
    // Gives back a lock held before taking the other's.
    ServerFileLock& operator=(ServerFileLock&& other) noexcept;
    // An unlock that fails here is logged, not raised.
    ~ServerFileLock();

    // False when the server refused the lock or the user gave up.
    bool Held() const { return bool(m_unlock); }
    // Gives the lock back now; its errors are raised.
    void Release();

private:
    explicit ServerFileLock(std::function<void()> unlock) : m_unlock(std::move(unlock)) {}
    void releaseQuietly() noexcept;
    std::function<void()> m_unlock;
};
