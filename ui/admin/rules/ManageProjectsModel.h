#pragma once

#include "ui/admin/rules/AdminGridRows.h"

#include <QString>

#include <functional>
#include <memory>

class clsProjectConfiguration;

// What the Manage Projects dialog does, without its window: the project list
// and its selection, the button rules, and the commands Open, Rename, Setup,
// Users, Add, Delete and Restore. Every change of the project lists is saved
// to "vantrel.key" and replaced on the server at once, while the command that
// opened the dialog holds the server lock on that file. The window copies the
// two input boxes in before Add, and shows what the commands ask for through
// the hooks.
class ManageProjectsModel {
public:
    ManageProjectsModel();

    // ---- what the window shows
    AdminGridRows VSFlexGridProjects;
    QString mstrSelectedProjectName;
    QString mstrSelectedProjectSubdir;
    QString txtProjectName;
    QString txtProjectDir;
    struct Buttons {
        bool cmdOpen = false;
        bool cmdSetup = false;
        bool cmdManageUsers = false;
        bool cmdDelete = false;
        bool cmdRename = false;
        bool cmdRestore = false;
    } Enabled;
    // The control a refusal sends the focus to; the window applies and clears it.
    enum class Focus { None, ProjectName, ProjectDir, List };
    Focus FocusWanted = Focus::None;

    // The configuration of the project open in the list window that opened
    // the dialog (its ParentForm): the source of a new project, and the
    // project that cannot be deleted.
    std::shared_ptr<clsProjectConfiguration> ParentProject;

    // ---- what the window does for the commands
    std::function<void()> HideDialog;
    // The configuration dialog for a project, modal: locks the project's
    // configuration file, refreshes and reads it, shows it and unlocks.
    std::function<void(const QString& subdir, const QString& displayName)> ConfigureProject;
    // The project users dialog, modal: caption, ProjectPath, ProjectSubdir.
    std::function<void(const QString& caption, const QString& path, const QString& subdir)> ManageProjectUsers;
    // The restore dialog, modal.
    std::function<void()> ShowRestoreDialog;
    // Opens a project in a new list window (the project opener by default).
    std::function<void(const QString& name, const QString& subdir)> OpenProject;

    // ---- the dialog
    void Form_Load();
    void UpdateProjectListCollection();
    void ReselectItemInProjectList(const QString& strProjectName);
    // After the grid's own click (its highlight already followed) and keys.
    void VSFlexGridProjects_Click();
    void VSFlexGridProjects_KeyDown(int keyCode);
    // Key filter of the two input boxes: false when the character is refused.
    static bool KeyAccepted(QChar c);
    // Focus entering the subdirectory box.
    void txtProjectDir_GotFocus();

    // The commands; each ends its own error chain. Open returns true when the
    // dialog is to close.
    bool cmdOpen_Click();
    void cmdRename_Click();
    void cmdSetup_Click();
    void cmdManageUsers_Click();
    void cmdAdd_Click();
    void cmdDelete_Click();
    void cmdRestore_Click();

    // ---- the restore dialog's side
    // The deleted projects as the restore dialog lists them.
    void LoadRestoreList(AdminGridRows& rows) const;
    // Lists a deleted project again (or drops it when its database is gone).
    void RestoreProject(const QString& strProjectName, const QString& strProjectSubdir);

private:
    // Check 1 and the access check of the project buttons.
    void refreshPrivileges() const;
    bool hasAccess() const;
    void addRow(const QString& name, const QString& subdir);
    // Tells the user and answers true when the list holds that name or subdirectory.
    bool refusesListedNameOrSubdir(const QString& name, const QString& subdir);
    // Selects that grid row (none for -1) and sets the buttons by it.
    void selectRow(qint32 row);
    // False when the server did not take the change (the user has been told).
    bool saveProjectList();
    // A project made on the server while the list there changed meanwhile:
    // tells so, reads the list again and lists the project when asked to.
    void listAfterTheListChanged(const QString& name, const QString& subdir);
    void restoreButtonByDeletedList();
};
