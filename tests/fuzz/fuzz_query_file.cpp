// A saved query file (".qxq"): read as the settings file's "queryfile="
// lines read it, checked as a Query menu item is, and, when it may run, the
// list window's statement for it run on a project database. A query that may run must make sound
// SQL when its condition is well formed; a query that reads must write and
// read back the same.
#include "FuzzSupport.h"
#include "QuerySql.h"

#include "model/config/clsProjectConfiguration.h"
#include "model/query/ProblemListWindow.h"
#include "model/query/Query.h"
#include "model/query/View.h"

#include <QDir>
#include <QFile>

namespace {

bool sameQuery(const clsQuery& a, const clsQuery& b)
{
    if (a.Name != b.Name || a.View != b.View || a.Condition != b.Condition || a.Rules.Count() != b.Rules.Count())
        return false;
    for (qint32 i = 1; i <= a.Rules.Count(); ++i) {
        const clsQueryRule& x = *a.Rules.Item(i);
        const clsQueryRule& y = *b.Rules.Item(i);
        if (x.Letter != y.Letter || x.FieldName != y.FieldName || x.Relation != y.Relation || x.FieldValue != y.FieldValue)
            return false;
    }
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
    const QString folder = fuzz::ProgramDir() + QStringLiteral("/Queries");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/input.qxq");
    fuzz::WriteFile(path, QByteArrayView(data, qsizetype(size)));

    const std::shared_ptr<clsQuery> query = Query::ReadQueryFile(path);
    if (!query)
        return 0;
    // The statement as the list window builds it, with the default view.
    const clsProjectConfiguration& project = fuzz::QueryProject();
    QString message;
    const bool valid = Query::QueryIsValid(*query, project, message);
    std::shared_ptr<clsView> view = VIEW().gobjDefaultView;
    std::optional<QString> sql;
    VanError error(0, {});
    if (!fuzz::Expected([&] { sql = ProblemList::QueryViewStatement(*query, view, project); }, &error) && valid)
        fuzz::Fail("a query found valid fails to make its SQL", error.Description);
    if (sql) {
        QSet<QString> columns{QStringLiteral("Number")};
        for (const auto& f : view->ViewFields)
            columns.insert(f->Name);
        for (const auto& r : query->Rules)
            columns.insert(r->FieldName);
        const fuzz::SqlRun run = fuzz::RunSelect(*sql, columns);
        if (!run.ok && valid && fuzz::ConditionIsWellFormed(query->Condition))
            fuzz::Fail("a valid query with a well-formed condition makes broken SQL", run.error + QStringLiteral("\n") + *sql);
    }

    // Saved again under its name, as the query editor saves it.
    if (!query->FileProblem().isEmpty())
        return 0;
    if (!Query::SaveQueryFile(*query))
        return 0;
    // What the program saves is its user's alone, whatever the umask.
    if (QFile::permissions(query->Pathname) & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther))
        fuzz::Fail("a saved file is left to other users", query->Pathname);
    clsQuery again;
    if (!fuzz::Expected([&] { again.ReadFromFile(query->Pathname); }, &error))
        fuzz::Fail("a query written from one read does not read back", error.Description);
    if (!sameQuery(*query, again))
        fuzz::Fail("writing and reading a query changes it", QString::fromLatin1(fuzz::ReadFile(query->Pathname)));
    fuzz::ExpectOnlyFiles({QStringLiteral("program/Queries/*.qxq")});
    return 0;
}
