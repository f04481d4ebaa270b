// A saved view file (".qxv"): read as the settings file's "viewfile=" lines
// and the last-used view "Current View.qxv" are read, checked as a View menu
// item is, and the list window's statement for it run on a project database. A valid view must
// make sound SQL; a view that reads must write and read back the same.
#include "FuzzSupport.h"
#include "QuerySql.h"

#include "core/UTIL.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/SharedSubs.h"
#include "model/query/ProblemListWindow.h"
#include "model/query/Query.h"
#include "model/query/View.h"

#include <QDir>
#include <QFile>

namespace {

bool sameView(const clsView& a, const clsView& b)
{
    if (a.Name != b.Name || a.WidthText() != b.WidthText() || a.SortField1 != b.SortField1 ||
        a.SortField2 != b.SortField2 || a.SortField3 != b.SortField3 || a.SortDirection1 != b.SortDirection1 ||
        a.SortDirection2 != b.SortDirection2 || a.SortDirection3 != b.SortDirection3 ||
        a.ViewFields.Count() != b.ViewFields.Count())
        return false;
    for (qint32 i = 1; i <= a.ViewFields.Count(); ++i)
        if (a.ViewFields.Item(i)->Name != b.ViewFields.Item(i)->Name ||
            a.ViewFields.Item(i)->Width != b.ViewFields.Item(i)->Width)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::Init(argc, argv);
    fuzz::ResetQueryModel();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Reset();
    fuzz::ResetQueryModel();
    const QString folder = fuzz::ProgramDir() + QStringLiteral("/Views");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/Current View.qxv");
    fuzz::WriteFile(path, QByteArrayView(data, qsizetype(size)));

    const std::shared_ptr<clsView> view = View::ReadViewFile(path);
    if (!view)
        return 0;
    // The same file as the last-used view, and as the start-up view by its name.
    VIEW().gcolSavedViews.Add(view, view->Name);
    VIEW().gstrStartupViewName = view->Name;
    fuzz::Expected(View::InitViewSetting);

    // The statement as the list window builds it, with the query that lists all.
    const clsProjectConfiguration& project = fuzz::QueryProject();
    QString message;
    if (SharedSubs::ViewIsValid(*view, project, message)) {
        Query::InitQuerySettings();
        std::shared_ptr<clsView> shown = view;
        std::optional<QString> sql;
        VanError error(0, {});
        if (!fuzz::Expected([&] { sql = ProblemList::QueryViewStatement(*QRY().gobjListAllProblemsQuery, shown, project); },
                            &error) || !sql)
            fuzz::Fail("a view found valid fails to make its SQL", error.Description);
        if (shown != view)
            fuzz::Fail("a view found valid is not shown");
        QSet<QString> columns{QStringLiteral("Number")};
        for (const auto& f : view->ViewFields)
            columns.insert(f->Name);
        for (const QString* sort : {&view->SortField1, &view->SortField2, &view->SortField3})
            columns.insert(*sort);
        const fuzz::SqlRun run = fuzz::RunSelect(*sql, columns);
        if (!run.ok)
            fuzz::Fail("a valid view makes broken SQL", run.error + QStringLiteral("\n") + *sql);
    }

    // The list window keeps its width as a number.
    if (const std::optional<double> width = UTIL::TryVal(view->WidthText()))
        view->Width = *width;
    View::SaveViewFile(*view);
    // Written under a decimal-comma locale, the file is the same and reads
    // back the same anywhere.
    const QByteArray written = fuzz::ReadFile(view->Pathname);
    fuzz::UnderDecimalComma([&] { View::SaveViewFile(*view); });
    if (fuzz::ReadFile(view->Pathname) != written)
        fuzz::Fail("a view is written otherwise where the decimal sign is a comma",
                   QString::fromLatin1(written + "\n----\n" + fuzz::ReadFile(view->Pathname)));
    clsView again;
    // What the program saves is its user's alone, whatever the umask.
    if (QFile::permissions(view->Pathname) & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther))
        fuzz::Fail("a saved file is left to other users", view->Pathname);
    VanError error(0, {});
    if (!fuzz::Expected([&] { again.ReadFromFile(view->Pathname); }, &error))
        return 0; // the write failed and was shown
    if (!sameView(*view, again))
        fuzz::Fail("writing and reading a view changes it", QString::fromLatin1(fuzz::ReadFile(view->Pathname)));
    fuzz::ExpectOnlyFiles({QStringLiteral("program/Views/*.qxv")});
    return 0;
}
