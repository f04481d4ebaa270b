// Running the list of a project into its window: 10,000 and 100,000 reports
// with the default view and with a 12-column view of dates, the status and
// custom fields (also sorted by a date, which the cache's sort index serves
// without sorting every row first). Figures per run: the time until the first
// rows are on the screen, the time until the last row is read, and the
// process's peak resident memory during the run.
#include "bench/BenchSize.h"
#include "cache/clsProjectDB.h"
#include "core/Globals.h"
#include "tests/ui/ListFixture.h"
#include "ui/list/frmProblemList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace fixtures;

namespace {

// One project at a time: the program state is global. Released before the
// program ends, while the state it resets still exists.
std::unique_ptr<ListProject> project;

ListProject& projectOf(qint32 reports)
{
    static qint32 count = 0;
    if (!project || count != reports) {
        project.reset();
        project = std::make_unique<ListProject>();
        ReportRows::InsertGenerated(project->project->MdbPathname(), *project->project, reports);
        // The cache as a synchronisation leaves it, with its sort indexes.
        clsProjectDB db;
        db.OpenDb(project->project->MdbPathname(), dbReadWriteExclusive);
        db.AddSortIndexes();
        db.CloseDb();
        count = reports;
    }
    return *project;
}

std::shared_ptr<clsView> viewOf(int kind)
{
    if (kind == 0)
        return VIEW().gobjDefaultView;
    auto v = ListProject::view("Twelve", {"Number", "Status", "Priority", "Title", "Assigned To", "OrigDate", "ModDate",
                                          "Originator", "Severity", "Cost", "Due", "Urgent"});
    if (kind == 2) {
        v->SortField1 = "ModDate";
        v->SortDirection1 = "Descending";
    }
    return v;
}

// The peak resident set since the last reset, in MB; the reset makes the
// current size the new starting point.
void resetPeak()
{
    QFile f("/proc/self/clear_refs");
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double peakMegabytes()
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void BM_ListRun(benchmark::State& state)
{
    const qint32 reports = qint32(state.range(0));
    const int kind = int(state.range(1));
    ListProject& p = projectOf(reports);
    auto* window = static_cast<frmProblemList*>(frmProblemList::NewProblemList(p.project));
    window->ShowForm();
    const auto view = viewOf(kind);

    QElapsedTimer clock;
    double firstRows = 0;
    QObject::connect(window, &frmProblemList::FirstRowsShown, [&] {
        if (firstRows == 0)
            firstRows = double(clock.nsecsElapsed()) / 1e6;
    });
    double firstSum = 0, fillSum = 0, peak = 0;
    for (auto _ : state) {
        resetPeak();
        firstRows = 0;
        clock.start();
        window->DoQueryView(QRY().gobjListAllProblemsQuery, view);
        const double fill = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(fill / 1000.0);
        if (window->lstProblems()->Model().RowCount() != reports)
            state.SkipWithError("the list is not complete");
        firstSum += firstRows;
        fillSum += fill;
        peak = std::max(peak, peakMegabytes());
    }
    state.counters["first_rows_ms"] = firstSum / double(state.iterations());
    state.counters["fill_ms"] = fillSum / double(state.iterations());
    state.counters["peak_rss_MB"] = peak;
    delete window;
}

void listSizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"reports", "view"});
    const std::vector<qint64> sizes = benchsize::Small() ? std::vector<qint64>{1000} : std::vector<qint64>{10000, 100000};
    for (const qint64 reports : sizes)
        for (const qint64 view : {0, 1, 2})
            b->Args({reports, view});
}

BENCHMARK(BM_ListRun)
    ->Apply(listSizes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchsize::Pick(5, 1));

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    project.reset();
    return 0;
}
