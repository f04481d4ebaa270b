#pragma once

#include "ui/admin/rules/ManageUsersModel.h"

#include <QDialog>

class AdminGrid;
class QPushButton;

// The Manage Users dialog: the system users with their privileges, the
// default privileges of new users and the login-name security option,
// edited as copies and saved together by OK.
class frmManageUsers : public QDialog {
    Q_OBJECT
public:
    explicit frmManageUsers(QWidget* parent = nullptr);
    // The grid goes first: its rows are a member of this window.
    ~frmManageUsers() override;

    ManageUsersModel Model;

    AdminGrid* VSFlexGridUsers = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdRemove = nullptr;
    QPushButton* cmdChange = nullptr;
    QPushButton* cmdSetDefaultUserPrivileges = nullptr;
    QPushButton* cmdSetUserSecurity = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

    void Form_Load();
    void ShowModel();
    void cmdOK_Click();
    void reject() override;

    // Modal over the window; returns when it has closed.
    static void ShowManageUsers(QWidget* over);

private:
    template <class F>
    void handler(const char* tag, F&& f);
};
