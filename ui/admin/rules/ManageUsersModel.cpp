/*
 * Edits a list of system users on private copies, so that the loaded configuration changes only on
 * OK. Form_Load fills mcolUsers, keyed by user name, and a grid whose column 0 holds the same
 * name; the commands go from a grid row to its user through that name, so the two must change
 * together. Row 0 of the grid is the heading, which is why a row below 1 counts as no user. The
 * sub-dialogs run through hooks and report back in a SetupUserModel. cmdOK_Click builds a fresh
 * list from the rows and takes it back if the save fails.
 */
#include "ui/admin/rules/ManageUsersModel.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "startup/ProgramEnd.h"
#include "startup/SharedFileEdits.h"
#include "ui/admin/rules/SetupUserModel.h"

namespace {
constexpr int KeyCodeUp = 38;
constexpr int KeyCodeDown = 40;
} // namespace

// Each user is copied through its text form into a new object, so edits here do not reach the
// loaded users. A configuration without a user list leaves only the heading row, and the dialog
// starts with no selection.
void ManageUsersModel::Form_Load()
{
    VSFlexGridUsers.Reset({Local::ResolveLocString(3709), Local::ResolveLocString(5702)});
    mcolUsers.Clear();
    if (const auto& users = KEY::State().gcolUsers)
        for (const UserPtr& user : *users) {
            auto copy = std::make_shared<clsUser>();
            copy->setText(user->Text());
            mcolUsers.Add(copy, copy->Name);
            addRow(*copy);
        }
    VSFlexGridUsers.Sort(0);
    mblnUserListChanged = false;
    ReselectItemInUserList(QString());
    mstrDefaultUserPrivileges = KEY::State().gstrDefaultUserPrivileges;
    mblnCheckLoginName = KEY::State().gblnCheckLoginName;
}

void ManageUsersModel::addRow(const clsUser& user)
{
    VSFlexGridUsers.AddItem(user.Name + u'\t' + user.Privileges());
}

// An empty name looks for nothing and sets row -1. Both buttons follow the result, so they are on
// only when a real user row was found.
void ManageUsersModel::ReselectItemInUserList(const QString& userName)
{
    withErrorTag("frmManageUsers:ReselectItemInUserList ", [&] {
        const qint32 row = userName.isEmpty() ? -1 : VSFlexGridUsers.FindRow(userName, 1, 0, true);
        VSFlexGridUsers.setRow(row);
        Enabled.cmdRemove = Enabled.cmdChange = row > 0;
    });
}

void ManageUsersModel::show(SetupUserModel& dialog)
{
    // Set before the dialog is shown, so that a missing hook, or a dialog closed without an
    // answer, reads as Cancel and the callers change nothing.
    dialog.Result = QStringLiteral("Cancel");
    if (ShowSetupUser)
        ShowSetupUser(dialog);
}

void ManageUsersModel::cmdAdd_Click()
{
    SetupUserModel dialog;
    dialog.Mode = SetupUserModel::Modes::AddUser;
    dialog.Boxes.CheckPrivilegeBoxes(mstrDefaultUserPrivileges);
    show(dialog);
    if (dialog.Result != u"OK" || !dialog.UserProperties)
        return;
    const UserPtr user = dialog.UserProperties;
    // Names are the keys of mcolUsers, so a second user of the same name is not added: the user is
    // told, the existing row is selected and what was entered is dropped.
    if (mcolUsers.Exists(user->Name)) {
        const qint32 row = VSFlexGridUsers.FindRow(user->Name, 1, 0, false);
        if (row < 1)
            return;
        UserPrompt::current().msgBox(Local::ResolveLocString(3307, {QStringLiteral("$UserName"), user->Name}), Vb::vbOKOnly,
                                     Local::ResolveLocString(4520));
        VSFlexGridUsers.setRow(row);
        Enabled.cmdRemove = Enabled.cmdChange = true;
        return;
    }
    mcolUsers.Add(user, user->Name);
    addRow(*user);
    VSFlexGridUsers.Sort(0);
    ReselectItemInUserList(user->Name);
    mblnUserListChanged = true;
}

