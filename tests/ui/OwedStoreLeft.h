#pragma once

#include <QString>

// The store of owed work an earlier run of the program left in a cache
// folder, holding nothing, as a test of the program's process finds it.
// Kept apart from the driver's helpers, which name a type as the program
// state does.
void LeaveEmptyOwedStore(const QString& cacheFolder);
