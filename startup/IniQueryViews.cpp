#include "startup/IniQueryViews.h"

#include "core/ProgramState.h"

#include <QFileInfo>

namespace {
IniQueryViews* g_installed = nullptr;

// A saved query or view file is named after its query or view.
QString nameOfFile(const QString& path)
{
    const QFileInfo info(path);
    // Only the last suffix goes, so "Open.Mine.txt" gives "Open.Mine"; a missing file or a folder
    // gives an empty name, which callers skip.
    return info.isFile() ? info.completeBaseName() : QString();
}
} // namespace

IniQueryViews& IniQueryViews::current()
{
    // Lives until the program ends, so its lists are still there when an installed implementation
    // is removed.
    static IniQueryViewsStandIn standIn;
    return g_installed ? *g_installed : standIn;
}

void IniQueryViews::install(IniQueryViews* p)
{
    g_installed = p;
}

std::shared_ptr<clsQuery> IniQueryViewsStandIn::ReadQueryFile(const QString& path)
{
    const QString name = nameOfFile(path);
    if (name.isEmpty())
        return nullptr;
    auto query = std::make_shared<clsQuery>();
    query->Name = name;
    query->Pathname = path;
    return query;
}

void IniQueryViewsStandIn::ReadIniQuery(TextFileReader& file, clsQuery& query, const QString& name)
{
    query.Name = name;
    // Stops only at an exact, lower-case match, leaving the reader just past the block.
    while (file.ReadLine() != u"endquery") {
    }
}

void IniQueryViewsStandIn::ClearSavedViews()
{
    m_viewPaths.Clear();
}

void IniQueryViewsStandIn::AddSavedViewFile(const QString& path)
{
    const QString name = nameOfFile(path);
    if (!name.isEmpty())
        m_viewPaths.Add(path, name);
}

QStringList IniQueryViewsStandIn::SavedViewPathnames()
{
    QStringList paths;
    for (const QString& p : m_viewPaths)
        paths.append(p);
    return paths;
}

namespace {
// Runs during static initialisation; the hook is added only if AddReset returns true.
const bool registered = ProgramState::AddReset([] { g_installed = nullptr; }) &&
                        ProgramState::AddHook("IniQueryViews", [] { return g_installed != nullptr; });
} // namespace
