/*
 * Sets up a throw-away program folder with one project for a list test, and builds the files,
 * views and queries such tests work on. The constructor points the global settings at the
 * temporary folder first, then fills the configuration, and creates the database last because
 * CreateDb is given the finished configuration. Settings and program state are shared by the whole
 * process, so two fixtures alive at once would overwrite each other's. The destructor resets the
 * program state for the next test.
 */
#pragma once

#include "cache/clsProjectDB.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/Mutex.h"
#include "core/ProgramState.h"
#include "model/ClientSubs_Fields.h"
#include "model/GLOBAL.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/ProblemListWindow.h"
#include "model/query/Query.h"
#include "model/query/View.h"
#include "tests/model/ConfigFixtures.h"
#include "tests/support/ReportRows.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <memory>

namespace fixtures {

// A program folder with a cache folder holding the project "DEMO" (display
// name "Demo Project") and its database, whose configuration has a custom
// field of each data type: Severity (a choice), Cost, Due and Urgent. Fresh
// program state; the end of the program is counted, not carried out.
struct ListProject {
    ListProject()
    {
        // The default locale belongs to the whole process and decides the decimal sign in row
        // texts, so it is not left to the machine's setting.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ProgramState::Reset();
        Settings().gstrProgramDirectory = dir.path();
        Settings().gstrDatabaseHome = dir.path() + QStringLiteral("/VANTRELDB");
        Settings().gstrUserName = QStringLiteral("pat");
        RunState().gstrConnectionState = QStringLiteral("Connected");
        QDir().mkpath(Settings().gstrDatabaseHome + QStringLiteral("/DEMO"));
        buildStandardFields();
        project = std::make_shared<clsProjectConfiguration>();
        project->SetPathname(Settings().gstrDatabaseHome + QStringLiteral("/DEMO/DEMO.cfg"));
        project->Name = QStringLiteral("Demo Project");
        project->Assigner = QStringLiteral("boss");
        project->Closer = QStringLiteral("boss");
        add(*project, field("Severity", FieldTypes::TextChoiceRestricted, "1"));
        add(*project, field("Cost", FieldTypes::Number, "2"));
        add(*project, field("Due", FieldTypes::Date, "3"));
        add(*project, field("Urgent", FieldTypes::Checkbox, "5A"));
        View::MakeDefaultView();
        Query::InitQuerySettings();
        // Has to follow MakeDefaultView, or this would copy whatever default view stood there
        // before.
        VIEW().gobjLastUsedView = VIEW().gobjDefaultView;
        // The callback holds a bare pointer to this fixture and must not be called once the
        // fixture is gone.
        FORMS().QuitProgram = [this] { ++quits; };
        clsProjectDB().CreateDb(project->MdbPathname(), *project);
    }

    // The body runs before the members are destroyed, so the state is reset while the folder still
    // exists.
    ~ListProject() { ProgramState::Reset(); }

    QString path(const QString& relative) const { return dir.path() + u'/' + relative; }

    // The marker tells a file that cannot be opened from an empty one, which gives an empty
    // string.
    QString readFile(const QString& relative) const
    {
        QFile f(path(relative));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QStringLiteral("<missing>");
    }

    void writeFile(const QString& relative, const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile f(path(relative));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }

    // A view of the given fields, each 1005 twips wide.
    static std::shared_ptr<clsView> view(const QString& name, const QStringList& fields)
    {
        auto v = std::make_shared<clsView>();
        v->Name = name;
        v->Width = 9600.0;
        for (const QString& f : fields) {
            auto vf = std::make_shared<clsViewField>();
            vf->Name = f;
            vf->Width = 1005;
            // The field's name is also its key, so a column can be fetched by name or by position.
            v->ViewFields.Add(vf, f);
        }
        return v;
    }

    static std::shared_ptr<clsQuery> query(const QString& name, const QString& view = Local::ResolveLocString(4808))
    {
        auto q = std::make_shared<clsQuery>();
        q->Name = name;
        q->View = view;
        return q;
    }

    QTemporaryDir dir;
    std::shared_ptr<clsProjectConfiguration> project;
    int quits = 0;
};

} // namespace fixtures
