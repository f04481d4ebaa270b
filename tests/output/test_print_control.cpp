// The print control: measurements, wrapping, page breaks, header and footer,
// the line counter, documents and runs, tables. Widths follow the recording
// target's fixed pitch: a 10-point character is 100 twips wide.
#include "output/PrintControl.h"
#include "output/PrintTarget.h"
#include "tests/output/PrintFixture.h"
#include "tests/support/RaisedError.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

class PrintControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        recorder = std::make_shared<RecordingPrintTarget>();
        control.SetTarget(recorder);
    }

    // An open document with 1-inch side margins: lines from 1440 to 10800 twips,
    // 93 characters of 10 points.
    void open()
    {
        control.StartDoc();
        control.CurrentX = control.MarginLeft;
    }

    const PrintDocument& ended()
    {
        control.EndDoc();
        return recorder->Documents.back();
    }

    PrintControl control;
    std::shared_ptr<RecordingPrintTarget> recorder;
};

TEST_F(PrintControlTest, MeasurementTexts)
{
    const struct {
        const char* text;
        double twips;
    } cases[] = {
        {"0 in", 0}, {"1.35 in", 1944}, {"0.5 in", 720}, {".5 in", 720}, {".75 in", 1080},
        {"2.54 cm", 1440}, {"25.4 mm", 1440}, {"36 pt", 720}, {"720", 720}, {" 1 IN ", 1440},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_NEAR(PrintControl::Measure(c.text), c.twips, 1e-6);
    }
    for (const char* bad : {"", "in", "1.5 furlongs", "-1 in", "1,5 in"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(errorOf([&] { PrintControl::Measure(bad); }), VbErr::InvalidPropertyValue);
    }
}

TEST_F(PrintControlTest, WrapsAtBlanksBetweenTheMargins)
{
    open();
    control.CurrentX = 5000;
    control.CurrentY = 2000;
    // 58 characters fit from x = 5000 to 10800.
    control.Print(QString("word ").repeated(15).trimmed());
    const auto& page = ended().Pages[0];
    const auto lines = texts(page);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->X, 5000);
    EXPECT_EQ(lines[0]->Y, 2000);
    EXPECT_EQ(lines[0]->Text, QString("word ").repeated(11).trimmed()); // 54 characters; 59 would pass the margin
    EXPECT_EQ(lines[1]->X, 1440);                                        // continuation at the left margin
    EXPECT_EQ(lines[1]->Y, 2240);
    EXPECT_EQ(lines[1]->Text, QString("word ").repeated(4).trimmed()); // the blank at the wrap is dropped
}

