// The details editor of a report window in edit mode, with 1 MB of details
// holding 1,000 items (500 attachments, 500 hyperlinks): one typed
// character, a paste of 10 KB (plain, and a copy holding items), and a
// Delete across items; each through the box's keys as a user gives them, and
// each until the box has painted (offscreen).
#include "bench/DetailsText.h"
#include "model/system/KEY.h"
#include "tests/ui/ListFixture.h"
#include "ui/report/DetailsBox.h"
#include "ui/report/frmProblemReport.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace fixtures;

namespace {

constexpr qint32 DetailsBytes = 1024 * 1024;
constexpr int ItemCount = 1000;

struct Editing {
    Editing()
    {
        KEY::State().gcolUsers = std::make_shared<UserList>();
        auto pat = std::make_shared<clsUser>();
        pat->Name = QStringLiteral("pat");
        KEY::State().gcolUsers->Add(pat, pat->Name);
        auto report = std::make_shared<clsProblemReport>();
        report->Number = 1;
        report->Status = 2;
        report->Title = QStringLiteral("A long history");
        report->Details = benchdata::detailsWithItems(DetailsBytes, *report, ItemCount / 2, ItemCount / 2,
                                                     benchdata::ItemOrder::InTurn);
        window = new frmProblemReport;
        window->SetProjectConfiguration(p.project);
        window->mintTransaction = 9; // Modify: the whole text may be edited
        window->Form_Load();
        window->INIT(1);
        window->CopyQxToForm(report);
        window->Enter_Data_Entry();
        window->resize(900, 700);
        window->show();
        QApplication::processEvents();
        box = window->txtInfo;
        box->setFocus();
    }
    ~Editing()
    {
        delete window;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        KEY::ResetState();
    }

    // The caret at a position, shown.
    void caretAt(qint32 position)
    {
        box->setSelStart(position);
        box->ensureCursorVisible();
        painted();
    }
    void painted()
    {
        QCoreApplication::processEvents();
        box->viewport()->repaint();
    }
    bool consistent()
    {
        for (const auto& a : window->mcolAttachments())
            if (!window->Details().InPlace(*a))
                return false;
        for (const auto& h : window->mcolHyperlinks())
            if (!window->Details().InPlace(*h))
                return false;
        return window->mcolAttachments().Count() + window->mcolHyperlinks().Count() == ItemCount;
    }

    ListProject p;
    frmProblemReport* window = nullptr;
    DetailsBox* box = nullptr;
};

std::unique_ptr<Editing> editing;

Editing& editor()
{
    if (!editing)
        editing = std::make_unique<Editing>();
    return *editing;
}

void BM_TypeCharacterAmongItems(benchmark::State& state)
{
    Editing& e = editor();
    const qint32 start = e.box->Text().size() / 2;
    e.caretAt(start);
    qint64 typed = 0;
    for (auto _ : state) {
        QTest::keyClick(e.box, Qt::Key_X);
        e.box->viewport()->repaint();
        ++typed;
    }
    // Typed characters taken back for the next benchmark.
    e.box->setSelStart(start);
    e.box->setSelLength(qint32(typed));
    e.window->HandleDelete();
    if (!e.consistent())
        state.SkipWithError("an item lost its text");
    state.counters["details_chars"] = double(e.box->Text().size());
}
BENCHMARK(BM_TypeCharacterAmongItems)->Unit(benchmark::kMillisecond)->Iterations(200);

void paste(benchmark::State& state, bool withItems)
{
    Editing& e = editor();
    // 10 KB from the middle: with items it is copied in the box, so that
    // the paste brings its items back; else it comes from elsewhere.
    const qint32 middle = e.box->Text().size() / 2;
    e.box->setSelStart(middle);
    e.box->setSelLength(10 * 1024);
    if (withItems) {
        e.window->HandleCopy();
    } else {
        QString plain = e.box->SelText();
        plain.replace(QStringLiteral("trace"), QStringLiteral("trice")).replace(QStringLiteral("ticket"), QStringLiteral("tacket"));
        QApplication::clipboard()->setText(plain);
    }
    const qint32 at = middle - 4000;
    e.caretAt(at);
    const qint32 itemsBefore = e.window->mcolAttachments().Count() + e.window->mcolHyperlinks().Count();
    for (auto _ : state) {
        QTest::keyClick(e.box, Qt::Key_V, Qt::ControlModifier);
        e.box->viewport()->repaint();
        state.PauseTiming();
        const qint32 length = e.box->SelStart() - at;
        if (length < 10 * 1024 - 200)
            state.SkipWithError("nothing was pasted");
        // The pasted text and its items go again (no question asked).
        e.box->setSelStart(at);
        e.box->setSelLength(length);
        e.window->HandleDelete();
        e.caretAt(at);
        state.ResumeTiming();
    }
    if (!e.consistent() || e.window->mcolAttachments().Count() + e.window->mcolHyperlinks().Count() != itemsBefore)
        state.SkipWithError("the items do not stand on their text");
}

void BM_Paste10KBPlain(benchmark::State& state)
{
    paste(state, false);
}
BENCHMARK(BM_Paste10KBPlain)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_Paste10KBWithItems(benchmark::State& state)
{
    paste(state, true);
}
BENCHMARK(BM_Paste10KBWithItems)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_DeleteAcrossItems(benchmark::State& state)
{
    Editing& e = editor();
    const qint32 at = e.box->Text().size() / 3;
    qint32 removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // About 10 KB with ten items in it, copied so that it can be put back.
        e.box->setSelStart(at);
        e.box->setSelLength(10 * 1024);
        e.window->HandleCopy();
        const qint32 length = e.box->SelLength();
        e.painted();
        state.ResumeTiming();
        // The question about the attachments takes its default answer, Yes.
        QTest::keyClick(e.box, Qt::Key_Delete);
        e.box->viewport()->repaint();
        state.PauseTiming();
        removed = length;
        if (e.window->mcolAttachments().Count() + e.window->mcolHyperlinks().Count() > ItemCount - 8)
            state.SkipWithError("no items were deleted");
        e.box->setSelStart(at);
        e.window->HandlePaste();
        state.ResumeTiming();
    }
    state.counters["selection_chars"] = double(removed);
    if (!e.consistent())
        state.SkipWithError("an item lost its text");
}
BENCHMARK(BM_DeleteAcrossItems)->Unit(benchmark::kMillisecond)->Iterations(50);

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
    editing.reset();
    return 0;
}
