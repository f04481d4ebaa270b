#pragma once

#include "startup/KELD.h"
#include "ui/admin/rules/SelectProjectModel.h"

#include <QDialog>

#include <optional>

class AdminGrid;
class QPushButton;
class QRadioButton;

// The open-project picker: the projects the user may open (or, for a user
// with the system-wide Setup privilege, every project), and OK only for a
// project the user may open. It returns the choice; the caller opens it.
class frmSelProj : public QDialog {
    Q_OBJECT
public:
    explicit frmSelProj(QWidget* parent = nullptr);
    // The grid goes first: its rows are a member of this window.
    ~frmSelProj() override;

    SelectProjectModel Model;
    // The results: Tag "OK" or "Cancel", ProjectName, ProjectSubdir.
    const QString& Tag() const { return Model.Tag; }
    const QString& ProjectName() const { return Model.ProjectName; }
    const QString& ProjectSubdir() const { return Model.ProjectSubdir; }

    QRadioButton* optListAllProjects = nullptr;
    QRadioButton* optListAccessibleProject = nullptr;
    AdminGrid* VSFlexGridProjects = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

    void Form_Load();
    void cmdOk_Click();
    void cmdCancel_Click();

    // Shows the picker modally, centred over the window (on the screen when
    // none); the choice, or nothing when cancelled.
    static std::optional<KELD::ProjectChoice> PickProject(QWidget* over);

    // Esc is Cancel.
    void reject() override;

private:
    void showModel();
    void optListAllProjects_Click();
    void optListAccessibleProject_Click();
};
