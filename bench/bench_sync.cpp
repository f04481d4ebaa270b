// Synchronising a project database with the stand-in server on loopback, for
// projects of 10,000 and 100,000 reports: the first synchronisation of an
// empty cache (also with 5,000 cached attachment folders, 10,000 reports
// only), one with nothing changed, one with 1% of the reports changed, and
// the floor of the first one measured in the same run: the same report
// lists fetched with plain requests and the same rows inserted in one
// transaction, through Qt's SQL layer and through SQLite's own interface.
// Each reports its requests, bytes received, wall time, the peak memory of
// the process and the CPU time of the client process (the server runs in a
// process of its own) during the run; the floors also the time spent
// inserting.
// Last, the memory of filling a list window's cache of 10,000 and 100,000
// reports: three fills one after another by opening the project (as start-up
// does), and by the list's Refresh from an empty cache and from one put aside
// (moved away and made again, as a damaged cache is). After each fill: the
// peak and the resident memory, the resident memory once the allocator has
// given its free memory back, and the heap still in use. Run them alone, each
// in a process of its own, for figures that do not carry the other runs:
// --benchmark_filter=BM_Fill/kind:0/reports:100000 (start-up), kind:1
// (Refresh, empty), kind:2 (Refresh, put aside).
#include "bench/BenchSize.h"
#include "cache/DbTransaction.h"
#include "cache/clsProjectDB.h"
#include "core/Codec.h"
#include "core/ConnectionStates.h"
#include "core/Globals.h"
#include "core/Mutex.h"
#include "core/Paths.h"
#include "core/ProgramState.h"
#include "core/UserPrompt.h"
#include "core/gui/ActiveForm.h"
#include "model/LinkServices.h"
#include "model/config/CONFIG.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/QXFILE.h"
#include "model/system/KEY.h"
#include "startup/ClientSubs_Cache.h"
#include "startup/InetComm.h"
#include "startup/Interface.h"
#include "startup/KELD.h"
#include "startup/ManageCache.h"
#include "startup/clsWebInterface.h"
#include "tests/support/CacheClient.h"
#include "tests/support/ServerListWindow.h"
#include "tests/support/ServerProcess.h"
#include "ui/list/frmProblemList.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The project of the runs at one size; 1,000 reports under the test suite.
const int SmallProject = benchsize::Pick(10000, 1000);

[[noreturn]] void die(const QString& what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::abort();
}

// Peak resident memory since the last reset, in MB (Linux).
void resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}
double statusMB(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key(field);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}
double peakMemoryMB()
{
    return statusMB("VmHWM:");
}
double residentMemoryMB()
{
    return statusMB("VmRSS:");
}

// CPU time of this process, all its threads, in seconds; the part spent in
// the kernel on its behalf.
double processCpuSeconds(double* kernel = nullptr)
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    if (kernel)
        *kernel = double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) / 1e6;
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// One server with its data folder and request log, and a client cache, per
// project size; made on first use and kept for the whole run.
struct Setup {
    std::unique_ptr<ServerProcess> server;
    QTemporaryDir logDir;
    QTemporaryDir cache;
    QTemporaryDir program;
    std::shared_ptr<clsProjectConfiguration> project;
    qint64 logPos = 0;

    QString logPath() const { return logDir.filePath(QStringLiteral("requests.log")); }

    // Requests and reply bytes the server logged since the last call.
    std::pair<qint64, qint64> traffic()
    {
        QFile f(logPath());
        qint64 requests = 0;
        qint64 bytes = 0;
        if (f.open(QIODevice::ReadOnly) && f.seek(logPos)) {
            const QByteArray text = f.readAll();
            logPos += text.size();
            for (const QByteArray& line : text.split('\n')) {
                const qsizetype at = line.indexOf(" bytes ");
                if (at < 0)
                    continue;
                ++requests;
                bytes += line.left(at).split(' ').last().toLongLong();
            }
        }
        return {requests, bytes};
    }

