// The details editor of a report window in edit mode, with 1 MB of details
// holding 1,000 items (500 attachments, 500 hyperlinks): one typed
// character, a paste of 10 KB, 1 MB and 4 MB (plain, and a copy holding
// items) and of one long line the box cannot wrap at a word, a character
// typed after the 4 MB paste, and a Delete across items;
// each through the box's keys as a user gives them, and each until the box
// has painted (offscreen). The pastes count their time per KB pasted, which
// should not grow with the size of the paste.
#include "bench/BenchSize.h"
#include "bench/DetailsText.h"
#include "model/system/KEY.h"
#include "tests/ui/ListFixture.h"
#include "tests/ui/report/ReportWindowInternals.h"
#include "ui/report/DetailsBox.h"
#include "ui/report/frmProblemReport.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace fixtures;

using Internals = ReportWindowInternals;

namespace {

// Under the test suite a window of 32 KB with 32 items, and pastes as many
// times smaller.
const qint32 DetailsBytes = benchsize::Pick(1024 * 1024, 32 * 1024);
const int ItemCount = benchsize::Pick(1000, 32);
// A paste of n MB at full size, of n times the details under the suite.
qint32 megabytes(qint32 n)
{
    return n * DetailsBytes;
}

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
        Internals::SetTransaction(*window, 9); // Modify: the whole text may be edited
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
    // The items whose text lies wholly in the selection.
    qint32 itemsSelected() const
    {
        const qint32 start = box->SelStart();
        const qint32 end = start + box->SelLength();
        qint32 n = 0;
        for (const auto& a : window->mcolAttachments())
            n += a->Start() >= start && a->Start() + a->Length() <= end;
        for (const auto& h : window->mcolHyperlinks())
            n += h->Start() >= start && h->Start() + h->Length() <= end;
        return n;
    }
    bool consistent(qint32 items = ItemCount)
    {
        for (const auto& a : window->mcolAttachments())
            if (!Internals::Details(*window).InPlace(*a))
                return false;
        for (const auto& h : window->mcolHyperlinks())
            if (!Internals::Details(*window).InPlace(*h))
                return false;
        return window->mcolAttachments().Count() + window->mcolHyperlinks().Count() == items;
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
BENCHMARK(BM_TypeCharacterAmongItems)->Unit(benchmark::kMillisecond)->Iterations(benchsize::Pick(200, 2));

// Time per KB pasted.
benchmark::Counter perKB(qint32 chars)
{
    return benchmark::Counter(double(chars) / 1024, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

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
    state.counters["per_KB"] = perKB(10 * 1024);
}

void BM_Paste10KBPlain(benchmark::State& state)
{
    paste(state, false);
}
BENCHMARK(BM_Paste10KBPlain)->Unit(benchmark::kMillisecond)->Iterations(benchsize::Pick(50, 2));

void BM_Paste10KBWithItems(benchmark::State& state)
{
    paste(state, true);
}
BENCHMARK(BM_Paste10KBWithItems)->Unit(benchmark::kMillisecond)->Iterations(benchsize::Pick(50, 2));

// What a long paste brings: report text (line after line, with an item
// every so often when it holds items), or a text in a script the code page
// lacks without a line break, which comes in as one line of "?".
enum class Pasted { Plain, WithItems, ForeignLine };

// A long text for the clipboard from elsewhere: report text, or a line of
// a script the code page lacks. The window's remembered copy is empty.
void putOnClipboard(qint32 chars, Pasted kind)
{
    QString text;
    if (kind == Pasted::ForeignLine) {
        text.reserve(chars);
        for (qint32 i = 0; i < chars; ++i)
            text += i % 40 == 39 ? QChar(0x3002) : QChar(char16_t(0x4E00 + (i * 7) % 0x5000));
    } else {
        clsProblemReport elsewhere;
        text = benchdata::detailsWithItems(chars, elsewhere, 0, 0);
        text.truncate(chars);
    }
    QApplication::clipboard()->setText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// A copy of the first chars characters of the details with the items in
// them, made in the window with its own copy command (Ctrl+C) as a user
// makes it, so that the remembered copy is the one the program keeps. A copy
// longer than the details is made of the details pasted after themselves;
// what was pasted for it goes again. The items the copy holds.
qint32 copyInWindow(Editing& e, qint32 chars)
{
    const qint32 original = e.box->Text().size();
    const auto copyFirst = [&](qint32 length) {
        e.box->setSelStart(0);
        e.box->setSelLength(length);
        QTest::keyClick(e.box, Qt::Key_C, Qt::ControlModifier);
    };
    while (e.box->Text().size() < chars) {
        copyFirst(e.box->Text().size());
        e.caretAt(e.box->Text().size());
        QTest::keyClick(e.box, Qt::Key_V, Qt::ControlModifier);
    }
    copyFirst(chars);
    const qint32 copied = e.itemsSelected();
    if (e.box->Text().size() > original) {
        e.box->setSelStart(original);
        e.box->setSelLength(e.box->Text().size() - original);
        e.window->HandleDelete();
    }
    return copied;
}

// Into the middle of the details, a window of its own for each paste.
void longPaste(benchmark::State& state, qint32 chars, Pasted kind)
{
    for (auto _ : state) {
        state.PauseTiming();
        editing.reset();
        Editing& e = editor();
        qint32 expectedItems = ItemCount;
        if (kind == Pasted::WithItems)
            expectedItems += copyInWindow(e, chars);
        else
            putOnClipboard(chars, kind);
        if (!e.consistent(ItemCount)) {
            state.SkipWithError("the copy changed the items of the window");
            break;
        }
        if (kind == Pasted::WithItems && expectedItems == ItemCount) {
            state.SkipWithError("the copy holds no items");
            break;
        }
        const qint32 before = e.box->Text().size();
        e.caretAt(before / 2);
        state.ResumeTiming();
        QTest::keyClick(e.box, Qt::Key_V, Qt::ControlModifier);
        e.box->viewport()->repaint();
        state.PauseTiming();
        if (e.box->Text().size() - before < chars - chars / 50) {
            state.SkipWithError("nothing was pasted");
            break;
        }
        if (!e.consistent(expectedItems)) {
            state.SkipWithError("the items do not stand on their text");
            break;
        }
        state.ResumeTiming();
    }
    editing.reset();
    state.counters["per_KB"] = perKB(chars);
}

void BM_Paste1MBPlain(benchmark::State& state)
{
    longPaste(state, megabytes(1), Pasted::Plain);
}
BENCHMARK(BM_Paste1MBPlain)->Unit(benchmark::kMillisecond)->Iterations(benchsize::Pick(3, 1));

void BM_Paste1MBWithItems(benchmark::State& state)
{
    longPaste(state, megabytes(1), Pasted::WithItems);
}
BENCHMARK(BM_Paste1MBWithItems)->Unit(benchmark::kMillisecond)->Iterations(benchsize::Pick(3, 1));

void BM_Paste4MBPlain(benchmark::State& state)
{
    longPaste(state, megabytes(4), Pasted::Plain);
}
BENCHMARK(BM_Paste4MBPlain)->Unit(benchmark::kMillisecond)->Iterations(benchsize::Pick(2, 1));

void BM_Paste4MBWithItems(benchmark::State& state)
{
    longPaste(state, megabytes(4), Pasted::WithItems);
}
BENCHMARK(BM_Paste4MBWithItems)->Unit(benchmark::kMillisecond)->Iterations(benchsize::Pick(2, 1));

// One line of 256 KB and 1 MB that the box cannot wrap at a word.
void BM_Paste256KBForeignLine(benchmark::State& state)
{
    longPaste(state, megabytes(1) / 4, Pasted::ForeignLine);
}
BENCHMARK(BM_Paste256KBForeignLine)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Paste1MBForeignLine(benchmark::State& state)
{
    longPaste(state, megabytes(1), Pasted::ForeignLine);
}
BENCHMARK(BM_Paste1MBForeignLine)->Unit(benchmark::kMillisecond)->Iterations(1);

// A character typed after a 4 MB paste with items: at the end of the text, or
// in the middle of it, among the items.
void typeAfterLongPaste(benchmark::State& state, bool atEnd)
{
    editing.reset();
    Editing& e = editor();
    const qint32 expectedItems = ItemCount + copyInWindow(e, megabytes(4));
    e.caretAt(e.box->Text().size() / 2);
    QTest::keyClick(e.box, Qt::Key_V, Qt::ControlModifier);
    e.painted();
    if (!e.consistent(expectedItems)) {
        state.SkipWithError("the items do not stand on their text");
        editing.reset();
        return;
    }
    const qint32 start = atEnd ? e.box->Text().size() : e.box->Text().size() / 2;
    e.caretAt(start);
    for (auto _ : state) {
        QTest::keyClick(e.box, Qt::Key_X);
        e.box->viewport()->repaint();
    }
    if (e.box->SelStart() != start + qint32(state.iterations()))
        state.SkipWithError("the characters were not typed");
    state.counters["details_chars"] = double(e.box->Text().size());
    editing.reset();
}

void BM_TypeAtEndAfter4MBPaste(benchmark::State& state)
{
    typeAfterLongPaste(state, true);
}
BENCHMARK(BM_TypeAtEndAfter4MBPaste)->Unit(benchmark::kMillisecond)->Iterations(benchsize::Pick(100, 2));

void BM_TypeInMiddleAfter4MBPaste(benchmark::State& state)
{
    typeAfterLongPaste(state, false);
}
BENCHMARK(BM_TypeInMiddleAfter4MBPaste)->Unit(benchmark::kMillisecond)->Iterations(benchsize::Pick(100, 2));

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
BENCHMARK(BM_DeleteAcrossItems)->Unit(benchmark::kMillisecond)->Iterations(benchsize::Pick(50, 2));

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
