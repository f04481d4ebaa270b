// Our Jet-compatible like() against SQLite's built-in LIKE over 100,000
// reports: the status rule and a text "contains" rule, each run as the
// problem list runs it, and the "contains" rule alone in a count.
#include "bench/BenchSize.h"
#include "cache/JetSql.h"
#include "model/query/ListSql.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

namespace {

const int kReports = benchsize::Pick(100000, 1000);

// Prints the statement and its error and ends the program, so that a failing query cannot pass for
// a fast one.
void execOrDie(QSqlQuery& q, const QString& sql)
{
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(sql), qPrintable(q.lastError().text()));
        std::abort();
    }
}

// Called once for each connection. The fixed seed and the fixed order of draws (word count, words,
// status, priority) give both the same rows; one more draw for only one of them would shift
// everything after it.
void fill(QSqlDatabase db)
{
    QSqlQuery q(db);
    execOrDie(q, "CREATE TABLE [Problem Reports] ([Number] INTEGER PRIMARY KEY, [Title] VARCHAR(100), "
                 "[StatusId] INTEGER, [Priority] INTEGER)");
    execOrDie(q, "CREATE TABLE StatusLookup ([StatusId] INTEGER PRIMARY KEY, [Status] VARCHAR(12), "
                 "[Status Abbreviation] VARCHAR(1))");
    // The initials all differ, so an abbreviation stands for one status: N and A pick New and
    // Assigned, ids 1 and 2, about a quarter of the reports.
    const char* statuses[] = {"New", "Assigned", "Investigated", "Resolved", "Failed", "Verified", "Postponed", "Closed"};
    for (int i = 0; i < 8; ++i)
        execOrDie(q, QStringLiteral("INSERT INTO StatusLookup VALUES (%1, '%2', '%3')")
                         .arg(i + 1)
                         .arg(statuses[i])
                         .arg(QChar::fromLatin1(statuses[i][0])));
    // "Crash" has a capital while the rules look for "crash", so they find rows only if the
    // comparison ignores case.
    const char* words[] = {"login", "screen", "report", "print", "Crash", "slow", "window", "save", "export",
                           "font", "menu", "query", "view", "error", "server", "user", "field", "date"};
    std::mt19937 rng(42);
    // One transaction around all the inserts; otherwise SQLite would commit after every row.
    db.transaction();
    QSqlQuery ins(db);
    ins.prepare("INSERT INTO [Problem Reports] VALUES (?, ?, ?, ?)");
    for (int n = 1; n <= kReports; ++n) {
        QString title;
        // Four to eight words, drawn with repeats, so a title may hold the same word twice.
        const int count = 4 + int(rng() % 5);
        for (int w = 0; w < count; ++w)
            title += QString::fromLatin1(words[rng() % (sizeof words / sizeof *words)]) + u' ';
        ins.addBindValue(n);
        ins.addBindValue(title.trimmed());
        ins.addBindValue(1 + int(rng() % 8));
        ins.addBindValue(1 + int(rng() % 5));
        if (!ins.exec())
            std::abort();
    }
    db.commit();
}

// One connection with our like(), one with SQLite's own; the same rows in both.
QSqlDatabase& connection(bool ours)
{
    // Both databases are made and filled in the first call, whichever is asked for, and kept for
    // later ones. Each ":memory:" connection has its own database, and the two connection names
    // must differ or Qt would replace the first with the second.
    static QSqlDatabase jet = [] {
        QSqlDatabase db = JetSql::Open("bench-jet", ":memory:");
        fill(db);
        return db;
    }();
    static QSqlDatabase plain = [] {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench-plain");
        db.setDatabaseName(":memory:");
        db.open();
        fill(db);
        return db;
    }();
    return ours ? jet : plain;
}

// Fetches the connection and builds the statement before the loop, so the time covers running the
// query and reading its rows.
void runList(benchmark::State& state, bool ours, const QString& where)
{
    QSqlDatabase& db = connection(ours);
    const QString sql = ListSql::Statement("[Number], [Problem Reports].StatusId, [Status], [Title]", where, "Number");
    qint64 rows = 0;
    for (auto _ : state) {
        QSqlQuery q(db);
        // Keeps Qt from caching the rows already read, which would add its own cost to both sides.
        q.setForwardOnly(true);
        execOrDie(q, sql);
        rows = 0;
        // SQLite finds rows as they are asked for, so the query must be read to its end for the
        // rule to be tested on all reports.
        while (q.next())
            ++rows;
        benchmark::DoNotOptimize(rows);
    }
    // Catches only an empty result. Whether the two sides of a pair agree is seen by comparing
    // their "rows" counters.
    if (rows == 0)
        state.SkipWithError("the rule selected no row");
    state.counters["rows"] = double(rows);
}

// Reads a single number instead of the matching rows, so the cost of matching weighs more here
// than in runList.
void runCount(benchmark::State& state, bool ours, const QString& where)
{
    QSqlDatabase& db = connection(ours);
    qint64 rows = 0;
    for (auto _ : state) {
        QSqlQuery q(db);
        execOrDie(q, "SELECT COUNT(*) FROM [Problem Reports] WHERE " + where);
        // The count is the query's only row, and a value can be read only once the query stands on
        // it.
        q.next();
        rows = q.value(0).toLongLong();
    }
    if (rows == 0)
        state.SkipWithError("the rule counted no row");
    state.counters["rows"] = double(rows);
}

// Built-in LIKE has no classes; "N" or "A" selects the same rows as "[NA]".
void BM_StatusRule_JetLike(benchmark::State& s) { runList(s, true, "([Status Abbreviation] LIKE '[NA]')"); }
void BM_StatusRule_BuiltinLike(benchmark::State& s)
{
    runList(s, false, "([Status Abbreviation] LIKE 'N' OR [Status Abbreviation] LIKE 'A')");
}
void BM_ContainsRule_JetLike(benchmark::State& s) { runList(s, true, "([Title] LIKE '%crash%')"); }
void BM_ContainsRule_BuiltinLike(benchmark::State& s) { runList(s, false, "([Title] LIKE '%crash%')"); }
void BM_ContainsCount_JetLike(benchmark::State& s) { runCount(s, true, "[Title] LIKE '%crash%'"); }
void BM_ContainsCount_BuiltinLike(benchmark::State& s) { runCount(s, false, "[Title] LIKE '%crash%'"); }

// No fixed number of iterations here: the library chooses it and may call a function several
// times, which does not fill the tables again.
BENCHMARK(BM_StatusRule_JetLike)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusRule_BuiltinLike)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContainsRule_JetLike)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContainsRule_BuiltinLike)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContainsCount_JetLike)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContainsCount_BuiltinLike)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // No window is shown, so the core application is enough; Qt needs it to load its SQL drivers.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
