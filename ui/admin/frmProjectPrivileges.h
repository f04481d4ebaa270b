/*
 * Declares a dialog that edits a privileges model belonging to its caller.
 */
#pragma once

#include <QDialog>

class PrivilegeCheckBoxes;
class ProjectPrivilegesModel;
class QLabel;
class QLineEdit;
class QPushButton;

// The project privilege editor: one listed user's privileges in a project.
class frmProjectPrivileges : public QDialog {
    Q_OBJECT
public:
    frmProjectPrivileges(ProjectPrivilegesModel& model, QWidget* parent = nullptr);

    QLabel* lblUserName = nullptr;
    QLineEdit* txtUserName = nullptr;
    PrivilegeCheckBoxes* fraPrivileges = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

    void cmdOk_Click();

private:
    // Kept as a reference, so the model must outlive the dialog; OK writes the boxes into it.
    ProjectPrivilegesModel& m_model;
};
