#include "startup/QueryViewLists.h"

#include "model/query/OldQueryBlocks.h"
#include "model/query/Query.h"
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

void QueryViewLists::SaveQueryFile(clsQuery& query)
{
    Query::SaveQueryFile(query);
}

void QueryViewLists::ClearSavedViews()
{
    VIEW().gcolSavedViews = Collection<std::shared_ptr<clsView>>{};
}

void QueryViewLists::AddSavedViewFile(const QString& path)
{
    if (auto view = View::ReadViewFile(path))
        VIEW().gcolSavedViews.Add(view, view->Name);
}

QStringList QueryViewLists::SavedViewPathnames()
{
    QStringList paths;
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
    if (const auto& view = VIEW().gobjStartupView)
        return view->Name;
    return std::nullopt;
}

QueryViewLists& QueryViewLists::instance()
{
    static QueryViewLists lists;
    return lists;
}
