#pragma once

#include "model/system/KEY.h"
#include "ui/admin/rules/AdminGridRows.h"

#include <QString>

#include <functional>
#include <optional>

class SetupUserModel;

// What the Manage Users dialog does, without its window: it edits copies of
// the system users, the default privileges and the login-name security
// option; OK writes them back in the grid's order, saves "vantrel.key" and
// replaces it on the server, while the command that opened the dialog holds
// the server lock on that file.
class ManageUsersModel {
public:
    UserList mcolUsers;
    QString mstrDefaultUserPrivileges;
    bool mblnCheckLoginName = false;
    bool mblnUserListChanged = false;

    // ---- what the window shows
    AdminGridRows VSFlexGridUsers;
    struct Buttons {
        bool cmdRemove = false;
        bool cmdChange = false;
    } Enabled;

    // ---- the sub-dialogs, shown modally by the window
    // The user properties dialog, set up for its mode; it fills Result.
    std::function<void(SetupUserModel& dialog)> ShowSetupUser;
    // The login-name security dialog with the option given; the option
    // chosen, or nothing on Cancel.
    std::function<std::optional<bool>(bool checkLoginName)> ShowUserSecurity;

    void Form_Load();
    void ReselectItemInUserList(const QString& userName);
    void ChangeUserPrivileges();

    void cmdAdd_Click();
    void cmdChange_Click() { ChangeUserPrivileges(); }
    void cmdRemove_Click();
    void cmdSetDefaultUserPrivileges_Click();
    void cmdSetUserSecurity_Click();
    // True when the dialog is to close: saved, or (Cancel) nothing to lose
    // or the user agreed to lose it. A save the server did not take leaves
    // the dialog open with its copies, and the loaded configuration as it was.
    bool cmdOK_Click();
    bool cmdCancel_Click();

    void VSFlexGridUsers_Click();
    void VSFlexGridUsers_DblClick();
    void VSFlexGridUsers_KeyDown(int keyCode);

private:
    void addRow(const clsUser& user);
    void show(SetupUserModel& dialog);
};