    void useGlobals()
    {
        ResetSettings();
        ResetRunState();
        Mutex::ResetHeldLocks();
        UseServerWithCache(*server, cache.path(), program.path());
        Link().UpdateDbFile = [](const QString& name) { ManageCache::UpdateDbFile(name); };
    }

    void freshDatabase()
    {
        QFile::remove(project->MdbPathname());
        clsProjectDB().CreateDb(project->MdbPathname(), *project);
    }
};

Setup& setupFor(int reports)
{
    static std::map<int, std::unique_ptr<Setup>> setups;
    auto& s = setups[reports];
    if (!s) {
        s = std::make_unique<Setup>();
        ServerProcess::Options options;
        options.reports = reports;
        options.serveArgs = {QStringLiteral("--log"), s->logPath()};
        s->server = std::make_unique<ServerProcess>(options);
        s->server->start();
        s->useGlobals();
        KEY::ResetState();
        ManageCache::UpdateDbFile(KEY::SystemConfigurationFileName());
        KEY::Get_System_Configuration_32(s->cache.filePath(KEY::SystemConfigurationFileName()));
        s->project = CONFIG::GetProjectConfiguration(QStringLiteral("DEMO"));
        s->freshDatabase();
    }
    s->useGlobals();
    // The design of the cached database is the configuration's.
    const QString key = s->project->DbFilenameCfg().toLower();
    auto record = std::make_shared<clsCustomFieldsVersion>();
    record->DbFilename = key;
    record->Version = QString::number(s->project->CustomFieldsVersion);
    Settings().gcolCustomFieldsVersions.Add(record, key);
    return *s;
}

// What the last timed run cost the client process, and the kernel part.
double lastCpuSeconds = 0;
double lastKernelSeconds = 0;

void report(benchmark::State& state, Setup& s, double ms, qint64 reports = 0)
{
    const auto [requests, bytes] = s.traffic();
    state.SetIterationTime(ms / 1000.0);
    state.counters["requests"] = double(requests);
    state.counters["MB_received"] = double(bytes) / 1e6;
    state.counters["peak_MB"] = peakMemoryMB();
    state.counters["wall_s"] = ms / 1000.0;
    state.counters["client_cpu_s"] = lastCpuSeconds;
    state.counters["client_kernel_s"] = lastKernelSeconds;
    if (reports > 0)
        state.counters["cpu_us_per_report"] = lastCpuSeconds * 1e6 / double(reports);
}

template <class F>
double timed(F&& f)
{
    resetPeakMemory();
    double kernel = 0;
    const double cpu = processCpuSeconds(&kernel);
    QElapsedTimer t;
    t.start();
    // Under valgrind --tool=callgrind --collect-atstart=no, the instructions
    // of the timed part alone are counted.
    CALLGRIND_TOGGLE_COLLECT;
    f();
    CALLGRIND_TOGGLE_COLLECT;
    const double ms = double(t.nsecsElapsed()) / 1e6;
    double kernelAfter = 0;
    lastCpuSeconds = processCpuSeconds(&kernelAfter) - cpu;
    lastKernelSeconds = kernelAfter - kernel;
    return ms;
}

// Seconds spent in the parts of a run that a clock was given to.
class Stopwatch {
public:
    template <class F>
    void time(F&& f)
    {
        QElapsedTimer t;
        t.start();
        f();
        m_ns += t.nsecsElapsed();
    }
    double seconds() const { return double(m_ns) / 1e9; }

private:
    qint64 m_ns = 0;
};

void sync(Setup& s)
{
    ManageCache::UpdateMdbFile(s.project->DbFilenameMdb(), *s.project);
}

// Whether the cached database holds every report of the project.
bool wholeCache(Setup& s, qint64 reports)
{
    ProjectDbConnection c(s.project->MdbPathname(), dbReadWriteShared);
    QSqlQuery q(c.db());
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM [Problem Reports]")) && q.next() && q.value(0).toLongLong() == reports;
}

