// Printing the reports of a list into one PDF file, as Print Problems In List
// does with a PDF destination: 250 and 1,000 reports of a project whose
// reports carry custom fields and 25 lines of details. Figures per run:
// reports per second, the process's peak resident memory during the run and
// how far it rose above the memory at the run's start.
#include "bench/BenchSize.h"
#include "core/Globals.h"
#include "output/PainterPrintTarget.h"
#include "output/PrintControl.h"
#include "output/REPORTS.h"
#include "tests/output/PrintFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace fixtures;

namespace {

// Both the larger run and the number of reports created, so no other run may ask for more than
// this.
const qint32 ListSize = benchsize::Pick(1000, 20);

std::unique_ptr<PrintProject> project;

// Fills the cache on the first call and reuses it for both list sizes. The benchmark calls it
// ahead of its loop, which keeps the filling out of the figures.
PrintProject& theProject()
{
    if (!project) {
        project = std::make_unique<PrintProject>();
        clsProjectDB db;
        db.OpenDb(project->project->MdbPathname(), dbReadWriteShared);
        QStringList lines;
        for (int i = 1; i <= 25; ++i)
            lines << QString("Step %1: the report's details run over several lines of text, as they do.").arg(i);
        for (qint32 n = 1; n <= ListSize; ++n) {
            auto r = PrintProject::report(n, QString("Printed report number %1 of the benchmark list").arg(n));
            r->Details = lines.join("\r\n");
            PrintProject::setField(*r, "Severity", "Major", "Text");
            PrintProject::setField(*r, "Cost", "12.5", "Number");
            PrintProject::setField(*r, "Due", "#2005-01-16 00:00:00#", "Date");
            PrintProject::setField(*r, "Urgent", n % 2 ? "1" : "0", "Checkbox");
            db.UpdateProblemReport(*r, *project->project);
        }
        db.CloseDb();
    }
    return *project;
}

// On Linux, writing 5 to clear_refs sets VmHWM back to the current resident size. If the file
// cannot be opened, the peak stays that of the whole process so far.
void resetPeak()
{
    QFile f("/proc/self/clear_refs");
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The key includes its colon. What follows it is a number in kB, so "VmHWM: 204800 kB" gives 200.
// A missing file or key gives 0.
double statusMegabytes(const QByteArray& key)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void BM_PrintListToPdf(benchmark::State& state)
{
    const qint32 reports = qint32(state.range(0));
    PrintProject& p = theProject();
    const QString path = p.path("bench.pdf");
    REPORTS::ListRows rows;
    // Reports are numbered from 1 and row n names report n, so the count is one higher: 250
    // reports need rows 0 to 250.
    rows.Rows = [reports] { return reports + 1; };
    rows.NumberText = [](qint32 row) { return QString::number(row); };

    double seconds = 0, peak = 0, rise = 0;
    for (auto _ : state) {
        PrintControl control;
        control.SetTarget(std::make_shared<PdfFilePrintTarget>(path));
        // The reset comes before the starting size is read, and both before the clock starts, so
        // that peak and rise belong to this run and reading them costs it no time.
        resetPeak();
        const double start = statusMegabytes("VmRSS:");
        QElapsedTimer clock;
        clock.start();
        REPORTS::PrintProblemsInList(control, *p.project, rows);
        const double elapsed = double(clock.nsecsElapsed()) / 1e9;
        // Manual time is given in seconds; the setup above and the checks below are left out of
        // it.
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        const double top = statusMegabytes("VmHWM:");
        peak = std::max(peak, top);
        rise = std::max(rise, top - start);
        // The size is also 0 when the file does not exist, so this catches both a missing and an
        // empty PDF.
        if (QFileInfo(path).size() == 0)
            state.SkipWithError("no PDF file was written");
    }
    // Taken over all runs together: two runs of 250 reports in 4 seconds in total give 125.
    state.counters["reports_per_s"] = double(reports) * double(state.iterations()) / seconds;
    state.counters["peak_rss_MB"] = peak;
    state.counters["rss_rise_MB"] = rise;
    state.counters["pdf_MB"] = double(QFileInfo(path).size()) / 1e6;
}

BENCHMARK(BM_PrintListToPdf)
    ->ArgNames({"reports"})
    ->Arg(benchsize::Pick(250, 10))
    ->Arg(ListSize)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchsize::Pick(2, 1));

} // namespace

int main(int argc, char** argv)
{
    // Qt reads the platform when the application object is built, so this must come first. A
    // platform the caller has set is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Released here, while the application object still exists, and not with the other globals
    // after main.
    project.reset();
    return 0;
}
