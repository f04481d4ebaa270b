/*
 * Gives access to the saved queries and views, which live in the shared QRY() and VIEW() state
 * rather than here. The getters that return references hand out the live collections and names, so
 * a caller's change takes effect at once. Adding a file reads it first and lists it only if that
 * yields an object. For a query whose name is taken, a new name is chosen and a write attempted
 * before it joins the list.
 */
#include "startup/QueryViewLists.h"

#include "core/Globals.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/query/OldQueryBlocks.h"
#include "model/query/Query.h"
#include "model/query/SavedFiles.h"
#include "model/query/View.h"

Collection<std::shared_ptr<clsQuery>>& QueryViewLists::SavedQueries()
{
    return QRY().gcolSavedQueries;
}

QString& QueryViewLists::StartupQueryName()
{
    return QRY().gstrStartupQueryName;
}

std::shared_ptr<clsQuery> QueryViewLists::StartupQuery()
{
    return QRY().gobjStartupQuery;
}

std::shared_ptr<clsQuery> QueryViewLists::ReadQueryFile(const QString& path)
{
    return Query::ReadQueryFile(path);
}

void QueryViewLists::ReadIniQuery(TextFileReader& file, clsQuery& query, const QString& name)
{
    INIT::ReadIniQuery(file, query, name);
}

void QueryViewLists::EnsureUniqueQueryName(clsQuery& query)
{
    Query::EnsureUniqueQueryName(query);
}

bool QueryViewLists::SaveQueryFile(clsQuery& query)
{
    return Query::SaveQueryFile(query, nullptr, true);
}

bool QueryViewLists::AddSavedQueryFile(const QString& path)
{
    // A file already listed counts as success, so adding it twice leaves one entry and reads
    // nothing.
    if (Query::QueryOfFile(path))
        return true;
    const auto query = Query::ReadQueryFile(path);
    if (!query)
        return false;
    // The list is keyed by name, so a clash has to be settled before Add below. The old name is
    // kept for the message.
    if (Query::QueryExists(query->Name)) {
        const QString taken = query->Name;
        Query::EnsureUniqueQueryName(*query);
        // Only a file of the program's own Queries folder is written over; a
        // query kept elsewhere gets a file of its own there.
        const QString queries = Paths::Resolve(Settings().gstrProgramDirectory, QStringLiteral("Queries"));
        const QString below = Paths::NameBelow(queries, path);
        bool written = false;
        // A backslash means a subfolder: Old\Sales.qxq goes to the other branch, as does an empty
        // name, while SALES.QXQ directly in the folder is written over.
        if (!below.isEmpty() && !below.contains(u'\\') && below.endsWith(QLatin1String(".qxq"), Qt::CaseInsensitive)) {
            try {
                query->SaveToFile(query->Pathname);
                written = true;
            } catch (const VanError& e) {
                SavedFiles::ShowFileError(query->Pathname, e, 7304);
            }
        } else {
            written = Query::SaveQueryFile(*query, nullptr, true);
        }
        // After a failed write the rename message is left out, but the query is still listed under
        // its new name and the result is true.
        if (written)
            UserPrompt::current().msgBox(query->Pathname + QStringLiteral("\r\r") +
                                             Local::ResolveLocString(8420, {QStringLiteral("$QueryName"), taken,
                                                                            QStringLiteral("$NewName"), query->Name}),
                                         Vb::vbExclamation, Local::ResolveLocString(7306));
    }
    QRY().gcolSavedQueries.Add(query, query->Name);
    return true;
}

bool QueryViewLists::ListsQueryFile(const QString& path)
{
    return Query::QueryOfFile(path) != nullptr;
}

bool QueryViewLists::ListsViewFile(const QString& path)
{
    // Views without a pathname are skipped, so they never match a file.
    for (const auto& view : VIEW().gcolSavedViews)
        if (!view->Pathname.isEmpty() && SavedFiles::SameFile(view->Pathname, path))
            return true;
    return false;
}

bool QueryViewLists::ListsQueryNamed(const QString& name)
{
    // The comparison is exact, including case.
    for (const auto& query : QRY().gcolSavedQueries)
        if (query->Name == name)
            return true;
    return false;
}

bool QueryViewLists::ListsViewNamed(const QString& name)
{
    for (const auto& view : VIEW().gcolSavedViews)
        if (view->Name == name)
            return true;
    return false;
}

Collection<std::shared_ptr<clsView>>& QueryViewLists::SavedViews()
{
    return VIEW().gcolSavedViews;
}

void QueryViewLists::ClearSavedViews()
{
    // Assigning an empty collection keeps references from SavedViews() valid, though not iterators
    // into the old content.
    VIEW().gcolSavedViews = Collection<std::shared_ptr<clsView>>{};
}

bool QueryViewLists::AddSavedViewFile(const QString& path)
{
    // Nothing here checks for a file or name already listed; ListsViewFile and ListsViewNamed can
    // answer that beforehand.
    auto view = View::ReadViewFile(path);
    if (!view)
        return false;
    VIEW().gcolSavedViews.Add(view, view->Name);
    return true;
}

QStringList QueryViewLists::SavedViewPathnames()
{
    QStringList paths;
    // Gives one entry per view in list order, with an empty string for a view that has no
    // pathname.
    for (const auto& view : VIEW().gcolSavedViews)
        paths << view->Pathname;
    return paths;
}

QString& QueryViewLists::StartupViewName()
{
    return VIEW().gstrStartupViewName;
}

std::optional<QString> QueryViewLists::StartupViewObjectName()
{
    // The name comes from the start-up view object, not from the separate string behind
    // StartupViewName(); without an object the result is nullopt.
    if (const auto& view = VIEW().gobjStartupView)
        return view->Name;
    return std::nullopt;
}

std::optional<QString> QueryViewLists::StartupViewNameFor(const QString& name)
{
    if (const auto view = View::StartupViewFor(name))
        return view->Name;
    return std::nullopt;
}

QueryViewLists& QueryViewLists::instance()
{
    static QueryViewLists lists;
    return lists;
}