void BM_FullSync(benchmark::State& state)
{
    Setup& s = setupFor(int(state.range(0)));
    for (auto _ : state) {
        s.freshDatabase();
        s.traffic();
        report(state, s, timed([&] { sync(s); }), state.range(0));
        if (!wholeCache(s, state.range(0)))
            state.SkipWithError("the cache does not hold every report");
    }
}

// The first synchronisation again, with the attachment folders of every
// other report already in the cache (files opened before the cache was made
// again): most reports have none, and a folder listing per report written
// would grow with the square of the project.
void BM_FullSyncCachedFolders(benchmark::State& state)
{
    Setup& s = setupFor(int(state.range(0)));
    QDir attachments(s.project->DirPath() + QStringLiteral("/Attachments"));
    for (qint32 n = 1; n <= state.range(0); n += 2)
        attachments.mkpath(QString::number(n));
    for (auto _ : state) {
        s.freshDatabase();
        s.traffic();
        report(state, s, timed([&] { sync(s); }), state.range(0));
        if (!wholeCache(s, state.range(0)))
            state.SkipWithError("the cache does not hold every report");
    }
    state.counters["folders"] = double(attachments.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    attachments.removeRecursively();
}

// The floor: the same report lists fetched ten at a time and the same rows
// inserted in one transaction, with no comparison and no per-report work.
void BM_FullSyncFloor(benchmark::State& state)
{
    Setup& s = setupFor(int(state.range(0)));
    for (auto _ : state) {
        s.freshDatabase();
        s.traffic();
        Stopwatch inserting;
        const double ms = timed([&] {
            clsWebInterface web;
            const qint32 last = web.GetLastQxNumber(QStringLiteral("DEMO")).toInt();
            ProjectDbConnection c(s.project->MdbPathname(), dbReadWriteShared);
            QSqlQuery(c.db()).exec(QStringLiteral("BEGIN"));
            QSqlQuery row(c.db());
            row.prepare(QStringLiteral("INSERT INTO [Problem Reports] (Number, Title, OrigDate, ModDate, Priority, StatusId, "
                                       "Originator, Investigator, Resolver, Verifier, [Assigned To], EstInvHours, "
                                       "EstResHours, EstVerHours, ActInvHours, ActResHours, ActVerHours, Checksum, Details) "
                                       "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
            QSqlQuery tx(c.db());
            tx.prepare(QStringLiteral("INSERT INTO Transactions VALUES (?,?,?,?,?)"));
            QSqlQuery at(c.db());
            at.prepare(QStringLiteral("INSERT INTO Attachments VALUES (?,?,?)"));
            QSqlQuery hl(c.db());
            hl.prepare(QStringLiteral("INSERT INTO Hyperlinks VALUES (?,?,?,?)"));
            for (qint32 first = 1; first <= last; first += 10) {
                QString list;
                for (qint32 n = first; n < first + 10 && n <= last; ++n)
                    list += QString::number(n) + u';';
                QString reply = web.GetProblemReportsXml(QStringLiteral("DEMO"), list);
                reply.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
                const auto reports = QXFILE::ImportReportList(reply);
                inserting.time([&] {
                for (const auto& r : reports) {
                    const QVariantList values{r->Number,     r->Title,      r->OrigDate,   r->ModDate,    r->Priority,
                                              r->Status,     r->Originator, r->Investigator, r->Resolver, r->Verifier,
                                              r->AssignedTo, r->Est_IHours, r->Est_RHours, r->Est_VHours, r->Act_IHours,
                                              r->Act_RHours, r->Act_VHours, r->Checksum,   r->Details};
                    for (int i = 0; i < values.size(); ++i)
                        row.bindValue(i, values[i]);
                    if (!row.exec())
                        die(QStringLiteral("floor insert failed"));
                    for (const auto& t : r->Transactions) {
                        const QVariantList v{t->DateTime, r->Number, t->Transaction.toInt(), t->EndingStatus.toInt(), t->Modifier};
                        for (int i = 0; i < v.size(); ++i)
                            tx.bindValue(i, v[i]);
                        tx.exec();
                    }
                    for (const auto& a : r->Attachments) {
                        at.bindValue(0, r->Number);
                        at.bindValue(1, a->Start());
                        at.bindValue(2, a->Filename());
                        at.exec();
                    }
                    for (const auto& h : r->Hyperlinks) {
                        hl.bindValue(0, r->Number);
                        hl.bindValue(1, h->Start());
                        hl.bindValue(2, h->LinkText());
                        hl.bindValue(3, h->Url());
                        hl.exec();
                    }
                }
                });
            }
            inserting.time([&] { QSqlQuery(c.db()).exec(QStringLiteral("COMMIT")); });
        });
        report(state, s, ms, state.range(0));
        state.counters["insert_s"] = inserting.seconds();
        if (!wholeCache(s, state.range(0)))
            state.SkipWithError("the cache does not hold every report");
    }
    // Leave a synchronised cache for the benchmarks that follow.
    s.freshDatabase();
    sync(s);
}

// A statement of SQLite's own interface, prepared once and run per row.
class Statement {
public:
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr) != SQLITE_OK)
            die(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int i, qint64 v)
    {
        sqlite3_bind_int64(m_stmt, i, v);
        return *this;
    }
    Statement& bind(int i, double v)
    {
        sqlite3_bind_double(m_stmt, i, v);
        return *this;
    }
    Statement& bind(int i, const QString& v)
    {
        sqlite3_bind_text16(m_stmt, i, v.utf16(), int(v.size() * 2), SQLITE_STATIC);
        return *this;
    }
    void run()
    {
        if (sqlite3_step(m_stmt) != SQLITE_DONE)
            die(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_stmt))));
        sqlite3_reset(m_stmt);
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// The floor again with the rows inserted through SQLite's own interface, on a
// connection opened as the program opens its own: what SQLite itself allows.
void BM_FullSyncFloorCApi(benchmark::State& state)
{
    Setup& s = setupFor(int(state.range(0)));
    for (auto _ : state) {
        s.freshDatabase();
        s.traffic();
        Stopwatch inserting;
        const double ms = timed([&] {
            clsWebInterface web;
            const qint32 last = web.GetLastQxNumber(QStringLiteral("DEMO")).toInt();
            ProjectDbConnection c(s.project->MdbPathname(), dbReadWriteShared);
            sqlite3* db = *static_cast<sqlite3* const*>(c.db().driver()->handle().constData());
            Statement begin(db, "BEGIN");
            Statement commit(db, "COMMIT");
            Statement row(db, "INSERT INTO [Problem Reports] (Number, Title, OrigDate, ModDate, Priority, StatusId, "
                              "Originator, Investigator, Resolver, Verifier, [Assigned To], EstInvHours, "
                              "EstResHours, EstVerHours, ActInvHours, ActResHours, ActVerHours, Checksum, Details) "
                              "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
            Statement tx(db, "INSERT INTO Transactions VALUES (?,?,?,?,?)");
            Statement at(db, "INSERT INTO Attachments VALUES (?,?,?)");
            Statement hl(db, "INSERT INTO Hyperlinks VALUES (?,?,?,?)");
            inserting.time([&] { begin.run(); });
            for (qint32 first = 1; first <= last; first += 10) {
                QString list;
                for (qint32 n = first; n < first + 10 && n <= last; ++n)
                    list += QString::number(n) + u';';
                QString reply = web.GetProblemReportsXml(QStringLiteral("DEMO"), list);
                reply.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
                const auto reports = QXFILE::ImportReportList(reply);
                inserting.time([&] {
                    for (const auto& r : reports) {
                        row.bind(1, qint64(r->Number))
                            .bind(2, r->Title)
                            .bind(3, r->OrigDate)
                            .bind(4, r->ModDate)
                            .bind(5, qint64(r->Priority))
                            .bind(6, qint64(r->Status))
                            .bind(7, r->Originator)
                            .bind(8, r->Investigator)
                            .bind(9, r->Resolver)
                            .bind(10, r->Verifier)
                            .bind(11, r->AssignedTo)
                            .bind(12, double(r->Est_IHours))
                            .bind(13, double(r->Est_RHours))
                            .bind(14, double(r->Est_VHours))
                            .bind(15, double(r->Act_IHours))
                            .bind(16, double(r->Act_RHours))
                            .bind(17, double(r->Act_VHours))
                            .bind(18, qint64(r->Checksum))
                            .bind(19, r->Details)
                            .run();
                        for (const auto& t : r->Transactions)
                            tx.bind(1, t->DateTime)
                                .bind(2, qint64(r->Number))
                                .bind(3, qint64(t->Transaction.toInt()))
                                .bind(4, qint64(t->EndingStatus.toInt()))
                                .bind(5, t->Modifier)
                                .run();
                        for (const auto& a : r->Attachments)
                            at.bind(1, qint64(r->Number)).bind(2, qint64(a->Start())).bind(3, a->Filename()).run();
                        for (const auto& h : r->Hyperlinks)
                            hl.bind(1, qint64(r->Number))
                                .bind(2, qint64(h->Start()))
                                .bind(3, h->LinkText())
                                .bind(4, h->Url())
                                .run();
                    }
                });
            }
            inserting.time([&] { commit.run(); });
        });
        report(state, s, ms, state.range(0));
        state.counters["insert_s"] = inserting.seconds();
        if (!wholeCache(s, state.range(0)))
            state.SkipWithError("the cache does not hold every report");
    }
    s.freshDatabase();
    sync(s);
}

void BM_NothingChanged(benchmark::State& state)
{
    Setup& s = setupFor(int(state.range(0)));
    sync(s);
    for (auto _ : state) {
        s.traffic();
        report(state, s, timed([&] { sync(s); }));
        if (!wholeCache(s, state.range(0)))
            state.SkipWithError("the cache does not hold every report");
    }
}

// 1% of the reports, spread over the whole project, changed on the server
// by saves as a report window makes them.
void changeOnePercent(Setup& s, int reports, int round)
{
    const QString upload = s.cache.filePath(QStringLiteral("bench.qxx"));
    for (qint32 n = 1 + round % 100; n <= reports; n += 100) {
        auto r = ClientSubs::GetProblemReport(n, *s.project);
        r->Title = QStringLiteral("Changed in round %1").arg(round);
        QXFILE::WriteQxFileXML(upload, *r);
        QFile f(upload);
        if (!f.open(QIODevice::ReadOnly))
            die(QStringLiteral("no upload file"));
        const QString name = QStringLiteral("DEMO\\%1.qxx").arg(n);
        s.server->post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), name}}, "A" + f.readAll());
        const auto saved = s.server->get(QStringLiteral("SaveProblemReport"), {{QStringLiteral("filename"), name},
                                                                              {QStringLiteral("user"), QStringLiteral("admin")},
                                                                              {QStringLiteral("transaction"), QStringLiteral("9")}});
        if (ServerReplyForms::IsError(saved.text()))
            die(saved.text());
    }
}

