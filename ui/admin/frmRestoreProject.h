#pragma once

#include "ui/admin/rules/AdminGridRows.h"

#include <QDialog>

class AdminGrid;
class ManageProjectsModel;
class QPushButton;

// The restore dialog of Manage Projects: the deleted projects; OK lists the
// highlighted one again in the Manage Projects dialog and saves at once.
class frmRestoreProject : public QDialog {
    Q_OBJECT
public:
    frmRestoreProject(ManageProjectsModel& manageProjects, QWidget* parent = nullptr);
    // The grid goes first: its rows are a member of this window.
    ~frmRestoreProject() override;

    AdminGridRows Rows;
    AdminGrid* VSFlexGridProjects = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

    void Form_Load();
    void cmdOk_Click();

private:
    ManageProjectsModel& m_manageProjects;
};
