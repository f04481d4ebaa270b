#pragma once

#include "ui/admin/rules/ManageProjectsModel.h"

#include <QDialog>

class AdminGrid;
class IProblemListWindow;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The Manage Projects dialog: the project list with Open, Setup, Users,
// Delete and Rename for the selected project, and adding and restoring
// projects. Shown by the list window's ManageProjects, which holds the server
// lock on "vantrel.key" while it is open; every change is saved at once.
class frmManageProjects : public QDialog {
    Q_OBJECT
public:
    explicit frmManageProjects(QWidget* parent = nullptr);
    // The grid goes first: its rows are a member of this window.
    ~frmManageProjects() override;

    ManageProjectsModel Model;
    // The list window that opened the dialog; its project is the source of a
    // new project and cannot be deleted.
    void SetParentForm(IProblemListWindow* parentForm);

    QGroupBox* fraNewProject = nullptr;
    QLabel* lblProjectName = nullptr;
    QLineEdit* txtProjectName = nullptr;
    QLabel* lblProjectSubDir = nullptr;
    QLineEdit* txtProjectDir = nullptr;
    QPushButton* cmdAdd = nullptr;
    AdminGrid* VSFlexGridProjects = nullptr;
    QPushButton* cmdOpen = nullptr;
    QPushButton* cmdSetup = nullptr;
    QPushButton* cmdManageUsers = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdRestore = nullptr;
    QPushButton* cmdRename = nullptr;
    QPushButton* cmdClose = nullptr;
    QLabel* lblNotes = nullptr;

    void Form_Load();
    // Shows the model's state: the list, the selection and the buttons.
    void ShowModel();

    // The dialog over the list window, modal; returns when it has closed.
    static void ShowManageProjects(QWidget* over, IProblemListWindow* parentForm);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <class F>
    void run(F&& command);
    void showRestoreDialog();
};