void BM_OnePercentChanged(benchmark::State& state)
{
    const int reports = int(state.range(0));
    Setup& s = setupFor(reports);
    sync(s);
    int round = 0;
    for (auto _ : state) {
        changeOnePercent(s, reports, ++round);
        s.traffic();
        report(state, s, timed([&] { sync(s); }));
        if (ClientSubs::GetProblemReport(1 + round % 100, *s.project)->Title != QStringLiteral("Changed in round %1").arg(round))
            state.SkipWithError("a changed report was not fetched");
    }
}

// ---- the client's own work per report, without the server ------------------
// The replies of the first 2,000 reports of the 10,000-report project, read as
// the synchronisation reads them (from the reply's bytes to report objects),
// and the reports written into an empty database as it writes them: ten to a
// transaction through one connection. Times are the CPU time of the process.

const qint32 CapturedReports = benchsize::Pick(2000, 200);

const std::vector<QByteArray>& capturedReplies()
{
    static std::vector<QByteArray> replies;
    if (replies.empty()) {
        Setup& s = setupFor(SmallProject);
        for (qint32 first = 1; first <= CapturedReports; first += ManageCache::BatchSize) {
            QString list;
            for (qint32 n = first; n < first + ManageCache::BatchSize; ++n)
                list += QString::number(n) + u';';
            const auto reply = s.server->get(QStringLiteral("GetProblemReportsXml"),
                                             {{QStringLiteral("ProjectSubdir"), QStringLiteral("DEMO")},
                                              {QStringLiteral("ProblemList"), list}});
            if (!reply.delivered)
                die(QStringLiteral("no reply"));
            replies.push_back(reply.body);
        }
    }
    return replies;
}

