#pragma once

#include <QString>

#include <functional>
#include <optional>

class clsProjectConfiguration;

// The start-up module: the program's entry, the checks that run once before
// the first main window exists, opening a project, and what a reconnection
// gives back to the open windows.
namespace KELD {

// Start-up: from nothing to one open problem list window. Ends the program
// itself (ProgramEnd::EndNow) on the failures of its error policies.
void Main();

// The start-up project exists, else the user picks another.
void VerifyProject();
// The user may open the start-up project, else the user picks another.
void VerifyProjectAccess();

// Opens a project in a new problem list window: configuration, window,
// cached database (made or remade when it fails its check), the list from
// the cache, synchronisation, the list again, the users table. A project the
// server cannot access is told here and is no error for the caller.
void OpenProject(const QString& strProjectName, const QString& strProjectSubdir);
// True when the cached database opens for shared reading, its users table
// can be read and every page of it is sound; false when it is missing or the
// engine finds it damaged. What keeps a file that may be sound from being
// read (a full disk, a read-only file system, an I/O error) is raised,
// naming the file; a file the engine finds damaged is read through first,
// since it reports a read that failed during its check as damage.
bool VerifyCacheDb(const QString& strDbPathname);
// The cached database of a project, ready for use: made when missing; one
// that fails its check is moved aside under its name with ".old" (with its
// journals) and made again, so the synchronisation fills it from the server.
// One that cannot be read now stays as it is, and so does an older copy.
void PrepareCacheDb(const QString& strDbPathname, const clsProjectConfiguration& project);

// Refuses (75, naming the cache folder and the limit) a project whose
// database the engine could not open in the cache folder, its path being too
// long: called before anything of the project is fetched into the cache.
void CheckCachePathLength(const QString& strProjectSubdir);

// After a reconnection: the server commands of the open windows are enabled
// again (list windows: Edit, Refresh and the toolbar; report windows: Save
// and the workflow buttons).
void SetConnectedMenu();
// Undoes SetConnectedMenu when a connection fails after it was made.
void SetOfflineMenu();

// The project picker's choice.
struct ProjectChoice {
    QString ProjectName;
    QString ProjectSubdir;
};

// The windows start-up shows, installed by the window layer; without them
// there is no splash and the picker is cancelled.
struct StartupWindows {
    // The command line to read in place of the program's arguments (tests).
    std::optional<QString> CommandLine;
    std::function<void()> ShowSplash;
    std::function<void()> HideSplash;
    // The open-project picker, modal and centred on the screen; nothing when cancelled.
    std::function<std::optional<ProjectChoice>()> SelectProject;
};
StartupWindows& Windows();
void ResetWindows();

// Installs the cache refresh, the privilege refresh, the not-responding
// notice and the client set-up options as the data model's services, the
// synchronisation for opening a project and the timed update, and the saved
// query and view lists that the settings file reads.
void InstallLinkServices();

// The cached database's path relative to the cache folder: SUBDIR\SUBDIR.mdb.
QString DbFilenameMdb(const QString& strProjectSubdir);

} // namespace KELD
