#pragma once

#include "ui/admin/rules/ProjectUsersModel.h"

#include <QDialog>

class AdminGrid;
class QPushButton;
class QRadioButton;

// The project users dialog: a project open to every user, or only to the
// users listed, each with privileges of their own in the project.
class frmManageProjectUsers : public QDialog {
    Q_OBJECT
public:
    explicit frmManageProjectUsers(QWidget* parent = nullptr);
    // The grid goes first: its rows are a member of this window.
    ~frmManageProjectUsers() override;

    ProjectUsersModel Model;

    QRadioButton* optAllowAllUsersAccess = nullptr;
    QRadioButton* optRestrictAccess = nullptr;
    AdminGrid* VSFlexGridUsers = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdRemove = nullptr;
    QPushButton* cmdChange = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

    // Reads the project's list into the dialog; errors are passed on.
    void Initialize();
    void ShowModel();

    // The dialog for a project, modal over the window: its caption, the
    // project's cache folder and subdirectory. An error reading the list is
    // passed on and the dialog is not shown.
    static void ShowProjectUsers(QWidget* over, const QString& caption, const QString& projectPath,
                                 const QString& projectSubdir);

private:
    template <class F>
    void handler(const char* tag, F&& f);
};