// Works on the dialog's own copy of the selected user. The name box is locked because the name is
// the key in mcolUsers and the link from the grid row; the other properties are taken over only
// after OK.
void ManageUsersModel::ChangeUserPrivileges()
{
    withErrorTag("frmManageUsers:ChangeUserPrivileges ", [&] {
        const qint32 row = VSFlexGridUsers.Row();
        if (row < 1) {
            UserPrompt::current().msgBox(Local::ResolveLocString(3315), Vb::vbOKOnly, Local::ResolveLocString(3314));
            return;
        }
        const UserPtr user = mcolUsers.Item(VSFlexGridUsers.TextMatrix(row, 0));
        SetupUserModel dialog;
        // Nobody can take the Setup privilege away from himself.
        if (user->Name.compare(Settings().gstrUserName, Qt::CaseInsensitive) == 0)
            dialog.chkSetupEnabled = false;
        dialog.txtUserNameEnabled = false;
        dialog.Mode = SetupUserModel::Modes::Change;
        dialog.txtUserName = user->Name;
        dialog.txtEmailAddress = user->EmailAddress;
        dialog.txtLoginName = user->LoginName;
        dialog.Boxes.CheckPrivilegeBoxes(user->Privileges());
        show(dialog);
        if (dialog.Result == u"OK" && dialog.UserProperties) {
            // Kept before setPrivileges replaces the privileges with those from the dialog, so
            // that the old value can be put back below.
            const bool setup = user->SetupPrivilege;
            user->setPrivileges(dialog.UserProperties->Privileges());
            if (!dialog.chkSetupEnabled)
                user->SetupPrivilege = setup; // its box could not be changed
            user->EmailAddress = dialog.UserProperties->EmailAddress;
            user->LoginName = dialog.UserProperties->LoginName;
            VSFlexGridUsers.setTextMatrix(row, 0, user->Name);
            VSFlexGridUsers.setTextMatrix(row, 1, user->Privileges());
        }
    });
}

// The signed-in user cannot remove himself, whatever the letter case of the name. The name is read
// before the row goes, because the collection still needs it as the key afterwards. No row stays
// selected, so the next removal needs a new choice.
void ManageUsersModel::cmdRemove_Click()
{
    const qint32 row = VSFlexGridUsers.Row();
    if (row < 1)
        return;
    UserPrompt& prompt = UserPrompt::current();
    const QString name = VSFlexGridUsers.TextMatrix(row, 0);
    if (name.compare(Settings().gstrUserName, Qt::CaseInsensitive) == 0) {
        prompt.msgBox(Local::ResolveLocString(3310), Vb::vbExclamation, Local::ResolveLocString(3122));
        return;
    }
    if (prompt.msgBox(Local::ResolveLocString(3312, {QStringLiteral("$Username"), name}), Vb::vbYesNo + Vb::vbQuestion,
                      Local::ResolveLocString(3311)) != Vb::vbYes)
        return;
    VSFlexGridUsers.RemoveItem(row);
    mcolUsers.Remove(name);
    ReselectItemInUserList(QString());
    mblnUserListChanged = true;
}

void ManageUsersModel::cmdSetDefaultUserPrivileges_Click()
{
    SetupUserModel dialog;
    dialog.SetDefaultMode();
    dialog.Boxes.CheckPrivilegeBoxes(mstrDefaultUserPrivileges);
    show(dialog);
    // Changes only the dialog's copy; cmdOK_Click carries it into the configuration.
    if (dialog.Result == u"OK" && dialog.UserProperties)
        mstrDefaultUserPrivileges = dialog.UserProperties->Privileges();
}