TEST_F(PrintControlTest, LineBreaksWordsTooLongAndTheLeftMargin)
{
    const struct {
        const char* name;
        QString text;
        QStringList lines;
    } cases[] = {
        {"CR LF, LF and CR each end a line", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"an empty line is kept as a line", "a\r\n\r\nb", {"a", "b"}},
        {"a word longer than a line is cut", QString(100, 'x'), {QString(93, 'x'), QString(7, 'x')}},
        {"tabs become blanks, control characters go", "a\tb\x01", {"a    b"}},
        {"leading blanks stay", "  indented", {"  indented"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        control.CurrentY = 1440;
        control.Print(c.text);
        QStringList got;
        for (const PrintOp* op : texts(ended().Pages[0]))
            got << op->Text;
        EXPECT_EQ(got, c.lines);
    }

    open();
    control.CurrentX = 0; // left of the margin
    control.CurrentY = 3000;
    control.Print("heading\r\nnext");
    const auto lines = texts(ended().Pages[0]);
    EXPECT_EQ(lines[0]->X, 1440);
    EXPECT_EQ(lines[1]->Y, 3240);
    EXPECT_EQ(lines[1]->X, 1440);
}

// A first word that does not fit where the text starts (58 characters from
// x = 5000) moves to the next line only when a whole line takes it; a longer
// one is cut where the current line ends.
TEST_F(PrintControlTest, AFirstWordMovesOnlyWhenItFitsTheNextLine)
{
    const struct {
        const char* name;
        double startX;
        QString text;
        QList<std::pair<double, QString>> lines; // x, text
    } cases[] = {
        {"a word that fits a line moves whole", 5000, QString(60, 'a') + " b",
         {{1440, QString(60, 'a') + " b"}}},
        {"a word longer than a line is cut where this line ends", 5000, QString(100, 'x'),
         {{5000, QString(58, 'x')}, {1440, QString(42, 'x')}}},
        {"the same after blanks", 5000, "  " + QString(100, 'x'),
         {{5000, "  " + QString(56, 'x')}, {1440, QString(44, 'x')}}},
        {"a line without room for one character gives none", 10750, QString(100, 'x'),
         {{1440, QString(93, 'x')}, {1440, QString(7, 'x')}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        control.CurrentX = c.startX;
        control.CurrentY = 2000;
        control.Print(c.text);
        QList<std::pair<double, QString>> got;
        for (const PrintOp* op : texts(ended().Pages[0]))
            got.append({op->X, op->Text});
        EXPECT_EQ(got, c.lines);
    }
}

TEST_F(PrintControlTest, TheLineCounterFollowsWrappedLines)
{
    open();
    control.CurrentY = 6.5 * 240;
    EXPECT_EQ(control.CurrentLine(), 6);
    control.Print("short");
    EXPECT_EQ(control.CurrentLine(), 6);
    control.CurrentX = 1440;
    control.Print(QString("word ").repeated(40)); // three lines
    EXPECT_EQ(control.CurrentLine(), 8);
    EXPECT_EQ(control.CurrentX, 1440 + 20 * 100); // after the last four words and their blank
    ended();
}

TEST_F(PrintControlTest, PagesBreakAtTheBottomMarginWithHeaderAndFooterOnEach)
{
    open();
    control.Header = "|Report 7|";
    control.HdrFont = PrintFont{"Arial", 14, true};
    control.Footer = "||%d";
    // 11 inches less two 1-inch margins: 9 inches = 54 lines of 240 twips.
    QStringList lines;
    for (int i = 1; i <= 120; ++i)
        lines << QString("line %1").arg(i);
    control.Print(lines.join("\r\n"));
    const PrintDocument& doc = ended();
    ASSERT_EQ(doc.Pages.size(), 3u);
    for (size_t p = 0; p < doc.Pages.size(); ++p) {
        SCOPED_TRACE(p);
        const auto t = texts(doc.Pages[p]);
        EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const PrintOp* op) { return op->Text == "Report 7"; }), 1);
        int page = -1;
        const PrintOp* number = findText(doc, QString::number(p + 1), &page);
        ASSERT_TRUE(number);
        EXPECT_EQ(page, int(p));
        EXPECT_TRUE(number->Font.Bold);
        EXPECT_GT(number->Y, 11 * 1440 - 1440); // in the bottom margin
        EXPECT_NEAR(number->X + FixedPitchWidth(number->Font, number->Text), 8.5 * 1440 - 1440, 1e-6);
        for (const PrintOp* op : texts(doc.Pages[p])) {
            if (op->Text.startsWith("line")) {
                EXPECT_LE(op->Y + 240, 11 * 1440 - 1440);
            }
        }
    }
    const auto first = texts(doc.Pages[1]);
    EXPECT_EQ(findText(doc, "line 55")->Y, 1440); // the second page starts at the top margin
    EXPECT_EQ(first.front()->Text, "line 55");
}

TEST_F(PrintControlTest, DocumentsEndOrAbortAndTheControlIsFreeAgain)
{
    open();
    EXPECT_EQ(errorOf([&] { control.StartDoc(); }), PrintControl::ErrBusy);
    control.Print("x");
    control.KillDoc();
    EXPECT_FALSE(control.IsDocOpen());
    EXPECT_EQ(recorder->Aborted, 1);
    EXPECT_TRUE(recorder->Documents.empty());
    EXPECT_EQ(errorOf([&] { control.Print("y"); }), PrintControl::ErrPrinter);

    open();
    recorder->FailNextEnd = true;
    EXPECT_EQ(errorOf([&] { control.EndDoc(); }), PrintControl::ErrPrinter);
    EXPECT_FALSE(control.IsDocOpen());
    EXPECT_FALSE(control.IsBusy());
    open();
    ended();
    EXPECT_EQ(recorder->Documents.size(), 1u);

    PrintControl none;
    EXPECT_EQ(errorOf([&] { none.StartDoc(); }), PrintControl::ErrPrinter);
    EXPECT_FALSE(none.IsBusy());
}

TEST_F(PrintControlTest, ARunFinishesItsTargetOnceAndAbortsAnOpenDocument)
{
    // Outside a run each document is a run of its own.
    open();
    ended();
    EXPECT_EQ(recorder->Finished, 1);
    {
        PrintControl::Run run(control);
        open();
        ended();
        open();
        ended();
        EXPECT_EQ(recorder->Finished, 1);
        EXPECT_TRUE(control.IsBusy());
        run.Finish();
    }
    EXPECT_EQ(recorder->Finished, 2);
    {
        PrintControl::Run run(control);
        open();
        // left by an error
    }
    EXPECT_EQ(recorder->Aborted, 1);
    EXPECT_EQ(recorder->Finished, 3);
    EXPECT_FALSE(control.IsBusy());

    // A factory makes a target for each run.
    int made = 0;
    PrintControl made_per_run;
    std::shared_ptr<RecordingPrintTarget> last;
    made_per_run.SetTargetFactory([&] {
        ++made;
        last = std::make_shared<RecordingPrintTarget>();
        return last;
    });
    for (int i = 0; i < 2; ++i) {
        PrintControl::Run run(made_per_run);
        made_per_run.StartDoc();
        made_per_run.EndDoc();
        run.Finish();
        EXPECT_EQ(last->Documents.size(), 1u);
    }
    EXPECT_EQ(made, 2);
}

// A run begun while another command's document is open (a second print
// asked for meanwhile) ends without touching it, by an error or by Finish.
TEST_F(PrintControlTest, ARunLeavesADocumentItDidNotStart)
{
    PrintControl::Run outer(control);
    open();
    control.Print("kept");
    {
        PrintControl::Run refused(control);
        EXPECT_EQ(errorOf([&] { control.StartDoc(); }), PrintControl::ErrBusy);
    }
    EXPECT_TRUE(control.IsDocOpen());
    {
        PrintControl::Run finished(control);
        finished.Finish();
    }
    EXPECT_TRUE(control.IsDocOpen());
    EXPECT_EQ(recorder->Aborted, 0);
    control.Print(" whole");
    const PrintDocument& doc = ended();
    outer.Finish();
    EXPECT_EQ(allTexts(doc), QStringList({"kept", " whole"}));
    EXPECT_EQ(recorder->Finished, 1);
    EXPECT_FALSE(control.IsBusy());
}

// Cells are one line: each line break in a cell's text is one blank there.
TEST_F(PrintControlTest, LineBreaksInACellBecomeBlanks)
{
    open();
    const QStringList cells{"Line one\r\nLine two", "a\rb", "c\nd", "e\r\n\r\nf"};
    control.PrintTable({{"Cell", 7200, false}}, qint32(cells.size()), [&](qint32 row, int) { return cells[row]; });
    const PrintDocument& doc = ended();
    for (const char* shown : {"Line one Line two", "a b", "c d", "e  f"})
        EXPECT_TRUE(findText(doc, shown)) << shown;
}

TEST_F(PrintControlTest, TablesRepeatTheirHeaderAndFitTheWidth)
{
    open();
    control.SetMarginLeft(".5 in");
    control.SetMarginRight(".5 in");
    control.CurrentX = 720;
    control.Print("Caption\r\n");
    const QList<PrintControl::TableColumn> columns{{"Number", 1440, true}, {"Title", 14400, false}};
    control.PrintTable(columns, 100, [](qint32 row, int column) {
        return column == 0 ? QString::number(row + 1) : QString("Title %1 ").arg(row + 1).repeated(20);
    });
    const PrintDocument& doc = ended();
    ASSERT_GE(doc.Pages.size(), 2u);
    // Wider than the 7.5 inches between the margins: scaled down.
    const double scale = 7.5 * 1440 / (1440 + 14400);
    for (const PrintPage& page : doc.Pages) {
        const auto t = texts(page);
        const auto header = std::find_if(t.begin(), t.end(), [](const PrintOp* op) { return op->Text == "Title"; });
        ASSERT_NE(header, t.end());
        EXPECT_TRUE((*header)->Font.Bold);
        EXPECT_NEAR((*header)->X, 720 + 1440 * scale + 60, 1e-6);
        for (const PrintOp* op : t) {
            EXPECT_LE(op->X + FixedPitchWidth(op->Font, op->Text), 8 * 1440 + 1e-6) << op->Text.toStdString();
            EXPECT_LE(op->Y, 10 * 1440);
        }
    }
    // Right-aligned numbers end at their cell's right padding; long titles are cut short.
    const PrintOp* hundred = findText(doc, "100");
    ASSERT_TRUE(hundred);
    EXPECT_NEAR(hundred->X + FixedPitchWidth(hundred->Font, "100"), 720 + 1440 * scale - 60, 1e-6);
    EXPECT_TRUE(findText(doc, "Caption"));
    bool cut = false;
    for (const QString& text : allTexts(doc))
        cut = cut || (text.startsWith("Title 1 ") && text.endsWith("..."));
    EXPECT_TRUE(cut);

    // Narrow columns widen, to twice their width at most, in the same font.
    open();
    control.PrintTable({{"A", 1440, false}, {"B", 1440, false}, {"A long header", 600, false}}, 1,
                       [](qint32, int) { return QString("x"); });
    const PrintDocument& narrow = ended();
    EXPECT_NEAR(findText(narrow, "B")->X, 720 + 2 * 1440 + 60, 1e-6); // the margins of the last document stay
    EXPECT_EQ(findText(narrow, "x")->Font.Size, 10);
    // A column is never narrower than its header.
    EXPECT_NEAR(findText(narrow, "A long header")->X, 720 + 4 * 1440 + 60, 1e-6);
}

} // namespace
