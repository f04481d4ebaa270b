// Printing one report: the form's places, the rows that follow the title and
// the custom fields, values that are missing or unreadable, the details over
// several pages, and the failures around the read and the printer.
#include "core/Local.h"
#include "core/Mutex.h"
#include "output/PrintQx.h"
#include "tests/output/PrintFixture.h"
#include "tests/support/RaisedError.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/Texts.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

constexpr double Col = PrintQx::ColumnTwips;
constexpr double Row = PrintQx::RowTwips;

class PrintReportTest : public ::testing::Test {
protected:
    PrintProject p;
    ScriptedPrompt prompt;

    const PrintDocument& print(clsProblemReport& r)
    {
        p.store(r);
        PrintQx::PrintProblemReport(p.control, r.Number, *p.project);
        EXPECT_FALSE(p.control.IsDocOpen());
        EXPECT_EQ(p.recorder->Documents.size(), 1u);
        return p.recorder->Documents.back();
    }

    // The text printed at a place of the grid, by its alignment.
    static const PrintOp* at(const PrintDocument& doc, const QString& text, double column, double row,
                             const char* align = "")
    {
        for (const PrintOp* op : texts(doc.Pages[0])) {
            if (op->Text != text || std::abs(op->Y - row * Row) > 1e-6)
                continue;
            const double w = FixedPitchWidth(op->Font, text);
            const double x = QString(align) == "R" ? column * Col - w : column * Col;
            if (std::abs(op->X - x) < 1e-6)
                return op;
        }
        return nullptr;
    }

};

TEST_F(PrintReportTest, TheFormPlacesLabelsAndValuesOnTheGrid)
{
    auto r = PrintProject::report(7, "Crash on save");
    r->Est_IHours = 2.5f;
    r->Act_IHours = 0.5f;
    r->Est_RHours = 12.25f;
    PrintProject::setField(*r, "Severity", "Major", "Text");
    PrintProject::setField(*r, "Cost", "12.5", "Number");
    PrintProject::setField(*r, "Due", "#2005-01-16 00:00:00#", "Date");
    PrintProject::setField(*r, "Urgent", "1", "Checkbox");
    const PrintDocument& doc = print(*r);

    // A one-line title leaves the line counter at 6: B is 0.5.
    const struct {
        QString text;
        double column;
        double row;
        const char* align;
        bool bold;
    } places[] = {
        {text(7906), 15, 5, "R", true},      {"Demo Project", 16, 5, "", false},
        {text(7908), 15, 6.5, "R", true},    {"Crash on save", 16, 6.5, "", false},
        {text(7909), 15, 9, "R", true},      {"pat", 16, 9, "", false},
        {text(7910), 41, 9, "R", true},      {"3 High", 42, 9, "", false},
        {text(7912), 64, 9, "R", true},      {text(4503), 65, 9, "", false},
        {text(7915), 37, 11, "", true},      {text(5513), 20, 12, "", true},
        {text(7916), 38, 12, "", true},      {text(7917), 15, 13.5, "R", true},
        {"ivy", 16, 13.5, "", false},        {"2.5", 40, 13.5, "", false},
        {".5", 48, 13.5, "", false},         {text(7918), 15, 15, "R", true},
        {"rob", 16, 15, "", false},          {"12.25", 40, 15, "", false},
        {"0", 48, 15, "", false},            {text(7919), 15, 16.5, "R", true},
        {"val", 16, 16.5, "", false},        {"0", 40, 16.5, "", false},
        // custom fields 1 to 4 beside the people, at column 70
        {"Severity label:", 70, 12, "R", true}, {"Major", 71, 12, "", false},
        {"Cost label:", 70, 13.5, "R", true},   {"12.5", 71, 13.5, "", false},
        {"Due label:", 70, 15, "R", true},      {"16-Jan-2005", 71, 15, "", false},
        // a check box in slot A of row 5: the first custom-field row, B + 18
        {"[x]", 6, 18.5, "R", false},           {"Urgent label", 7, 18.5, "", false},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.text.toStdString() + " at row " + std::to_string(place.row));
        const PrintOp* op = at(doc, place.text, place.column, place.row, place.align);
        ASSERT_TRUE(op);
        EXPECT_EQ(op->Font, (PrintFont{"Arial", 10, place.bold}));
    }

    // The details: the heading at the left margin of half an inch on the row
    // after the used custom-field row, the text on the lines below.
    const PrintOp* heading = findText(doc, text(8313));
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->X, 720);
    EXPECT_EQ(heading->Y, 20.5 * Row);
    EXPECT_TRUE(heading->Font.Bold);
    const PrintOp* first = findText(doc, "First line");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->X, 720);
    EXPECT_EQ(first->Y, 21.5 * Row);
    EXPECT_FALSE(first->Font.Bold);
    EXPECT_EQ(findText(doc, "Second line")->Y, 22.5 * Row);

    // The page header names the report; the footer numbers the page at the right.
    const PrintOp* header = findText(doc, text(5519) + " 7");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->Font, (PrintFont{"Arial", 14, true}));
    EXPECT_LT(header->Y, 1080);
    const PrintOp* page = findText(doc, "1");
    ASSERT_TRUE(page);
    EXPECT_GT(page->Y, 11 * 1440 - 1440);
}

