#pragma once

#include "startup/IniQueryViews.h"

// The settings file's view of the saved queries and views, backed by the data
// model's lists and files. KELD::InstallLinkServices installs it.
class QueryViewLists : public IniQueryViews {
public:
    Collection<std::shared_ptr<clsQuery>>& SavedQueries() override;
    QString& StartupQueryName() override;
    std::shared_ptr<clsQuery> StartupQuery() override;
    std::shared_ptr<clsQuery> ReadQueryFile(const QString& path) override;
    void ReadIniQuery(TextFileReader& file, clsQuery& query, const QString& name) override;
    void EnsureUniqueQueryName(clsQuery& query) override;
    void SaveQueryFile(clsQuery& query) override;

    void ClearSavedViews() override;
    void AddSavedViewFile(const QString& path) override;
    QStringList SavedViewPathnames() override;
    QString& StartupViewName() override;
    std::optional<QString> StartupViewObjectName() override;

    static QueryViewLists& instance();
};
