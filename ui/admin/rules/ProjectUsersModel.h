#pragma once

#include "model/system/clsUserPrivileges.h"
#include "ui/admin/rules/AdminGridRows.h"
#include "ui/admin/rules/PrivilegeBoxes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class AddUsersModel;
class ProjectPrivilegesModel;

// What the project users dialog does, without its window: a project open to
// every user, or restricted to a list of users with privileges of their own
// in it. OK writes the list as the project's "UserPrivileges.key" and
// replaces the server's copy, or deletes both copies for a project open to
// all, while the command that opened the dialog holds the server lock on the
// file.
class ProjectUsersModel {
public:
    // ---- set by the caller before Initialize
    QString ProjectPath;   // the project's cache folder
    QString ProjectSubdir;
    UserPrivilegesList ProjectUserPrivileges;

    // ---- what the window shows
    AdminGridRows VSFlexGridUsers;
    bool optRestrictAccess = false; // else all users are allowed
    struct Buttons {
        bool cmdAdd = false;
        bool cmdRemove = false;
        bool cmdChange = false;
    } Enabled;

    // ---- the sub-dialogs, shown modally by the window
    std::function<void(AddUsersModel& picker)> ShowAddUsers;
    std::function<void(ProjectPrivilegesModel& editor)> ShowProjectPrivileges;

    // The privileges of a user added to an empty list: all but Delete.
    static constexpr const char* FirstUserPrivileges = "OAPIRVFC  AM.S";

    ProjectUsersModel();
    // Reads the project's list (refreshed from the server); errors are passed on.
    void Initialize();
    void optAllowAllUsersAccess_Click();
    void optRestrictAccess_Click();
    void VSFlexGridUsers_Click();
    void VSFlexGridUsers_KeyDown(int keyCode);
    void cmdAdd_Click();
    void cmdRemove_Click();
    void ChangeUserPrivileges();
    // True when the dialog is to close.
    bool cmdOk_Click();

    // The privilege file in the cache, and its name on the server.
    QString PrivilegeFilePath() const;
    QString PrivilegeFileName() const;

private:
    void fillGrid();
};

// The user picker: the system users not yet in the project's list; Add User
// puts the selected ones into the project users dialog's list and grid.
class AddUsersModel {
public:
    explicit AddUsersModel(ProjectUsersModel& opener);

    QStringList lstUsers;
    QList<bool> Selected;  // one per item
    qint32 ListIndex = -1; // the current item, -1 for none

    void cmdAddUser_Click();
    void lstUsers_DblClick() { addSelectedUsers(); }

private:
    void addSelectedUsers();
    ProjectUsersModel& m_opener;
};

// The project privilege editor: one listed user's privileges in the project,
// written into the entry on OK.
class ProjectPrivilegesModel {
public:
    std::shared_ptr<clsUserPrivileges> UserPrivileges;
    QString Caption;
    QString txtUserName;
    PrivilegeBoxes Boxes;
    // True when the entry took the boxes; false when the user answered No.
    bool cmdOk_Click();
};
