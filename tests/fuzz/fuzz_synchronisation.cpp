// The synchronisation of a project database by group checksums, reading the
// server's replies: the last report number, the checksums of the groups and
// of each report of a group that differs, the report lists of the batches;
// and the refresh of the users table with its reply. A report is written only
// under a number asked for. The replies come over
// HTTP from a loopback server.
//
// The first byte chooses the synchronisation (even) or the users table
// (odd); the rest are the replies in order, separated by NUL bytes. The
// database must stay whole, and nothing but it and the settings file may be
// written.
#include "FuzzSupport.h"
#include "QuerySql.h"
#include "ReplyServer.h"

#include "cache/clsProjectDB.h"
#include "core/Globals.h"
#include "core/Mutex.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/ProblemListWindow.h"
#include "startup/InetComm.h"
#include "startup/ManageCache.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

namespace {

// Requests of one synchronisation: a hundred groups of reports that all
// differ send some hundreds.
constexpr int kMaxRequests = 2000;

const QString kSubdir = QStringLiteral("proj");

QString templatePath()
{
    return fuzz::Root() + QStringLiteral("/fixed/sync-template.mdb");
}

clsProjectConfiguration& project()
{
    static clsProjectConfiguration p = [] {
        clsProjectConfiguration c = fuzz::QueryProject();
        c.SetPathname(fuzz::CacheDir() + u'/' + kSubdir + u'/' + kSubdir + QStringLiteral(".cfg"));
        return c;
    }();
    return p;
}

void expectWholeDatabase(const QString& path)
{
    clsProjectDB db;
    QString result;
    fuzz::Expected([&] {
        db.OpenDb(path, dbReadShared);
        QSqlQuery q = db.DoQuery(QStringLiteral("PRAGMA integrity_check"));
        result = q.next() ? q.value(0).toString() : QString();
        q.finish();
        db.CloseDb();
    });
    if (result != u"ok")
        fuzz::Fail("the synchronisation left the database damaged", result);
}

// The synchronisation writes a report only under a number it asked for, and
// it asks for none below 1: whatever the replies, no such row is left.
void expectNoRowBelowOne(const QString& path)
{
    clsProjectDB db;
    qint32 rows = 0;
    fuzz::Expected([&] {
        db.OpenDb(path, dbReadShared);
        QSqlQuery q = db.DoQuery(QStringLiteral("SELECT count(*) FROM [Problem Reports] WHERE Number < 1"));
        rows = q.next() ? q.value(0).toInt() : 0;
        q.finish();
        db.CloseDb();
    });
    if (rows != 0)
        fuzz::Fail("the synchronisation wrote a report under a number it never asked for", QString::number(rows));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::Init(argc, argv);
    fuzz::ResetQueryModel();
    QDir().mkpath(fuzz::Root() + QStringLiteral("/fixed"));
    fuzz::MakeProjectDatabase(templatePath(), 30);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t choice = fuzz::TakeByte(data, size);
    fuzz::Reset();
    ResetFormsState();
    Mutex::ResetHeldLocks();
    const QString folder = fuzz::CacheDir() + u'/' + kSubdir;
    QDir().mkpath(folder);
    const QString mdb = project().MdbPathname();
    if (!QFile::copy(templatePath(), mdb))
        fuzz::Fail("can't copy the template database", mdb);
    fuzz::ServeReplies(fuzz::ReplyPieces(data, size), kMaxRequests);

    if (choice % 2 == 0)
        fuzz::Expected([] { ManageCache::UpdateMdbFile(project().DbFilenameMdb(), project()); });
    else
        fuzz::Expected([] { ManageCache::UpdateUsersTable(kSubdir); });

    if (InetComm::Inet().StillExecuting())
        fuzz::Fail("a request is still running after the synchronisation returned");
    if (RunState().gintInetInUse != 0)
        fuzz::Fail("the synchronisation kept the transport reserved");
    expectWholeDatabase(mdb);
    expectNoRowBelowOne(mdb);
    // A value the database refuses is logged in the cache folder's error log.
    fuzz::ExpectOnlyFiles({QStringLiteral("program/VANTERM.INI"), QStringLiteral("program/VANTRELDB/proj/proj.mdb*"),
                           QStringLiteral("program/VANTRELDB/VantrelErrors.Log")});
    return 0;
}
