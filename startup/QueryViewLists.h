#pragma once

#include "core/Collection.h"
#include "core/TextFile.h"
#include "model/query/clsQuery.h"
#include "model/query/clsView.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// What the settings file reads and writes of the saved queries and views: the
// lists, the start-up names and the query and view files, backed by the data
// model's lists and files.
class QueryViewLists {
public:
    // Queries.
    Collection<std::shared_ptr<clsQuery>>& SavedQueries(); // gcolSavedQueries
    QString& StartupQueryName();                           // gstrStartupQueryName
    // gobjStartupQuery; null until the query settings are made.
    std::shared_ptr<clsQuery> StartupQuery();
    // ReadQueryFile: the query of a file, or null after its own message.
    std::shared_ptr<clsQuery> ReadQueryFile(const QString& path);
    // ReadIniQuery: fills the query from an old block, reading up to and
    // including "endquery"; error 62 when the file ends first.
    void ReadIniQuery(TextFileReader& file, clsQuery& query, const QString& name);
    void EnsureUniqueQueryName(clsQuery& query);
    // SaveQueryFile of a converted old block: sets the Pathname and writes the
    // file; reports its own failure and returns whether the file was written.
    // A file on disk counts as taken, since a later "queryfile=" line may name it.
    bool SaveQueryFile(clsQuery& query);
    // ReadQueryFile, and the query read is added at the end of
    // gcolSavedQueries. A file that a listed query has is not read again; a
    // query whose name another has is kept under a name of its own, its file
    // rewritten, and the user is told. Nothing read, nothing added: false.
    bool AddSavedQueryFile(const QString& path);

    // Views.
    Collection<std::shared_ptr<clsView>>& SavedViews(); // gcolSavedViews
    void ClearSavedViews();                              // a new, empty gcolSavedViews
    // ReadViewFile, and the view read is added at the end of gcolSavedViews
    // under its Name (a repeated name is error 457); nothing read, nothing
    // added: false.
    bool AddSavedViewFile(const QString& path);
    // Whether a listed query or view has the file.
    bool ListsQueryFile(const QString& path);
    bool ListsViewFile(const QString& path);
    // Whether a query or view of that very name is listed.
    bool ListsQueryNamed(const QString& name);
    bool ListsViewNamed(const QString& name);
    QStringList SavedViewPathnames(); // in list order
    QString& StartupViewName();       // gstrStartupViewName
    // The Name of gobjStartupView, when there is one.
    std::optional<QString> StartupViewObjectName();
    // The Name of the listed view a start takes as the start-up view for the
    // setting's name, when there is one.
    std::optional<QString> StartupViewNameFor(const QString& name);

    static QueryViewLists& instance();
};
