#pragma once

#include <QString>

#include <functional>
#include <memory>

class IProblemListWindow;
class clsProjectConfiguration;

// What opening a project needs of the problem list window and of the cache
// synchronisation, reached through these until both are part of the program;
// the program installs them. Without a window maker there is no window.
struct ProjectOpeningServices {
    // A new problem list window for the project: made, given the
    // configuration and loaded (it registers itself in the window registry).
    std::function<IProblemListWindow*(std::shared_ptr<clsProjectConfiguration>)> NewProblemList;
    // The window's stored geometry restored.
    std::function<void(IProblemListWindow&)> Init_ProbListView_Settings;
    // The window shown, not modally, and drawn at once, with its caption.
    std::function<void(IProblemListWindow&, const QString& caption)> ShowWithCaption;
    // Brings the cached database (its name relative to the cache folder) in
    // step with the server; does nothing offline.
    std::function<void(const QString& dbFilename, const clsProjectConfiguration& project)> UpdateMdbFile;
    // Refreshes the cached database's users table.
    std::function<void(const QString& subdir)> UpdateUsersTable;
};

ProjectOpeningServices& ProjectOpening();
void ResetProjectOpening();
