// The report window: opening a report for viewing from the list (ViewQX
// until the window has painted, offscreen) for a report with 100
// transactions, 20 attachments, 20 hyperlinks and 200 KB of details; and the
// details model's work for one typed character (the text through the gate,
// the items behind it shifted) with 1,000 items in the text.
#include "bench/BenchSize.h"
#include "bench/DetailsText.h"
#include "cache/clsProjectDB.h"
#include "core/DateTime.h"
#include "model/system/KEY.h"
#include "tests/ui/ListFixture.h"
#include "ui/list/frmProblemList.h"
#include "ui/report/DetailsBox.h"
#include "ui/report/rules/DetailsModel.h"
#include "ui/report/frmProblemReport.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace fixtures;

namespace {

// bigReport stores its report under this number and BM_ViewReport opens the same number, so the
// two stay in step.
constexpr qint32 ReportNumber = 5;

using benchdata::detailsWithItems;

// Builds the report in memory only; Project writes it to the database. The 100 transactions, 20
// attachments and 20 hyperlinks made here are checked again in BM_ViewReport, so change the counts
// in both places.
std::shared_ptr<clsProblemReport> bigReport()
{
    auto r = std::make_shared<clsProblemReport>();
    r->Number = ReportNumber;
    r->Title = QStringLiteral("A report with a long history");
    r->Priority = 2;
    r->Status = 2;
    r->Originator = QStringLiteral("pat");
    r->OrigDate = 38000;
    r->ModDate = 38100;
    for (int i = 0; i < 100; ++i) {
        auto t = std::make_shared<clsTransaction>();
        t->DateTime = 38000 + i;
        t->QxNumber = NumberOrText(qint32(ReportNumber));
        t->Transaction = NumberOrText(qint32(10));
        t->EndingStatus = NumberOrText(qint32(2));
        t->Modifier = QStringLiteral("pat");
        r->Transactions.Add(t);
    }
    // The generator is handed the report as well as the sizes: it adds the items to the report
    // while composing the text, so that the positions and the text belong together.
    r->Details = detailsWithItems(200 * 1024, *r, 20, 20);
    return r;
}

struct Project {
    // The order matters: users and field settings come first because the rows and the report are
    // written with this configuration, and the database is filled before the list window runs its
    // query.
    Project()
    {
        KEY::State().gcolUsers = std::make_shared<UserList>();
        for (const char* name : {"pat", "ann", "bob"}) {
            auto u = std::make_shared<clsUser>();
            u->Name = QString::fromLatin1(name);
            KEY::State().gcolUsers->Add(u, u->Name);
        }
        for (const auto& f : p.project->CustomFields) {
            f->Length = 10;
            f->TransactionsEnabled = QStringLiteral("OAPIRVFC  AM");
        }
        p.project->CustomFields.Item("Urgent")->CheckboxIndex = 0;
        ReportRows::InsertGenerated(p.project->MdbPathname(), *p.project, 20);
        auto report = bigReport();
        clsProjectDB db;
        db.OpenDb(p.project->MdbPathname(), dbReadWriteShared);
        db.UpdateProblemReport(*report, *p.project);
        db.CloseDb();
        list = static_cast<frmProblemList*>(frmProblemList::NewProblemList(p.project));
        list->Init_ProbListView_Settings();
        list->ShowForm();
        list->DoQuery(QRY().gobjListAllProblemsQuery);
    }
    // The windows are gathered first and deleted afterwards, so the loop does not walk gcolForms
    // while windows are being destroyed. An entry that is no QWidget becomes null, which
    // qDeleteAll accepts.
    ~Project()
    {
        QList<QWidget*> windows;
        for (IMainWindow* w : FORMS().gcolForms)
            windows << dynamic_cast<QWidget*>(w);
        qDeleteAll(windows);
        // Deletions put off with deleteLater would otherwise wait for an event loop, and none runs
        // here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        KEY::ResetState();
    }
    // Constructed before the constructor body and destroyed after the destructor body, so the
    // database is there for as long as the windows are.
    ListProject p;
    frmProblemList* list = nullptr;
};

std::unique_ptr<Project> project;

// Walks all the open windows and keeps the last match; null when no report window is open.
// BM_ViewReport closes its window in each pass, so the one found is the one just opened.
frmProblemReport* lastReport()
{
    frmProblemReport* found = nullptr;
    for (IMainWindow* w : FORMS().gcolForms)
        if (auto* r = dynamic_cast<frmProblemReport*>(w))
            found = r;
    return found;
}

void BM_ViewReport(benchmark::State& state)
{
    // Built on first use and ahead of the loop, so filling the database and showing the list are
    // not timed.
    if (!project)
        project = std::make_unique<Project>();
    qint64 characters = 0;
    for (auto _ : state) {
        qint32 number = ReportNumber;
        project->list->ViewQX(number);
        frmProblemReport* w = lastReport();
        // Painted: the events of the showing handled, the window drawn.
        QCoreApplication::processEvents();
        // Unlike update(), repaint() draws at once, so the drawing falls inside the timed part.
        w->repaint();
        state.PauseTiming();
        characters = w->txtInfo->Text().size();
        if (w->mcolAttachments().Count() != 20 || w->mcolHyperlinks().Count() != 20 || w->Transactions->Count() != 100)
            state.SkipWithError("the report did not come back whole");
        w->close();
        // The closed window must be gone before the next pass. Deferred deletes are asked for by
        // type, since processEvents leaves them queued when no event loop runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["details_chars"] = double(characters);
}
BENCHMARK(BM_ViewReport)->Unit(benchmark::kMillisecond)->Iterations(benchsize::Pick(20, 2));

// One character typed into a text holding 1,000 items: through the gate,
// then every item at or after the caret moves by one.
void BM_TypeOneCharacter(benchmark::State& state)
{
    clsProblemReport holder;
    DetailsModel model;
    // This call also fills holder with 500 attachments and 500 hyperlinks, so it has to come
    // before the two lists are taken from holder.
    model.SetText(detailsWithItems(qint32(state.range(0)), holder, 500, 500));
    model.mcolAttachments = std::make_shared<AttachmentList>(holder.Attachments);
    model.mcolHyperlinks = std::make_shared<HyperlinkList>(holder.Hyperlinks);
    // Typing starts in the middle and the caret follows each character, so a text of 20,480
    // characters is first changed near 10,240.
    qint32 caret = model.Length() / 2;
    for (auto _ : state) {
        const qint32 n = model.Replace(caret, 0, QStringLiteral("x"));
        model.UpdateLinkPositions(caret, n);
        ++caret;
    }
    // True from either check means that an item no longer matches its text. Checked once, after
    // the timed loop.
    if (model.CheckAttachmentMarkers() || model.CheckHyperlinkMarkers())
        state.SkipWithError("an item lost its text");
    state.counters["text_chars"] = double(model.Length());
}
// The number of items is the same at both sizes, so a difference between the two shows the cost of
// the text's length.
BENCHMARK(BM_TypeOneCharacter)->Arg(20 * 1024)->Arg(200 * 1024)->Unit(benchmark::kMicrosecond);

// The position update alone.
void BM_ShiftThousandItems(benchmark::State& state)
{
    clsProblemReport holder;
    DetailsModel model;
    model.SetText(detailsWithItems(20 * 1024, holder, 500, 500));
    model.mcolAttachments = std::make_shared<AttachmentList>(holder.Attachments);
    model.mcolHyperlinks = std::make_shared<HyperlinkList>(holder.Hyperlinks);
    const qint32 caret = model.Length() / 2;
    // Alternating the direction keeps the positions from drifting over many passes: an item at
    // 15,000 goes to 15,001 and back. The text itself is not touched.
    bool forward = true;
    for (auto _ : state) {
        model.UpdateLinkPositions(caret, forward ? 1 : -1);
        forward = !forward;
    }
}
BENCHMARK(BM_ShiftThousandItems)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before QApplication is constructed, which picks the platform then; a value
    // already in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Widgets must be deleted while the QApplication exists, so this cannot wait for static
    // destruction.
    project.reset();
    return 0;
}
