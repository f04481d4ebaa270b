/*
 * Checks what was typed about a user and, when it passes, builds a new clsUser for the caller. The
 * mode chooses the checks: Default skips those on the texts, AddUser demands a usable name, and
 * Change guards the current user's own login. Each refusal of a text shows a message and sets
 * FocusWanted to the box concerned. UserProperties and Result are set last, so a refused OK leaves
 * both as they were.
 */
#include "ui/admin/rules/SetupUserModel.h"

#include "core/Globals.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "model/report/QXFILE.h"
#include "model/system/clsUser.h"
#include "startup/UserVerification.h"

SetupUserModel::SetupUserModel() : Caption(Local::ResolveLocString(6400)) {}

void SetupUserModel::SetDefaultMode()
{
    Mode = Modes::Default;
    Caption = Local::ResolveLocString(3313);
}

bool SetupUserModel::cmdOK_Click()
{
    UserPrompt& prompt = UserPrompt::current();
    if (Mode != Modes::Default) {
        // The boxes are tested in this order, and the first offending one gets the focus.
        const std::pair<const QString*, Focus> boxes[] = {
            {&txtUserName, Focus::UserName}, {&txtEmailAddress, Focus::EmailAddress}, {&txtLoginName, Focus::LoginName}};
        for (const auto& [text, focus] : boxes)
            if (clsUser::BreaksTheUserLine(*text)) {
                FocusWanted = focus;
                prompt.msgBox(Local::ResolveLocString(3164), Vb::vbExclamation, Local::ResolveLocString(4520));
                return false;
            }
    }
    if (!Boxes.ConfirmOk(Caption))
        return false;
    // Blanks alone count as no name, but an accepted name is stored as typed.
    if (Mode == Modes::AddUser && UTIL::TrimBlanks(txtUserName).isEmpty()) {
        FocusWanted = Focus::UserName;
        prompt.msgBox(Local::ResolveLocString(6403), Vb::vbExclamation, Local::ResolveLocString(4520));
        return false;
    }
    // A new report's upload file is named after its originator: a name that
    // cannot be a file name could never save one.
    if (Mode == Modes::AddUser && !QXFILE::UserNameIsFileName(txtUserName)) {
        FocusWanted = Focus::UserName;
        prompt.msgBox(Local::ResolveLocString(10034, {QStringLiteral("$UserName"), txtUserName}), Vb::vbExclamation,
                      Local::ResolveLocString(4520));
        return false;
    }
    if (Mode == Modes::Change) {
        // The login name start-up compares, so an administrator cannot bind
        // himself to a login he does not use and be shut out.
        const QString login = ClientSubs::CurrentLoginName();
        const QString typed = UTIL::TrimBlanks(txtLoginName);
        // Applies only to the current user's own entry: with the start-up login "desk1", "DESK1"
        // passes and "desk2" is refused. An empty login name is let through.
        if (UTIL::TrimBlanks(txtUserName).compare(Settings().gstrUserName, Qt::CaseInsensitive) == 0 && !typed.isEmpty() &&
            txtLoginName.compare(login, Qt::CaseInsensitive) != 0) {
            prompt.msgBox(QStringLiteral("The login name for this user should be ") + login, Vb::vbExclamation,
                          QStringLiteral("Invalid Login Name"));
            FocusWanted = Focus::LoginName;
            return false;
        }
    }
    auto user = std::make_shared<clsUser>();
    user->Name = txtUserName;
    user->EmailAddress = txtEmailAddress;
    Boxes.CopyTo(*user);
    user->LoginName = txtLoginName;
    UserProperties = user;
    Result = QStringLiteral("OK");
    return true;
}
