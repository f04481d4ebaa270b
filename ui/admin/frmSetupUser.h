#pragma once

#include <QDialog>

class PrivilegeCheckBoxes;
class QLabel;
class QLineEdit;
class QPushButton;
class SetupUserModel;

// The user properties dialog: a user's name, e-mail address, login name and
// privileges, or only the privileges in the default privileges mode. Its
// model holds the result for the Manage Users dialog.
class frmSetupUser : public QDialog {
    Q_OBJECT
public:
    frmSetupUser(SetupUserModel& model, QWidget* parent = nullptr);

    QLabel* lblUserName = nullptr;
    QLineEdit* txtUserName = nullptr;
    QLabel* lblEmailAddress = nullptr;
    QLineEdit* txtEmailAddress = nullptr;
    QLabel* lblLoginName = nullptr;
    QLineEdit* txtLoginName = nullptr;
    QLabel* lblDefault = nullptr;
    PrivilegeCheckBoxes* fraPrivileges = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

    void cmdOK_Click();
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    SetupUserModel& m_model;
};
