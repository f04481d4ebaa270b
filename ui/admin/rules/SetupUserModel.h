#pragma once

#include "model/system/clsUser.h"
#include "ui/admin/rules/PrivilegeBoxes.h"

#include <QString>

#include <memory>

// What the user properties dialog does, without its window: one user's name,
// e-mail address, login name and privileges, the checks of OK, and the new
// clsUser it hands back. The Manage Users dialog uses it to add a user, to
// change one, and to edit the default privileges of new users.
class SetupUserModel {
public:
    enum class Modes { AddUser, Change, Default };
    Modes Mode = Modes::AddUser;

    // ---- what the window shows
    QString Caption;
    QString txtUserName;
    QString txtEmailAddress;
    QString txtLoginName;
    bool txtUserNameEnabled = true;
    bool chkSetupEnabled = true;
    PrivilegeBoxes Boxes;
    enum class Focus { None, UserName, EmailAddress, LoginName };
    Focus FocusWanted = Focus::None;

    static constexpr int UserNameMaxLength = 25;

    // ---- the result
    QString Result; // "OK" or "Cancel"
    std::shared_ptr<clsUser> UserProperties;

    SetupUserModel();
    // The default privileges mode: the caption 3313, no name, e-mail or login name.
    void SetDefaultMode();

    // ";" is refused while typing the name.
    static bool UserNameKeyAccepted(QChar c) { return c != u';'; }
    // True when accepted: Result "OK" and UserProperties made from the boxes.
    bool cmdOK_Click();
    void cmdCancel_Click() { Result = QStringLiteral("Cancel"); }
};