ProblemReportList readReply(const QByteArray& bytes)
{
    ProblemReportList list;
    for (const auto& report : QXFILE::ImportReportList(Codec::fromCp1252(bytes)))
        list.Add(report);
    return list;
}

void BM_ReadReplies(benchmark::State& state)
{
    const auto& replies = capturedReplies();
    qint64 reports = 0;
    double cpu = 0;
    for (auto _ : state) {
        const double start = processCpuSeconds();
        for (const QByteArray& bytes : replies)
            reports += readReply(bytes).Count();
        cpu += processCpuSeconds() - start;
    }
    state.counters["cpu_us_per_report"] = cpu * 1e6 / double(reports);
}

void BM_WriteReports(benchmark::State& state)
{
    Setup& s = setupFor(SmallProject);
    std::vector<ProblemReportList> batches;
    for (const QByteArray& bytes : capturedReplies())
        batches.push_back(readReply(bytes));
    qint64 reports = 0;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.freshDatabase();
        // The writer changes the reports it writes: each run gets copies.
        std::vector<ProblemReportList> copies;
        for (const auto& batch : batches) {
            ProblemReportList copy;
            for (const auto& r : batch)
                copy.Add(r->Copy());
            copies.push_back(std::move(copy));
        }
        state.ResumeTiming();
        const double start = processCpuSeconds();
        clsProjectDB db;
        db.OpenDb(s.project->MdbPathname(), dbReadWriteExclusive);
        for (const auto& batch : copies) {
            ManageCache::WriteProblemSet(batch, *s.project, db);
            reports += batch.Count();
        }
        db.CloseDb();
        cpu += processCpuSeconds() - start;
    }
    state.counters["cpu_us_per_report"] = cpu * 1e6 / double(reports);
}

