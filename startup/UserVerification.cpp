#include "startup/UserVerification.h"

#include "core/Codec.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/LinkServices.h"
#include "model/system/KEY.h"
#include "model/system/clsUser.h"
#include "startup/ManageCache.h"
#include "startup/ProgramEnd.h"
#include "startup/ServerLocks.h"
#include "startup/SharedFileEdits.h"

namespace {

UserPtr findUser(const QString& name)
{
    const auto users = KEY::State().gcolUsers;
    if (!users)
        return nullptr;
    const UserPtr* user = users->find(name);
    return user ? *user : nullptr;
}

// Binds the user's entry to the login: the server's copy of the system
// configuration is changed under its lock, from a fresh copy, so a change
// another client made meanwhile is kept.
void bindLogin(const QString& login)
{
    // Stored, such a login would read back as another ("?" for a letter the
    // code page lacks, two fields for one with ";"), and the user would be
    // refused from the login bound, or let in from another.
    if (clsUser::BreaksTheUserLine(login) || !Codec::Holds(login)) {
        UserPrompt::current().msgBox(Local::ResolveLocString(10055, {QStringLiteral("$LoginName"), login,
                                                                     QStringLiteral("$UserName"), Settings().gstrUserName}),
                                     Vb::vbExclamation, Local::ResolveLocString(8004));
        return;
    }
    if (!ClientSubs::LockSystemConfiguration())
        return; // not bound this time; the check below decides
    try {
        {
            // Without a fresh copy the binding waits for another time: a
            // stale one would be refused as changed meanwhile.
            const InetComm::Reservation inet;
            if (!inet.held()) {
                ClientSubs::UnlockSystemConfiguration();
                return;
            }
            ManageCache::ConfirmDbFile(KEY::SystemConfigurationFileName());
        }
        KEY::Get_System_Configuration_32(Settings().gstrKeyFilePath);
        const UserPtr user = KEY::State().gcolUsers->Item(Settings().gstrUserName);
        if (user->LoginName.isEmpty()) {
            user->LoginName = login;
            // A refusal has been shown and start-up goes on; the cached copy
            // stays the server's, so the binding is tried again next time.
            SharedFileEdits::WriteAndReplace(KEY::SystemConfigurationFileName(), [] {
                KEY::Save_System_Configuration32(KEY::State().gstrSystemConfigurationPath);
            });
        }
    } catch (...) {
        ClientSubs::UnlockSystemConfiguration();
        throw;
    }
    ClientSubs::UnlockSystemConfiguration();
}

} // namespace

QString ClientSubs::CurrentLoginName()
{
    return Settings().gstrLoginName.isEmpty() ? UTIL::GetLoginName() : Settings().gstrLoginName;
}

void ClientSubs::VerifyUserName()
{
    UserPrompt& prompt = UserPrompt::current();
    if (Settings().gstrUserName.isEmpty()) {
        prompt.msgBox(Local::ResolveLocString(6910), Vb::vbOKOnly, QString());
        ProgramEnd::QuitAtOnce();
    }
    if (findUser(Settings().gstrUserName))
        return;
    prompt.waitPointer(false);
    prompt.msgBox(Local::ResolveLocString(6911, {QStringLiteral("$Username"), Settings().gstrUserName}), Vb::vbExclamation,
                  Local::ResolveLocString(6912));
    Link().ShowSupportWindow();
    ProgramEnd::QuitAtOnce();
}

void ClientSubs::VerifyLoginName()
{
    withErrorTag("ClientSubs:VerifyLoginName ", [] {
        const QString login = CurrentLoginName();
        UserPtr user = KEY::State().gcolUsers->Item(Settings().gstrUserName);
        if (RunState().gstrConnectionState == u"Connected" && user->LoginName.isEmpty()) {
            bindLogin(login);
            user = KEY::State().gcolUsers->Item(Settings().gstrUserName);
        }
        if (!KEY::State().gblnCheckLoginName)
            return;
        if (user->LoginName.toUpper() == login.toUpper())
            return;
        UserPrompt::current().msgBox(Local::ResolveLocString(8003, {QStringLiteral("$UserName"), user->Name,
                                                                    QStringLiteral("$UserLoginName"), user->LoginName,
                                                                    QStringLiteral("$LoginName"), login}),
                                     Vb::vbCritical, Local::ResolveLocString(8004));
        Link().ShowSupportWindow();
        ProgramEnd::QuitAtOnce();
    });
}
