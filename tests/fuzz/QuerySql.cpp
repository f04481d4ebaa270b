/*
 * Gives the query targets one fixed project, a small in-memory database made from it, and a
 * guarded way to run a statement on that database. The database is built at the first call of
 * database() and then shared by later inputs. RunSelect has SQLite's authorizer judge each access
 * while the statement is compiled, and steps the statement only if nothing was refused.
 * MakeProjectDatabase is a separate path that leaves a file on disk.
 */
#include "QuerySql.h"

#include "FuzzSupport.h"

#include "cache/JetSql.h"
#include "cache/clsProjectDB.h"
#include "model/ClientSubs_Fields.h"
#include "model/GLOBAL.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/Query.h"
#include "model/query/QueryCondition.h"
#include "model/query/View.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

namespace {

const QString kConnection = QStringLiteral("fuzz-query");

std::shared_ptr<clsCustomFieldDefinition> field(const QString& name, const QString& type)
{
    auto f = std::make_shared<clsCustomFieldDefinition>();
    f->Name = name;
    f->Label = name;
    f->FieldType = type;
    f->DataType = FieldTypes::DataTypeOf(type);
    return f;
}

clsProjectConfiguration makeProject()
{
    clsProjectConfiguration c;
    // database() inserts into columns of these names, so a field renamed here must be renamed
    // there too. The name with an apostrophe and a blank makes quoting matter.
    for (const auto& f : {field(QStringLiteral("Severity"), FieldTypes::TextChoiceRestricted),
                          field(QStringLiteral("Cost"), FieldTypes::Number), field(QStringLiteral("Due"), FieldTypes::Date),
                          field(QStringLiteral("Urgent"), FieldTypes::Checkbox),
                          field(QStringLiteral("Area"), FieldTypes::SubchoiceUnrestricted),
                          field(QStringLiteral("It's odd"), FieldTypes::Text)}) {
        c.CustomFields.Add(f, f->Name);
        c.ActiveCustomFields.Add(f, f->Name);
    }
    return c;
}

sqlite3* handleOf(const QSqlDatabase& db)
{
    const QVariant h = db.driver()->handle();
    // The variant holds the sqlite3* itself, so constData() points at that pointer and needs one
    // dereference. The connection still owns the handle.
    return *static_cast<sqlite3* const*>(h.constData());
}

// A project database made with the project's design, a few reports in it,
// copied into memory.
QSqlDatabase& database()
{
    static QSqlDatabase db = [] {
        const QString folder = fuzz::Root() + QStringLiteral("/fixed");
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/proj.mdb");
        QFile::remove(path);
        {
            clsProjectDB maker;
            maker.CreateDb(path, fuzz::QueryProject());
            maker.OpenDb(path, dbReadWriteShared);
            QSqlQuery q(maker.Connection());
            // One full row and one mostly NULL, whose title holds a quote, brackets and a percent
            // sign, which SQL text or a LIKE pattern can treat specially.
            const char* rows[] = {
                "INSERT INTO [Problem Reports] ([Number], [Title], [OrigDate], [Priority], [StatusId], [Assigned To], "
                "[Severity], [Cost], [Due], [Urgent], [Area], [It's odd], [Details]) VALUES "
                "(1, 'Crash on start', 38000.5, 1, 1, 'ann', 'High', 10.5, 38001, 1, 'Disk', 'x', 'first')",
                "INSERT INTO [Problem Reports] ([Number], [Title], [OrigDate], [Priority], [StatusId], [Assigned To], "
                "[Severity], [Cost], [Due], [Urgent], [Area], [It's odd], [Details]) VALUES "
                "(2, 'O''Brien [x] 100%', NULL, 3, 4, NULL, NULL, NULL, NULL, 0, NULL, NULL, NULL)",
            };
            for (const char* sql : rows)
                if (!q.exec(QString::fromLatin1(sql)))
                    fuzz::Fail("can't fill the test database", QString::fromLatin1(sql));
            maker.CloseDb();
        }
        QSqlDatabase memory = JetSql::Open(kConnection, QStringLiteral(":memory:"));
        sqlite3* file = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &file, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            fuzz::Fail("can't open the test database", path);
        // The backup replaces the whole content of the memory database. A step of -1 copies all
        // pages at once and ends with SQLITE_DONE, not SQLITE_OK.
        sqlite3_backup* copy = sqlite3_backup_init(handleOf(memory), "main", file, "main");
        if (!copy || sqlite3_backup_step(copy, -1) != SQLITE_DONE)
            fuzz::Fail("can't copy the test database into memory", path);
        // The backup must be finished first: SQLite doesn't close a connection that still has one
        // open.
        sqlite3_backup_finish(copy);
        sqlite3_close(file);
        return memory;
    }();
    return db;
}

// Passed to authorize() for one compilation. The column names must be in lower case, and an empty
// refused means that nothing was denied.
struct Authorizer {
    const QSet<QString>* columns = nullptr;
    QString refused;
};

int authorize(void* data, int action, const char* a, const char* b, const char*, const char*)
{
    auto* auth = static_cast<Authorizer*>(data);
    const QString first = QString::fromUtf8(a ? a : "");
    const QString second = QString::fromUtf8(b ? b : "");
    switch (action) {
    case SQLITE_SELECT:
        return SQLITE_OK;
    case SQLITE_READ:
        // With only "title" in the set, reading Title passes, while reading Cost is refused as
        // "action 20 (Problem Reports, Cost)".
        if ((first == u"Problem Reports" || first == u"StatusLookup") &&
            // A table joined without a column of it read is named with no column.
            (second.isEmpty() || second == u"StatusId" || auth->columns->contains(second.toLower())))
            return SQLITE_OK;
        break;
    case SQLITE_FUNCTION:
        // SQLite reports the LIKE operator as a call of the function "like", named in the second
        // argument.
        if (second.compare(QLatin1String("like"), Qt::CaseInsensitive) == 0)
            return SQLITE_OK;
        break;
    default:
        break;
    }
    // Keeps the first refusal, the one reported.
    if (auth->refused.isEmpty())
        auth->refused = QStringLiteral("action %1 (%2, %3)").arg(action).arg(first, second);
    return SQLITE_DENY;
}

} // namespace

