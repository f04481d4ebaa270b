#pragma once

#include "cache/clsProjectDB.h"

class clsProjectConfiguration;

// Opening a project's cached database for the windows.
namespace QXBASE {

// Opens the project's cached database on the caller's object in the mode.
// When it cannot be opened the error window says why, the start-up project
// setting is cleared and saved, and the result is false: the calling window
// then closes itself, and the program's other windows go on.
[[nodiscard]] bool OpenProjectDb(clsProjectDB& db, const clsProjectConfiguration& project, qint32 lngConnectionMode);

} // namespace QXBASE
