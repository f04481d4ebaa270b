/*
 * Filters project lists down to entries whose subdirectory can be used, and prunes the
 * deleted-projects list with that filter. CleanupDeletedProjectsList builds paths only from what
 * Usable returned, then compares them with the active projects and the database files.
 */
#include "ui/admin/rules/ProjectLists.h"

#include "core/Collection.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/SharedSubs.h"
#include "model/system/KEY.h"
#include "startup/Interface.h"

QList<ProjectItemPtr> ProjectLists::Usable(const std::shared_ptr<Collection<ProjectItemPtr>>& list, const QString& title,
                                          bool tell)
{
    QList<ProjectItemPtr> usable;
    if (!list)
        return usable;
    QStringList refused;
    for (const ProjectItemPtr& project : *list) {
        if (SharedSubs::ProjectSubdirIsUsable(project->Subdir))
            usable.append(project);
        else
            refused.append(QStringLiteral("\"%1\" (\"%2\")").arg(project->Name, project->Subdir));
    }
    if (tell && !refused.isEmpty())
        UserPrompt::current().msgBox(Local::ResolveLocString(3161, {QStringLiteral("$Projects"), refused.join(QStringLiteral(", "))}),
                                     Vb::vbExclamation, title);
    return usable;
}

// Entries that Usable refuses are not looked up, so they stay in the list. A list that was not
// loaded raises an error here, although Usable itself would just return nothing.
void ProjectLists::CleanupDeletedProjectsList()
{
    withErrorTag("Key:CleanupDeletedProjectsList ", [] {
        KeyState& key = KEY::State();
        if (!key.gcolDeletedProjects)
            Raise(VbErr::ObjectNotSet);
        const auto deleted = key.gcolDeletedProjects;
        QStringList gone;
        for (const ProjectItemPtr& project : Usable(deleted, Local::ResolveLocString(3100))) {
            const QString& subdir = project->Subdir;
            if (KEY::ProjectExists(subdir)) {
                gone.append(subdir);
                continue;
            }
            const bool mdb = Interface::DatabaseFileExists(Paths::ProjectFileName(subdir, QStringLiteral(".mdb")));
            const bool mdf = Interface::DatabaseFileExists(Paths::ProjectFileName(subdir, QStringLiteral(".mdf")));
            // One database file of either kind is enough to keep the entry.
            if (!mdb && !mdf)
                gone.append(subdir);
        }
        // The names are collected first and removed afterwards; the Exists test lets a name that
        // was collected twice pass without a second removal.
        for (const QString& subdir : gone)
            if (deleted->Exists(subdir))
                deleted->Remove(subdir);
    });
}
