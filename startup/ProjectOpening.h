#pragma once

#include <QString>

#include <functional>
#include <memory>

class clsProjectConfiguration;

// What opening a project needs of the cache synchronisation, reached through
// these until it is part of the program; the program installs them.
struct ProjectOpeningServices {
    // Brings the cached database (its name relative to the cache folder) in
    // step with the server; does nothing offline.
    std::function<void(const QString& dbFilename, const clsProjectConfiguration& project)> UpdateMdbFile;
    // Refreshes the cached database's users table.
    std::function<void(const QString& subdir)> UpdateUsersTable;
};

ProjectOpeningServices& ProjectOpening();
void ResetProjectOpening();