void sizes(benchmark::internal::Benchmark* b)
{
    if (benchsize::Small())
        b->Arg(SmallProject);
    else
        b->Arg(10000)->Arg(100000);
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_FullSync)->Apply(sizes);
BENCHMARK(BM_FullSyncCachedFolders)->Arg(SmallProject)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullSyncFloor)->Apply(sizes);
BENCHMARK(BM_FullSyncFloorCApi)->Apply(sizes);
BENCHMARK(BM_NothingChanged)->Apply(sizes)->Iterations(benchsize::Pick(3, 1));
BENCHMARK(BM_OnePercentChanged)->Apply(sizes);
BENCHMARK(BM_ReadReplies)->Unit(benchmark::kMillisecond)->Iterations(benchsize::Pick(5, 1));
BENCHMARK(BM_WriteReports)->Unit(benchmark::kMillisecond)->Iterations(benchsize::Pick(5, 1));

// ---- filling a list window's cache: memory ----------------------------------

constexpr int Fills = 3;

// The client as the program runs it, with a list window of DEMO, on the
// server of the given size and a cache folder of its own.
// Status texts reach the active window as in the program; an error ends the run.
class FillPrompt : public UserPrompt {
public:
    ~FillPrompt() override { UserPrompt::install(nullptr); }
    void statusText(const QString& text) override { ActiveForm::ShowStatusText(text); }
    void displayError(qint32 number, const QString& source, const QString& description, const QString&) override
    {
        die(QStringLiteral("Error %1: %2 (%3)").arg(number).arg(description, source));
    }
};