void ManageUsersModel::cmdSetUserSecurity_Click()
{
    if (!ShowUserSecurity)
        return;
    // The condition tests whether an answer came, not what it was: a chosen false is taken over
    // and switches the check off, while Cancel gives no value and leaves the option alone.
    if (const auto chosen = ShowUserSecurity(mblnCheckLoginName))
        mblnCheckLoginName = *chosen;
}

bool ManageUsersModel::cmdOK_Click()
{
    KeyState& key = KEY::State();
    // What the configuration held, put back when the save does not go through.
    const QString defaults = key.gstrDefaultUserPrivileges;
    const bool check = key.gblnCheckLoginName;
    // Holds on to the old list itself. This is enough for putting it back, because the code below
    // fills a new list and never touches the old one.
    const auto users = key.gcolUsers;
    bool saved = false;
    {
        // The inner block ends the wait pointer's life before the result is handled.
        WaitPointer wait;
        try {
            key.gstrDefaultUserPrivileges = mstrDefaultUserPrivileges;
            key.gblnCheckLoginName = mblnCheckLoginName;
            auto list = std::make_shared<UserList>();
            // Starts at 1 to skip the heading. Going by rows rather than by mcolUsers gives the
            // saved list the sorted order of the grid.
            for (qint32 r = 1; r < VSFlexGridUsers.Rows(); ++r) {
                const QString name = VSFlexGridUsers.TextMatrix(r, 0);
                list->Add(mcolUsers.Item(name), name);
            }
            key.gcolUsers = list;
            saved = SharedFileEdits::SaveSystemConfiguration();
        } catch (const VanError& e) {
            key.gstrDefaultUserPrivileges = defaults;
            key.gblnCheckLoginName = check;
            key.gcolUsers = users;
            throw;
        }
    }
    if (!saved) {
        key.gstrDefaultUserPrivileges = defaults;
        key.gblnCheckLoginName = check;
        key.gcolUsers = users;
    }
    return saved;
}

bool ManageUsersModel::cmdCancel_Click()
{
    // At the system's end nobody is asked: what was not saved is dropped.
    if (!mblnUserListChanged || ProgramEnd::EndingBySystem())
        return true;
    return UserPrompt::current().msgBox(Local::ResolveLocString(3308), Vb::vbYesNo + Vb::vbQuestion,
                                        Local::ResolveLocString(3309)) == Vb::vbYes;
}

void ManageUsersModel::VSFlexGridUsers_Click()
{
    const qint32 row = VSFlexGridUsers.Row();
    // A click on the heading or outside the rows passes an empty name, which clears the selection
    // and turns the buttons off.
    ReselectItemInUserList(row >= 1 && row < VSFlexGridUsers.Rows() ? VSFlexGridUsers.TextMatrix(row, 0) : QString());
}

void ManageUsersModel::VSFlexGridUsers_DblClick()
{
    const qint32 row = VSFlexGridUsers.Row();
    if (row >= 1 && row < VSFlexGridUsers.Rows())
        ChangeUserPrivileges();
}

void ManageUsersModel::VSFlexGridUsers_KeyDown(int keyCode)
{
    if (keyCode != KeyCodeUp && keyCode != KeyCodeDown)
        return;
    // The grid moves its highlight itself as a list does.
    const qint32 rows = VSFlexGridUsers.Rows();
    // Only the heading is there, so there is no user to select.
    if (rows < 2)
        return;
    const qint32 row = VSFlexGridUsers.Row();
    // Without a selection either key picks the first user. Otherwise the row moves by one and
    // stops at the ends: with a heading and two users, Down on row 2 stays on row 2, and Up on row
    // 1 does not reach the heading.
    if (row < 1)
        VSFlexGridUsers.setRow(1);
    else if (keyCode == KeyCodeDown && row < rows - 1)
        VSFlexGridUsers.setRow(row + 1);
    else if (keyCode == KeyCodeUp && row > 1)
        VSFlexGridUsers.setRow(row - 1);
    Enabled.cmdRemove = Enabled.cmdChange = true;
}
