#pragma once

#include "core/Collection.h"
#include "core/TextFile.h"
#include "model/query/clsQuery.h"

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
    // SaveQueryFile: sets the Pathname and writes the file; reports its own failure.
    void SaveQueryFile(clsQuery& query);

    // Views.
    void ClearSavedViews(); // a new, empty gcolSavedViews
    // ReadViewFile, and the view read is added at the end of gcolSavedViews
    // under its Name (a repeated name is error 457); nothing read, nothing added.
    void AddSavedViewFile(const QString& path);
    QStringList SavedViewPathnames(); // in list order
    QString& StartupViewName();       // gstrStartupViewName
    // The Name of gobjStartupView, when there is one.
    std::optional<QString> StartupViewObjectName();

    static QueryViewLists& instance();
};
