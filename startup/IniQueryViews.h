#pragma once

#include "core/Collection.h"
#include "core/TextFile.h"
#include "model/query/clsQuery.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// What the settings file reads and writes of the saved queries and views: the
// lists, the start-up names and the query and view files. The query and view
// module of the data model owns all of it and installs its implementation; a
// plain stand-in keeps the file's lines until then.
class IniQueryViews {
public:
    virtual ~IniQueryViews() = default;

    // Queries.
    virtual Collection<std::shared_ptr<clsQuery>>& SavedQueries() = 0; // gcolSavedQueries
    virtual QString& StartupQueryName() = 0;                           // gstrStartupQueryName
    // gobjStartupQuery; null until the query settings are made.
    virtual std::shared_ptr<clsQuery> StartupQuery() = 0;
    // ReadQueryFile: the query of a file, or null after its own message.
    virtual std::shared_ptr<clsQuery> ReadQueryFile(const QString& path) = 0;
    // ReadIniQuery: fills the query from an old block, reading up to and
    // including "endquery"; error 62 when the file ends first.
    virtual void ReadIniQuery(TextFileReader& file, clsQuery& query, const QString& name) = 0;
    virtual void EnsureUniqueQueryName(clsQuery& query) = 0;
    // SaveQueryFile: sets the Pathname and writes the file; reports its own failure.
    virtual void SaveQueryFile(clsQuery& query) = 0;

    // Views.
    virtual void ClearSavedViews() = 0; // a new, empty gcolSavedViews
    // ReadViewFile, and the view read is added at the end of gcolSavedViews
    // under its Name (a repeated name is error 457); nothing read, nothing added.
    virtual void AddSavedViewFile(const QString& path) = 0;
    virtual QStringList SavedViewPathnames() = 0; // in list order
    virtual QString& StartupViewName() = 0;       // gstrStartupViewName
    // The Name of gobjStartupView, when there is one.
    virtual std::optional<QString> StartupViewObjectName() = 0;

    // The implementation in use: the installed one, else the stand-in.
    static IniQueryViews& current();
    // Installs p (not owned); nullptr restores the stand-in.
    static void install(IniQueryViews* p);
};

// Keeps the saved queries and views as the names and paths of their files,
// so that the settings file keeps them until the real lists are built. Old
// query blocks are passed over (the dated copy of the settings file keeps them).
class IniQueryViewsStandIn : public IniQueryViews {
public:
    Collection<std::shared_ptr<clsQuery>>& SavedQueries() override { return m_queries; }
    QString& StartupQueryName() override { return m_startupQueryName; }
    std::shared_ptr<clsQuery> StartupQuery() override { return nullptr; }
    std::shared_ptr<clsQuery> ReadQueryFile(const QString& path) override;
    void ReadIniQuery(TextFileReader& file, clsQuery& query, const QString& name) override;
    void EnsureUniqueQueryName(clsQuery&) override {}
    void SaveQueryFile(clsQuery&) override {}

    void ClearSavedViews() override;
    void AddSavedViewFile(const QString& path) override;
    QStringList SavedViewPathnames() override;
    QString& StartupViewName() override { return m_startupViewName; }
    std::optional<QString> StartupViewObjectName() override { return std::nullopt; }

private:
    Collection<std::shared_ptr<clsQuery>> m_queries;
    QString m_startupQueryName = QStringLiteral("List All Problems");
    Collection<QString> m_viewPaths;
    QString m_startupViewName;
};
