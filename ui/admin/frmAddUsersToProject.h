#pragma once

#include <QDialog>

class AddUsersModel;
class ListBox;
class QPushButton;

// The user picker of the project users dialog: the system users not yet in
// the project's list; Add User puts the selected ones in it.
class frmAddUsersToProject : public QDialog {
    Q_OBJECT
public:
    frmAddUsersToProject(AddUsersModel& model, QWidget* parent = nullptr);

    ListBox* lstUsers = nullptr;
    QPushButton* cmdAddUser = nullptr;
    QPushButton* cmdClose = nullptr;

    void cmdAddUser_Click();

signals:
    // The project users dialog shows its list again.
    void UsersAdded();

private:
    void addSelected(bool onlyWithCurrentItem);
    void showModel();
    AddUsersModel& m_model;
};
