/*
 * Takes and gives back named advisory locks on the server and ties such a lock to a C++ scope. The
 * helpers for the system configuration, a project configuration and user privileges only choose a
 * name; the requests pass through LockDbFile and UnlockDbFile, which keep the owed-unlock record
 * in step with what the server was asked. A ServerFileLock stores the matching unlock call as a
 * closure, so an empty closure means that no lock is held.
 */
#include "startup/ServerLocks.h"

#include "core/ClientSubs_Messages.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/system/KEY.h"
#include "startup/ClientSubs_Status.h"
#include "startup/InetComm.h"
#include "startup/InetTransfer.h"
#include "startup/Interface.h"
#include "startup/OwedUnlocks.h"

namespace {
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

QString ClientSubs::ProjectConfigurationLockName(const QString& subdir)
{
    return Paths::ProjectFileName(subdir, QStringLiteral(".cfg"));
}

// Lock and unlock both build the name here, since the server knows a lock by its exact name: a
// subdir of "Alpha" gives "Alpha\UserPrivileges.key".
QString ClientSubs::UserPrivilegesLockName(const QString& subdir)
{
    return subdir + QStringLiteral("\\UserPrivileges.key");
}

namespace {

// The lock loop: asks again, breaks another holder's lock after the
// user's confirmation, or gives up.
bool lockLoop(const QString& name, std::shared_ptr<clsWebInterface>& server)
{
    using ClientSubs::MessageBox;
    using ClientSubs::StatusBarMessage;
    // Only a "success" reply changes this, so an error reply, giving up and declining to break the
    // lock all return false.
    bool locked = false;
    for (;;) {
        if (!server)
            server = Interface::MakeVantrelObjectInterface();
        StatusBarMessage(Local::ResolveLocString(10007, {QStringLiteral("$Filename"), name}));
        const QString reply = server->LockDbFile(name, Settings().gstrUserName);
        if (reply == u"success") {
            locked = true;
            break;
        }
        // Tested before the prompt below, which would otherwise show an error text as if it named
        // a holder and offer to break the lock.
        if (ServerReplyForms::IsError(reply)) {
            MessageBox(QStringLiteral("Unable to lock database file ") + name + kCrLf + kCrLf + reply,
                       QStringLiteral("OK;Help"), Vb::vbExclamation, QStringLiteral("Can't Lock Database File"),
                       QStringLiteral("ErrorLockingDbFile.html"));
            break;
        }
        // Someone else holds it: the reply says who.
        StatusBarMessage(QString());
        const int answer = UserPrompt::current().msgBox(
            reply, Vb::vbAbortRetryIgnore + Vb::vbQuestion, Local::ResolveLocString(10006, {QStringLiteral("$Filename"), name}));
        if (answer == Vb::vbRetry)
            continue;
        if (answer == Vb::vbIgnore) {
            // Declining leaves the loop and so ends the whole attempt; it does not return to the
            // first prompt.
            if (UserPrompt::current().msgBox(Local::ResolveLocString(5536), Vb::vbYesNo + Vb::vbQuestion,
                                             Local::ResolveLocString(10003)) != Vb::vbYes)
                break;
            StatusBarMessage(Local::ResolveLocString(10003));
            // Calls the server object directly, so the owed record is not touched for a lock
            // someone else held. The answer is not needed: the next pass asks for the lock again,
            // and if it is still held or was taken by another user, the prompt returns.
            server->UnlockDbFile(name);
            continue;
        }
        break;
    }
    StatusBarMessage(QString());
    return locked;
}

} // namespace

bool ClientSubs::LockDbFile(const QString& name, std::shared_ptr<clsWebInterface>& server)
{
    return withErrorTag("ClientSubs:LockDbFile ", [&] {
        // This step's from its lock request on: a lock an earlier step left
        // under the name is not given back meanwhile, and once granted it is
        // this step's to give back. On the record till then, so a run killed
        // or ended while it is held gives it back at its next start.
        return OwedUnlocks::Request(name, [&] { return lockLoop(name, server); });
    });
}

bool ClientSubs::UnlockDbFile(const QString& name, std::shared_ptr<clsWebInterface>& server)
{
    return withErrorTag("ClientSubs:UnlockDbFile ", [&] {
        // Not given back, the lock is owed: it goes back at a later request,
        // or at the next start.
        bool unlocked = false;
        // Making the interface is inside the try as well, so a failure there also leaves the lock
        // on record as owed.
        try {
            if (!server)
                server = Interface::MakeVantrelObjectInterface();
            StatusBarMessage(Local::ResolveLocString(7714, {QStringLiteral("$FileName"), name}));
            unlocked = server->UnlockDbFile(name);
        } catch (...) {
            // Owe comes before Released, here and below, so the debt is noted before this step
            // gives up its claim to the name.
            OwedUnlocks::Owe(name);
            OwedUnlocks::Released(name);
            throw;
        }
        StatusBarMessage(QString());
        if (!unlocked)
            OwedUnlocks::Owe(name);
        OwedUnlocks::Released(name);
        return unlocked;
    });
}

bool ClientSubs::LockSystemConfiguration()
{
    return withErrorTag("ClientSubs:LockSystemConfiguration ", [&] {
        // The interface lives only for this call. The lock does not depend on it, and the unlock
        // makes another one.
        std::shared_ptr<clsWebInterface> server;
        return LockDbFile(KEY::SystemConfigurationFileName(), server);
    });
}

void ClientSubs::UnlockSystemConfiguration()
{
    withErrorTag("ClientSubs:UnlockSystemConfiguration ", [&] {
        std::shared_ptr<clsWebInterface> server;
        UnlockDbFile(KEY::SystemConfigurationFileName(), server);
    });
}

bool ClientSubs::Lock_Project_Configuration(const QString& subdir)
{
    return withErrorTag("ClientSubs:Lock_Project_Configuration ", [&] {
        std::shared_ptr<clsWebInterface> server;
        return LockDbFile(ProjectConfigurationLockName(subdir), server);
    });
}

void ClientSubs::Unlock_Project_Configuration(const QString& subdir)
{
    withErrorTag("ClientSubs:Unlock_Project_Configuration ", [&] {
        // Only the still-executing error leads to another try, with no limit on their number. An
        // unlock the server refuses is not repeated; UnlockDbFile has recorded it as owed.
        for (;;) {
            try {
                std::shared_ptr<clsWebInterface> server;
                UnlockDbFile(ProjectConfigurationLockName(subdir), server);
                return;
            } catch (const VanError& e) {
                // Another request is still under way: wait for it and send again.
                if (e.Number != InetTransfer::ErrStillExecuting)
                    throw;
                UTIL::Pause(1);
            }
        }
    });
}

bool ClientSubs::LockUserPrivileges(const QString& subdir)
{
    return withErrorTag("ClientSubs:LockUserPrivileges ", [&] {
        std::shared_ptr<clsWebInterface> server;
        return LockDbFile(UserPrivilegesLockName(subdir), server);
    });
}

void ClientSubs::UnlockUserPrivileges(const QString& subdir)
{
    withErrorTag("ClientSubs:UnlockUserPrivileges ", [&] {
        std::shared_ptr<clsWebInterface> server;
        UnlockDbFile(UserPrivilegesLockName(subdir), server);
    });
}

ServerFileLock ServerFileLock::SystemConfiguration()
{
    if (!ClientSubs::LockSystemConfiguration())
        return ServerFileLock();
    return ServerFileLock([] { ClientSubs::UnlockSystemConfiguration(); });
}

ServerFileLock ServerFileLock::ProjectConfiguration(const QString& subdir)
{
    if (!ClientSubs::Lock_Project_Configuration(subdir))
        return ServerFileLock();
    // Captures subdir by value, because the lock can outlive the caller's string.
    return ServerFileLock([subdir] { ClientSubs::Unlock_Project_Configuration(subdir); });
}

ServerFileLock ServerFileLock::UserPrivileges(const QString& subdir)
{
    if (!ClientSubs::LockUserPrivileges(subdir))
        return ServerFileLock();
    return ServerFileLock([subdir] { ClientSubs::UnlockUserPrivileges(subdir); });
}

ServerFileLock ServerFileLock::File(const QString& name, std::shared_ptr<clsWebInterface>& server)
{
    if (!ClientSubs::LockDbFile(name, server))
        return ServerFileLock();
    // Copied after locking, so the closure keeps alive the interface that LockDbFile made for a
    // null server. It is mutable because UnlockDbFile takes the pointer by non-const reference.
    return ServerFileLock([name, server]() mutable { ClientSubs::UnlockDbFile(name, server); });
}

ServerFileLock::ServerFileLock(ServerFileLock&& other) noexcept : m_unlock(std::move(other.m_unlock))
{
    // A moved-from std::function has an unspecified value; clearing it makes the source read as
    // not held and keeps the unlock from running twice.
    other.m_unlock = nullptr;
}

ServerFileLock& ServerFileLock::operator=(ServerFileLock&& other) noexcept
{
    // Without this test, self-assignment would give back the lock and leave the object empty.
    if (this != &other) {
        releaseQuietly();
        m_unlock = std::move(other.m_unlock);
        other.m_unlock = nullptr;
    }
    return *this;
}

ServerFileLock::~ServerFileLock()
{
    releaseQuietly();
}

void ServerFileLock::releaseQuietly() noexcept
{
    if (!m_unlock)
        return;
    // Runs from the destructor and from move assignment, both noexcept, where an escaping
    // exception would end the program.
    try {
        Release();
    } catch (const VanError& e) {
        // The lock stays on the server; the lock prompt lets a user break it.
        ErrorLog::LogError(e.Number, e.Source, e.Description);
    } catch (...) {
    }
}

void ServerFileLock::Release()
{
    // The closure is taken out before it runs, so if the unlock throws, the object is already not
    // held and the destructor does not send it again. A second Release does nothing.
    const auto unlock = std::move(m_unlock);
    m_unlock = nullptr;
    if (unlock)
        unlock();
}