struct WindowClient {
    QTemporaryDir cache;
    QTemporaryDir program;
    Setup& server;
    FillPrompt prompt;

    explicit WindowClient(int reports) : server(setupFor(reports))
    {
        ProgramState::Reset();
        UserPrompt::install(&prompt);
        serverlist::startClient(*server.server, cache.path(), program.path());
    }
    ~WindowClient() { serverlist::deleteAllWindows(); }

    frmProblemList* window() const { return serverlist::firstListWindow(); }
    QString database() const { return Paths::Join(cache.path(), QStringLiteral("DEMO/DEMO.mdb")); }

    // The cached database put aside and made again, empty, as the opening
    // does with one that fails its check.
    void putAside() const
    {
        const QString old = database() + QStringLiteral(".old");
        ProjectDbConnection::RemoveJournals(old, true);
        QFile::rename(database(), old);
        for (const char* journal : {"-wal", "-shm"})
            QFile::rename(database() + QLatin1String(journal), old + QLatin1String(journal));
        clsProjectDB().CreateDb(database(), *window()->ProjectConfiguration());
    }
};

struct FillMemory {
    double peak = 0;
    double resident = 0;
    double trimmed = 0; // resident once free heap is given back
    double heapInUse = 0;
};

// A command as the program runs it: from inside the event loop, where an
// object freed later is freed only once the command has returned.
void runAsCommand(const std::function<void()>& command)
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        command();
        loop.quit();
    });
    loop.exec();
}

FillMemory measureFill(const std::function<void()>& fill)
{
    QApplication::processEvents();
    malloc_trim(0);
    resetPeakMemory();
    fill();
    QApplication::processEvents();
    serverlist::deleteClosed();
    FillMemory m;
    m.peak = peakMemoryMB();
    m.resident = residentMemoryMB();
    malloc_trim(0);
    m.trimmed = residentMemoryMB();
    const struct mallinfo2 heap = mallinfo2();
    m.heapInUse = double(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
    return m;
}

// Fill/0: opening the project into an empty cache, three times (the window
// closed and the database removed between); Fill/1: Refresh of the open
// window after its database was made again empty and the empty list shown;
// Fill/2: Refresh after the database was put aside under the full list.
void BM_Fill(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const qint32 reports = qint32(state.range(1));
    for (auto _ : state) {
        WindowClient client(reports);
        if (kind != 0) {
            serverlist::openDemo();
            client.window()->ShowForm();
        }
        state.counters["start_rss_MB"] = residentMemoryMB();
        for (int i = 1; i <= Fills; ++i) {
            switch (kind) {
            case 0:
                serverlist::deleteAllWindows();
                ProjectDbConnection::RemoveJournals(client.database(), true);
                break;
            case 1:
                ProjectDbConnection::RemoveJournals(client.database(), true);
                clsProjectDB().CreateDb(client.database(), *client.window()->ProjectConfiguration());
                client.window()->mnuQueryListAll_Click();
                break;
            default:
                client.putAside();
                break;
            }
            const FillMemory m = measureFill([&] {
                // Start-up opens its project before the event loop runs.
                if (kind == 0)
                    serverlist::openDemo();
                else
                    runAsCommand([&] { client.window()->mnuQueryRefresh_Click(); });
            });
            if (client.window()->lstProblems()->Model().RowCount() != reports)
                state.SkipWithError("the list is not complete");
            const std::string n = "fill" + std::to_string(i) + "_";
            state.counters[n + "peak_MB"] = m.peak;
            state.counters[n + "rss_MB"] = m.resident;
            state.counters[n + "rss_trimmed_MB"] = m.trimmed;
            state.counters[n + "heap_MB"] = m.heapInUse;
        }
        state.SetIterationTime(1);
    }
}

BENCHMARK(BM_Fill)
    ->ArgNames({"kind", "reports"})
    ->ArgsProduct({{0, 1, 2}, benchsize::Small() ? std::vector<int64_t>{SmallProject} : std::vector<int64_t>{10000, 100000}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

