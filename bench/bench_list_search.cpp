// Search and sorting in a list of 100,000 reports whose details run from a
// few hundred to a few thousand characters: a search over titles and details
// (all reports in the list's view), a second search within its results, and
// a header sort by a date column. Each figure is the whole command, the list
// filled or reordered. Goals: searches under 500 ms, the sort under 300 ms.
#include "tests/ui/ListFixture.h"
#include "ui/list/frmProblemList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace fixtures;

namespace {

constexpr qint32 Reports = 100000;

std::unique_ptr<ListProject> project;
frmProblemList* window = nullptr;

frmProblemList& listWindow()
{
    if (!window) {
        project = std::make_unique<ListProject>();
        ReportRows::InsertGenerated(project->project->MdbPathname(), *project->project, Reports, true);
        VIEW().gobjLastUsedView = ListProject::view(
            "Eight", {"Number", "Status", "Priority", "Title", "Assigned To", "OrigDate", "ModDate", "Due"});
        window = static_cast<frmProblemList*>(frmProblemList::NewProblemList(project->project));
        window->Init_ProbListView_Settings();
        window->ShowForm();
        window->DoQuery(QRY().gobjListAllProblemsQuery);
    }
    return *window;
}

void BM_SearchTitleAndDetails(benchmark::State& state)
{
    frmProblemList& w = listWindow();
    qint32 rows = 0;
    for (auto _ : state) {
        w.SearchText(QStringLiteral("printing"));
        rows = w.lstProblems()->Model().RowCount();
    }
    state.counters["rows"] = rows;
}

void BM_SearchWithinResults(benchmark::State& state)
{
    frmProblemList& w = listWindow();
    qint32 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.SearchText(QStringLiteral("printing"));
        state.ResumeTiming();
        w.SearchResults(QStringLiteral("part 1"));
        rows = w.lstProblems()->Model().RowCount();
    }
    state.counters["rows"] = rows;
}

void BM_HeaderSortByDate(benchmark::State& state)
{
    frmProblemList& w = listWindow();
    w.DoQuery(QRY().gobjListAllProblemsQuery);
    QHeaderView* header = w.lstProblems()->horizontalHeader();
    const int column = 2 + 6; // ModDate
    header->setSectionHidden(0, true);
    w.lstProblems()->scrollTo(w.lstProblems()->Model().index(0, column));
    QApplication::processEvents();
    const double x = 15.0 * (header->viewport()->mapTo(w.lstProblems(), QPoint(header->sectionViewportPosition(column) + 5, 0)).x());
    for (auto _ : state) {
        w.lstProblems_Click();
        w.lstProblems_MouseUp(1, 0, x, 15);
    }
    if (w.CurrentView()->SortField1 != u"ModDate")
        state.SkipWithError("the header under the pointer is not the date column");
    state.counters["rows"] = w.lstProblems()->Model().RowCount();
}

BENCHMARK(BM_SearchTitleAndDetails)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SearchWithinResults)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_HeaderSortByDate)->Unit(benchmark::kMillisecond)->Iterations(6);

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
    delete window;
    project.reset();
    return 0;
}
