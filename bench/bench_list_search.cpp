// Search and sorting in a list of 100,000 reports whose details run from a
// few hundred to a few thousand characters: a search over titles and details
// (all reports in the list's view), a second search within its results, and
// a header sort by a date column. Each figure is the whole command, the list
// filled or reordered. Goals: searches under 500 ms, the sort under 300 ms.
#include "bench/BenchSize.h"
#include "core/DateTime.h"
#include "core/gui/FormUtil.h"
#include "tests/ui/ListFixture.h"
#include "ui/list/ProblemListGrid.h"
#include "ui/list/frmProblemList.h"
#include "ui/list/rules/ProblemListRows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QHeaderView>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace fixtures;

namespace {

const qint32 Reports = benchsize::Pick(100000, 1000);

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
    if (rows == 0 || rows == Reports)
        state.SkipWithError("the search did not pick the reports that hold the word");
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
    if (rows == 0 || rows == Reports)
        state.SkipWithError("the search did not pick the reports that hold the words");
    state.counters["rows"] = rows;
}

// Whether the list's rows are in the order of their dates in a column.
bool inDateOrder(const ProblemListModel& rows, int column, bool descending)
{
    QHash<QString, double> dates;
    const auto dateOf = [&](qint32 row) {
        const QString text = rows.TextMatrix(row, column);
        auto it = dates.find(text);
        if (it == dates.end())
            it = dates.insert(text, text.isEmpty() ? 0.0 : DateTime::StringToDate(text));
        return *it;
    };
    for (qint32 row = 1; row < rows.RowCount(); ++row)
        if (descending ? dateOf(row - 1) < dateOf(row) : dateOf(row - 1) > dateOf(row))
            return false;
    return true;
}

void BM_HeaderSortByDate(benchmark::State& state)
{
    frmProblemList& w = listWindow();
    w.DoQuery(QRY().gobjListAllProblemsQuery);
    ProblemListGrid* grid = w.lstProblems();
    QHeaderView* header = grid->horizontalHeader();
    const int column = ProblemListRows::FirstFieldColumn + 6; // ModDate
    header->setSectionHidden(0, true);
    grid->scrollTo(grid->Model().index(0, column));
    QApplication::processEvents();
    // The middle of the date column's header as the header lays it out,
    // given to the click as the grid gives it: in twips from the grid's corner.
    const QPoint onHeader = header->viewport()->mapTo(
        grid, QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
    const double x = Twips::FromX(grid, onHeader.x());
    const double y = Twips::FromY(grid, onHeader.y());
    if (grid->ColumnAtX(x) != column || !grid->InHeaderRow(y)) {
        state.SkipWithError("the pointer is not on the header of the date column");
        return;
    }
    for (auto _ : state) {
        w.lstProblems_Click();
        w.lstProblems_MouseUp(1, 0, x, y);
    }
    if (w.CurrentView()->SortField1 != u"ModDate" || header->sortIndicatorSection() != column
        || !inDateOrder(grid->Model(), column, header->sortIndicatorOrder() == Qt::DescendingOrder))
        state.SkipWithError("the click did not sort the list by the date column");
    state.counters["rows"] = grid->Model().RowCount();
}

BENCHMARK(BM_SearchTitleAndDetails)->Unit(benchmark::kMillisecond)->Iterations(benchsize::Pick(5, 1));
BENCHMARK(BM_SearchWithinResults)->Unit(benchmark::kMillisecond)->Iterations(benchsize::Pick(5, 1));
BENCHMARK(BM_HeaderSortByDate)->Unit(benchmark::kMillisecond)->Iterations(benchsize::Pick(6, 2));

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
