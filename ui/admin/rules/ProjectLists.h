#pragma once

#include "model/system/clsProjectItem.h"

#include <QList>
#include <QString>

#include <memory>

template <class T>
class Collection;

// The project lists of the system configuration as the administration
// dialogs use them.
namespace ProjectLists {

// The entries whose subdirectory can name a folder, in list order. The
// others came from a damaged or hostile system configuration: they are left
// out and named in one warning (3161) under the title, before any of them
// becomes a path or a server name (without the warning when tell is false).
// A list not loaded gives nothing.
QList<ProjectItemPtr> Usable(const std::shared_ptr<Collection<ProjectItemPtr>>& list, const QString& title,
                             bool tell = true);

// Drops from the deleted-projects list every entry whose subdirectory is an
// active project again, and every entry whose database ("SUBDIR\SUBDIR.mdb"
// or ".mdf") the server no longer holds. In memory only: the change is saved
// with the next change of the system configuration.
void CleanupDeletedProjectsList();

} // namespace ProjectLists
