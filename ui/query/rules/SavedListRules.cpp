/*
 * Changes the saved queries and views held in the shared state of QRY() and VIEW(), and keeps the
 * two in step. Queries refer to views by name, so removing or renaming a view also walks the
 * queries and saves those it changes. Removal only hands back a file path; deleting the file is a
 * separate call. Closing a list installs the new order first, then the start-up choice, then the
 * menus, which are built from both.
 */
#include "ui/query/rules/SavedListRules.h"

#include "core/Collection.h"
#include "core/Local.h"
#include "core/VanError.h"
#include "model/query/Query.h"
#include "model/query/SavedFiles.h"
#include "model/query/View.h"
#include "model/query/clsQuery.h"
#include "model/query/clsView.h"

#include <QFile>
#include <QFileInfo>

namespace SavedListRules {

namespace {

// Listed names come first, then whatever the list leaves out, in its saved order. With A, B, C, D
// saved, the order C, A and first A, the result is A, C, B, D. Names that are not saved are
// skipped, and a repeated name counts once.
template <class T>
Collection<std::shared_ptr<T>> reordered(const Collection<std::shared_ptr<T>>& saved, QStringList order,
                                         const QString& first)
{
    if (!first.isEmpty()) {
        // Taken out before it is put in front; a first name missing from the order is still put
        // there.
        order.removeOne(first);
        order.prepend(first);
    }
    Collection<std::shared_ptr<T>> fresh;
    for (const QString& name : order)
        if (const auto* item = saved.find(name); item && !fresh.Exists((*item)->Name))
            fresh.Add(*item, (*item)->Name);
    for (const auto& item : saved)
        if (!fresh.Exists(item->Name))
            fresh.Add(item, item->Name);
    return fresh;
}

QString currentViewName()
{
    return Local::ResolveLocString(4808);
}

// A query without a path changes in memory only.
void useCurrentView(clsQuery& query)
{
    query.View = currentViewName();
    if (!query.Pathname.isEmpty())
        query.SaveToFile(query.Pathname);
}

} // namespace

QString RemoveQuery(const QString& name)
{
    return withErrorTag("SavedListRules:RemoveQuery ", [&] {
        auto& saved = QRY().gcolSavedQueries;
        const auto* query = saved.find(name);
        if (!query)
            return QString();
        // The query's own file: another name may map to the file its name would.
        const QString path = (*query)->Pathname;
        // The path had to be copied before this, because the pointer leads to the entry that goes
        // here.
        saved.Remove(name);
        return path;
    });
}

void CloseQueries(QStringList order, const QString& startupName)
{
    withErrorTag("SavedListRules:CloseQueries ", [&] {
        QueryState& q = QRY();
        q.gcolSavedQueries = reordered(q.gcolSavedQueries, std::move(order), startupName);
        const auto* startup = startupName.isEmpty() ? nullptr : q.gcolSavedQueries.find(startupName);
        if (startup) {
            q.gstrStartupQueryName = (*startup)->Name;
            q.gobjStartupQuery = *startup;
        } else {
            // Without a saved start-up query the list-all-problems query takes over; the constant
            // supplies the name while that object does not exist.
            q.gstrStartupQueryName = q.gobjListAllProblemsQuery ? q.gobjListAllProblemsQuery->Name : Query::ListAllProblemsName;
            q.gobjStartupQuery = q.gobjListAllProblemsQuery;
        }
        Query::SetQueryMenu();
        // Only a start-up query found among the saved ones can clear the start-up view; the
        // fallback query leaves it as it is.
        if (startup && (*startup)->View != currentViewName()) {
            VIEW().gstrStartupViewName.clear();
            VIEW().gobjStartupView = nullptr;
        }
    });
}

QString RemoveView(const QString& name)
{
    return withErrorTag("SavedListRules:RemoveView ", [&] {
        auto& saved = VIEW().gcolSavedViews;
        QString path;
        if (auto* view = saved.find(name)) {
            // Copied before the view's own path is cleared; whoever still shares the view object
            // then sees no file.
            path = (*view)->Pathname;
            (*view)->Pathname.clear();
            saved.Remove(name);
        }
        // Runs even when no saved view had the name, so queries that still mention it are moved
        // too.
        for (const auto& query : QRY().gcolSavedQueries)
            if (query->View == name)
                useCurrentView(*query);
        return path;
    });
}

void CloseViews(QStringList order, const QString& startupName)
{
    withErrorTag("SavedListRules:CloseViews ", [&] {
        ViewState& v = VIEW();
        v.gcolSavedViews = reordered(v.gcolSavedViews, std::move(order), startupName);
        const auto* startup = startupName.isEmpty() ? nullptr : v.gcolSavedViews.find(startupName);
        if (startup) {
            v.gstrStartupViewName = (*startup)->Name;
            v.gobjStartupView = *startup;
        } else {
            v.gstrStartupViewName.clear();
            v.gobjStartupView = nullptr;
        }
        View::SetViewMenus();
        // Passes the name as the saved view spells it, since the query's view is compared with it
        // exactly.
        if (!v.gstrStartupViewName.isEmpty())
            StartupViewChosen(v.gstrStartupViewName);
    });
}

void StartupViewChosen(const QString& startupViewName)
{
    withErrorTag("SavedListRules:StartupViewChosen ", [&] {
        const auto& query = QRY().gobjStartupQuery;
        if (query && query->View != startupViewName)
            useCurrentView(*query);
    });
}

void RenameViewInQueries(const QString& oldName, const QString& newName)
{
    withErrorTag("SavedListRules:RenameViewInQueries ", [&] {
        for (const auto& query : QRY().gcolSavedQueries)
            if (query->View == oldName) {
                query->View = newName;
                if (!query->Pathname.isEmpty())
                    query->SaveToFile(query->Pathname);
            }
    });
}

void DeleteSavedFile(const QString& path)
{
    withErrorTag("SavedListRules:DeleteSavedFile ", [&] {
        // A query or view that has no file gives an empty path, which is nothing to delete.
        if (path.isEmpty() || !QFileInfo::exists(path))
            return;
        if (!QFile::remove(path))
            Raise(VbErr::PathFileAccessError, VbErr::Description(VbErr::PathFileAccessError) + QStringLiteral(": ") + path);
    });
}

} // namespace SavedListRules