void fuzz::MakeProjectDatabase(const QString& path, int reportCount)
{
    QFile::remove(path);
    clsProjectDB db;
    db.CreateDb(path, QueryProject());
    db.OpenDb(path, dbReadWriteExclusive);
    for (qint32 n = 1; n <= reportCount; ++n) {
        clsProblemReport r;
        r.Number = n;
        r.Title = QStringLiteral("Report %1").arg(n);
        // Cycles through 1 to 8: report 1 gets 2, report 7 gets 8, report 8 gets 1.
        r.Status = qint16(n % 8 + 1);
        r.Originator = QStringLiteral("ann");
        db.UpdateProblemReport(r, QueryProject());
    }
    db.UpdateUsersTable(QStringLiteral("ann;bob;fuzzer;"));
    db.CloseDb();
}

void fuzz::ResetQueryModel()
{
    ResetGlobalState();
    ResetQueryState();
    ResetViewState();
    GLB().gcolStandardFields = std::make_shared<StandardFieldCollection>(ClientSubs::InitStandardFieldCollection());
    View::MakeDefaultView();
    // Builds the database at the first reset. Later resets leave it as it is, which works because
    // RunSelect lets no statement write.
    database();
}

const clsProjectConfiguration& fuzz::QueryProject()
{
    static const clsProjectConfiguration project = makeProject();
    return project;
}

fuzz::SqlRun fuzz::RunSelect(const QString& sql, const QSet<QString>& columns)
{
    sqlite3* db = handleOf(database());
    QSet<QString> lower;
    for (const QString& c : columns)
        lower.insert(c.toLower());
    Authorizer auth{&lower, {}};
    sqlite3_set_authorizer(db, authorize, &auth);

    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, &tail);
    // The authorizer points at locals of this call, so it must be gone before any return.
    sqlite3_set_authorizer(db, nullptr, nullptr);
    // Tested before rc, because a denial also makes the compilation fail and would otherwise pass
    // for an ordinary SQL error.
    if (!auth.refused.isEmpty()) {
        sqlite3_finalize(stmt);
        Fail("outside input changed what the SQL does", auth.refused + QStringLiteral("\n") + sql);
    }
    SqlRun run;
    // Empty text compiles to SQLITE_OK with no statement; that too leaves ok false.
    if (rc != SQLITE_OK || !stmt) {
        run.error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        return run;
    }
    // The tail starts behind the first statement. Blanks after "SELECT 1;" are accepted, anything
    // more is not.
    if (tail && !QByteArray(tail).trimmed().isEmpty()) {
        sqlite3_finalize(stmt);
        Fail("the SQL holds more than one statement", sql);
    }
    int step = SQLITE_ROW;
    // Stops after 100 steps so that a large join can't stall a run; a statement cut off there
    // still counts as ok.
    for (int rows = 0; rows < 100 && step == SQLITE_ROW; ++rows)
        step = sqlite3_step(stmt);
    if (step != SQLITE_ROW && step != SQLITE_DONE)
        run.error = QString::fromUtf8(sqlite3_errmsg(db));
    else
        run.ok = true;
    sqlite3_finalize(stmt);
    return run;
}

bool fuzz::ConditionIsWellFormed(const QString& condition)
{
    // The checks stop at the first failure, so token order is tested only on balanced text with
    // valid tokens.
    return QueryCondition::VerifyParenthesesAreBalanced(condition) && !QueryCondition::FirstInvalidToken(condition) &&
           QueryCondition::VerifyTokensInValidOrder(condition);
}
