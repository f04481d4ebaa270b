// Saving the reports of a list as text files, as Save Problems As Text does:
// 10,000 reports with custom fields and details of a few hundred to a few
// thousand characters, each read from the project database under its lock
// and written as a file of its own. Figures per run: the seconds for the
// whole list and the files per second.
#include "bench/BenchSize.h"
#include "output/SaveProblemsAsText.h"
#include "tests/ui/ListFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace fixtures;

namespace {

std::unique_ptr<ListProject> project;

ListProject& projectOf(qint32 reports)
{
    static qint32 count = 0;
    if (!project || count != reports) {
        project.reset();
        project = std::make_unique<ListProject>();
        ReportRows::InsertGenerated(project->project->MdbPathname(), *project->project, reports, true);
        count = reports;
    }
    return *project;
}

void BM_SaveReportsAsText(benchmark::State& state)
{
    const qint32 reports = qint32(state.range(0));
    ListProject& p = projectOf(reports);
    const QString folder = p.path("texts");
    QDir().mkpath(folder);
    REPORTS::ListRows rows;
    rows.Rows = [reports] { return reports + 1; };
    rows.NumberText = [](qint32 row) { return QString::number(row); };

    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const auto outcome = SaveProblemsAsText::Save(folder, rows, *p.project, {});
        const double elapsed = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        if (outcome != SaveProblemsAsText::Outcome::Done ||
            QDir(folder).entryList(QDir::Files).size() != reports)
            state.SkipWithError("not every file was written");
    }
    state.counters["seconds"] = seconds / double(state.iterations());
    state.counters["files_per_s"] = double(reports) * double(state.iterations()) / seconds;
}

BENCHMARK(BM_SaveReportsAsText)
    ->ArgNames({"reports"})
    ->Arg(benchsize::Pick(10000, 100))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchsize::Pick(2, 1));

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