TEST_F(PrintReportTest, AWrappedTitleMovesTheRestOfTheFormDown)
{
    const QString longTitle = QString("overlong ").repeated(11).trimmed(); // 98 characters, two lines
    for (const auto& [title, originatorRow] : {std::pair<QString, double>{"Short", 9}, {longTitle, 10}}) {
        SCOPED_TRACE(title.toStdString());
        p.recorder->Documents.clear();
        auto r = PrintProject::report(3, title);
        const PrintDocument& doc = print(*r);
        EXPECT_TRUE(at(doc, "pat", 16, originatorRow));
        EXPECT_TRUE(at(doc, "[ ]", 6, originatorRow + 9.5, "R"));
        if (title == longTitle) {
            // The second line starts at 1.35 inches.
            const auto lines = texts(doc.Pages[0]);
            const auto second = std::find_if(lines.begin(), lines.end(),
                                             [](const PrintOp* op) { return op->Y == 7.5 * Row; });
            ASSERT_NE(second, lines.end());
            EXPECT_NEAR((*second)->X, 1944, 1e-6);
        }
    }
}

TEST_F(PrintReportTest, CustomFieldRowsTakeSpaceOnlyWhenUsed)
{
    const struct {
        const char* name;
        QList<std::pair<const char*, const char*>> fields; // name, position; all check boxes unless "T:"
        double detailsRow;
        QList<std::tuple<const char*, double, double>> marks; // text, column, row
    } cases[] = {
        {"no active custom fields", {}, 18.5, {}},
        {"a check box alone in slot B still takes two rows", {{"Flag", "5B"}}, 20.5, {{"[ ]", 25, 18.5}}},
        {"rows without fields take none", {{"One", "5D"}, {"Two", "7C"}}, 22.5, {{"[ ]", 72, 18.5}, {"[ ]", 51, 20.5}}},
        {"a text field in slot C", {{"T:Text", "6C"}}, 20.5, {{"Text label:", 70, 18.5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        p.project->CustomFields.Clear();
        p.project->ActiveCustomFields.Clear();
        for (const auto& [name, position] : c.fields) {
            const QString n = QString(name);
            if (n.startsWith("T:"))
                add(*p.project, field(n.mid(2), FieldTypes::Text, position));
            else
                add(*p.project, field(n, FieldTypes::Checkbox, position));
        }
        p.recorder->Documents.clear();
        PrintQx::PrintReportDocument(p.control, *PrintProject::report(1), *p.project);
        const PrintDocument& doc = p.recorder->Documents.back();
        EXPECT_EQ(findText(doc, text(8313))->Y, c.detailsRow * Row);
        for (const auto& [mark, column, row] : c.marks)
            EXPECT_TRUE(at(doc, mark, column, row, "R")) << mark;
    }
}

// Two active fields at one position, whatever the letters' case: the print
// fails with the repeated key before a document is started, the lock given
// back; neither field's value is left out in silence.
TEST_F(PrintReportTest, TwoFieldsAtOnePositionFailThePrint)
{
    for (const char* second : {"2", "5a"}) {
        SCOPED_TRACE(second);
        p.project->CustomFields.Clear();
        p.project->ActiveCustomFields.Clear();
        add(*p.project, field("First", FieldTypes::Text, QString(second).toUpper()));
        add(*p.project, field("Second", FieldTypes::Text, second));
        auto r = PrintProject::report(9);
        p.store(*r);
        p.recorder->Documents.clear();
        const VanError e = raisedBy([&] { PrintQx::PrintProblemReport(p.control, 9, *p.project); });
        EXPECT_EQ(e.Number, VbErr::DuplicateKey);
        EXPECT_TRUE(e.Source.startsWith("PrintQX:PrintProblemReport ")) << e.Source.toStdString();
        EXPECT_TRUE(p.recorder->Documents.empty());
        EXPECT_FALSE(p.control.IsBusy());
        EXPECT_TRUE(prompt.asked.empty());
        EXPECT_TRUE(Mutex::MutexTryLock(p.project->MdbPathname()));
        Mutex::MutexUnlock(p.project->MdbPathname());
    }
}

TEST_F(PrintReportTest, MissingAndUnreadableValuesPrintAsEmpty)
{
    // The fixture's fields: Severity (choice, 1), Cost (number, 2), Due (date, 3), Urgent (check box, 5A).
    const struct {
        const char* name;
        const char* field;
        std::optional<QString> value;
        QString printed; // beside the label; "" for nothing
    } cases[] = {
        {"no value for a text field", "Severity", std::nullopt, ""},
        {"no value for a check box", "Urgent", std::nullopt, "[ ]"},
        {"an empty check box value is unchecked", "Urgent", "", "[ ]"},
        {"an unreadable check box value is unchecked", "Urgent", "yes please", "[ ]"},
        {"True is checked", "Urgent", "True", "[x]"},
        {"the zero date", "Due", "#1899-12-30 00:00:00#", ""},
        {"a value that is no date", "Due", "next week", ""},
        {"a number as stored", "Cost", "2.50", "2.50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Values as a report object may hold them, whatever the database would store.
        auto r = PrintProject::report(11);
        if (c.value)
            PrintProject::setField(*r, c.field, *c.value, "Text");
        else
            r->Fields.Clear();
        p.recorder->Documents.clear();
        PrintQx::PrintReportDocument(p.control, *r, *p.project);
        const PrintDocument& doc = p.recorder->Documents.back();
        if (QString(c.field) == "Urgent") {
            EXPECT_TRUE(at(doc, c.printed, 6, 18.5, "R"));
            EXPECT_TRUE(at(doc, "Urgent label", 7, 18.5));
            continue;
        }
        const double row = QString(c.field) == "Severity" ? 12 : QString(c.field) == "Cost" ? 13.5 : 15;
        EXPECT_TRUE(at(doc, QString(c.field) + " label:", 70, row, "R"));
        const auto printedBeside = [&] {
            for (const PrintOp* op : texts(doc.Pages[0]))
                if (op->Y == row * Row && op->X == 71 * Col)
                    return op->Text;
            return QString();
        }();
        EXPECT_EQ(printedBeside, c.printed);
    }
}

TEST_F(PrintReportTest, HourFiguresAndPriorities)
{
    const struct {
        float hours;
        const char* text;
    } hours[] = {{0, "0"}, {2.5f, "2.5"}, {0.5f, ".5"}, {12.25f, "12.25"}, {1e8f, "100000000"}, {-0.25f, "-.25"}};
    for (const auto& h : hours)
        EXPECT_EQ(PrintQx::HoursText(h.hours), h.text) << h.hours;

    auto r = PrintProject::report(5);
    r->Priority = 9; // beyond the project's list
    const PrintDocument& doc = print(*r);
    EXPECT_TRUE(at(doc, "9", 42, 9));
}

TEST_F(PrintReportTest, DetailsRunOverPagesAndEmptyDetailsPrintOnlyTheHeading)
{
    auto r = PrintProject::report(21);
    QStringList lines;
    for (int i = 1; i <= 90; ++i)
        lines << QString("Details line %1").arg(i);
    r->Details = lines.join("\r\n") + "   ";
    const PrintDocument& doc = print(*r);
    ASSERT_EQ(doc.Pages.size(), 2u);
    int page = -1;
    ASSERT_TRUE(findText(doc, "Details line 90", &page));
    EXPECT_EQ(page, 1);
    EXPECT_EQ(findText(doc, "Details line 90")->X, 720);
    for (const PrintPage& pg : doc.Pages) {
        const auto t = texts(pg);
        EXPECT_EQ(std::count_if(t.begin(), t.end(), [&](const PrintOp* op) { return op->Text == text(5519) + " 21"; }),
                  1);
    }
    EXPECT_TRUE(findText(doc, "2")); // the second page's number

    p.recorder->Documents.clear();
    auto empty = PrintProject::report(22);
    empty->Details.clear();
    const PrintDocument& bare = print(*empty);
    const auto t = texts(bare.Pages[0]);
    const auto heading = std::find_if(t.begin(), t.end(), [&](const PrintOp* op) { return op->Text == text(8313); });
    ASSERT_NE(heading, t.end());
    for (const PrintOp* op : t) {
        if (op->Y < 11 * 1440 - 1440) { // above the footer
            EXPECT_LE(op->Y, (*heading)->Y) << op->Text.toStdString();
        }
    }
}

TEST_F(PrintReportTest, ALockHeldElsewhereWarnsAndPrintsNothing)
{
    auto r = PrintProject::report(4);
    p.store(*r);
    ASSERT_TRUE(Mutex::MutexTryLock(p.project->MdbPathname()));
    RunState().gblnStopUpdate = false;
    PrintQx::PrintProblemReport(p.control, 4, *p.project);
    EXPECT_TRUE(p.recorder->Documents.empty());
    EXPECT_TRUE(RunState().gblnStopUpdate);
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0].title, text(5411));
    EXPECT_TRUE(prompt.asked[0].text.contains(p.project->MdbPathname()));
    Mutex::MutexUnlock(p.project->MdbPathname());
}

TEST_F(PrintReportTest, FailuresReleaseTheLockAndNeverLeaveADocumentOpen)
{
    // A report the database does not hold: raised with the procedure's tag.
    const VanError e = raisedBy([&] { PrintQx::PrintProblemReport(p.control, 999, *p.project); });
    EXPECT_TRUE(e.Source.startsWith("PrintQX:PrintProblemReport ")) << e.Source.toStdString();
    EXPECT_FALSE(p.control.IsDocOpen());
    EXPECT_TRUE(Mutex::MutexTryLock(p.project->MdbPathname()));
    Mutex::MutexUnlock(p.project->MdbPathname());

    // The printer fails at the end: a message, no error, the control is free.
    auto r = PrintProject::report(8);
    p.store(*r);
    p.recorder->FailNextEnd = true;
    PrintQx::PrintProblemReport(p.control, 8, *p.project);
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0].text, text(5375));
    EXPECT_EQ(prompt.asked[0].title, text(5376));
    EXPECT_EQ(prompt.asked[0].icon, Vb::vbExclamation);
    EXPECT_FALSE(p.control.IsBusy());

    // A control already printing another document: the same message, and
    // that other document is left to its own print.
    p.control.StartDoc();
    PrintQx::PrintProblemReport(p.control, 8, *p.project);
    EXPECT_EQ(prompt.asked.size(), 2);
    EXPECT_TRUE(p.control.IsDocOpen());
    p.control.KillDoc();

    // An error while the form is laid out gives the document up.
    struct FailingTarget : RecordingPrintTarget {
        double TextWidth(const PrintFont& font, const QString& text) const override
        {
            if (text == "rob")
                Raise(VbErr::TypeMismatch);
            return RecordingPrintTarget::TextWidth(font, text);
        }
    };
    auto failing = std::make_shared<FailingTarget>();
    p.control.SetTarget(failing);
    const VanError layout = raisedBy([&] { PrintQx::PrintProblemReport(p.control, 8, *p.project); });
    EXPECT_EQ(layout.Number, VbErr::TypeMismatch);
    EXPECT_TRUE(layout.Source.startsWith("PrintQX:PrintProblemReport PrintQx:PrintField PrintQx:PrintLabel "))
        << layout.Source.toStdString();
    EXPECT_EQ(failing->Aborted, 1);
    EXPECT_FALSE(p.control.IsBusy());
}

} // namespace
