// Printing into PDF files, read back with poppler's pdftotext and pdfinfo:
// the texts of a report with a long title, check boxes and details over
// several pages, the page count, several reports in one file, and files that
// cannot be written.
#include "core/Local.h"
#include "output/PainterPrintTarget.h"
#include "output/PrintQx.h"
#include "tests/output/PrintFixture.h"
#include "tests/support/RaisedError.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestHelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

QString run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

int pdfPages(const QString& path)
{
    const QRegularExpressionMatch m = QRegularExpression("Pages:\\s+(\\d+)").match(run("pdfinfo", {path}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Blanks collapsed, so the test does not depend on how the text was spaced.
QString pdfText(const QString& path)
{
    return run("pdftotext", {"-layout", path, "-"}).simplified();
}

// A word of the file's first page with the top left of its box, in points.
struct PdfWord {
    QString text;
    double x = 0;
    double y = 0;
};

QList<PdfWord> pdfWords(const QString& path)
{
    const QString html = run("pdftotext", {"-bbox", "-f", "1", "-l", "1", path, "-"});
    static const QRegularExpression word(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">([^<]*)</word>");
    QList<PdfWord> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words.append({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return words;
}

const PdfWord* wordOf(const QList<PdfWord>& words, const QString& text)
{
    for (const PdfWord& w : words)
        if (w.text == text)
            return &w;
    return nullptr;
}

class PrintPdfTest : public ::testing::Test {
protected:
    PrintPdfTest()
    {
        add(*p.project, field("Reviewed", FieldTypes::Checkbox, "5C"));
        QStringList lines;
        for (int i = 1; i <= 130; ++i)
            lines << QString("Details line %1 of the report").arg(i);
        // 100 characters, the most a title holds.
        report = PrintProject::report(12, "Saving a report with a very long title wraps it onto a "
                                          "second line of the form, moving the rest down");
        report->Details = lines.join("\r\n");
        PrintProject::setField(*report, "Urgent", "1", "Checkbox");
        PrintProject::setField(*report, "Reviewed", "0", "Checkbox");
        PrintProject::setField(*report, "Severity", "Major", "Text");
        p.store(*report);
    }

    // Prints report numbers into the file in one run.
    void printTo(const QString& path, const QList<qint32>& numbers)
    {
        auto target = std::make_shared<PdfFilePrintTarget>(path);
        p.control.SetTarget(target);
        PrintControl::Run run(p.control);
        for (qint32 n : numbers)
            PrintQx::PrintProblemReport(p.control, n, *p.project);
        run.Finish();
    }

    // The pages the same report takes when laid out with the printer's fonts.
    int laidOutPages(qint32 number)
    {
        auto recorder = std::make_shared<RecordingPrintTarget>(RecordingPrintTarget::LetterTwips(), true);
        PrintControl control;
        control.SetTarget(recorder);
        PrintQx::PrintProblemReport(control, number, *p.project);
        return int(recorder->Documents.at(0).Pages.size());
    }

    PrintProject p;
    ScriptedPrompt prompt;
    std::shared_ptr<clsProblemReport> report;
};

TEST_F(PrintPdfTest, AReportReadsLikeItsPrintedForm)
{
    const QString path = p.path("report.pdf");
    printTo(path, {12});
    ASSERT_TRUE(QFileInfo::exists(path));

    const int pages = laidOutPages(12);
    EXPECT_GE(pages, 3);
    EXPECT_EQ(pdfPages(path), pages);

    const QString text = pdfText(path);
    for (const QString& expected :
         {Local::ResolveLocString(5519) + " 12", Local::ResolveLocString(7906) + " Demo Project",
          QString("Saving a report with a very long title"), QString("moving the rest down"),
          Local::ResolveLocString(7909) + " pat", QString("[x] Urgent label"), QString("[ ] Reviewed label"),
          QString("Severity label: Major"), Local::ResolveLocString(8313), QString("Details line 1 of the report"),
          QString("Details line 130 of the report")}) {
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.left(2000).toStdString();
    }
    // The header on every page, and the pages numbered.
    EXPECT_EQ(text.count(Local::ResolveLocString(5519) + " 12"), pages);
    EXPECT_TRUE(QRegularExpression(QString("\\b%1\\b").arg(pages)).match(text).hasMatch());
}

// A title of one word wider than the title's area starts beside its label
// and is cut where the line ends; the form moves down by its extra line only,
// as for a title that wraps at a blank.
TEST_F(PrintPdfTest, ATitleOfOneLongWordStartsBesideItsLabel)
{
    const QString longWord(100, 'X');
    const QString wrapping = QString("XXXXXXXXX ").repeated(10).trimmed(); // two lines at its blanks
    QMap<QString, double> originatorY;
    for (const QString& title : {QString("Short"), wrapping, longWord}) {
        SCOPED_TRACE(title.left(20).toStdString());
        auto r = PrintProject::report(40, title);
        p.store(*r);
        const QString path = p.path("title.pdf");
        QFile::remove(path);
        printTo(path, {40});
        const QList<PdfWord> words = pdfWords(path);
        const PdfWord* label = wordOf(words, Local::ResolveLocString(7908));
        const PdfWord* originator = wordOf(words, Local::ResolveLocString(7909));
        ASSERT_TRUE(label && originator);
        originatorY[title] = originator->y;
        if (title != longWord)
            continue;
        QList<PdfWord> pieces;
        for (const PdfWord& w : words)
            if (!w.text.isEmpty() && w.text.count('X') == w.text.size() && w.text.size() > 9)
                pieces.append(w);
        ASSERT_EQ(pieces.size(), 2);
        EXPECT_EQ(pieces[0].text + pieces[1].text, longWord);
        EXPECT_NEAR(pieces[0].y, label->y, 1);
        EXPECT_NEAR(pieces[0].x, 16 * 122.4 / 20, 1);
        EXPECT_NEAR(pieces[1].y, label->y + 12, 1);
        EXPECT_NEAR(pieces[1].x, 1.35 * 72, 1);
    }
    EXPECT_NEAR(originatorY[wrapping], originatorY["Short"] + 12, 0.01);
    EXPECT_NEAR(originatorY[longWord], originatorY[wrapping], 0.01);
}

TEST_F(PrintPdfTest, ReportsOfOneRunShareTheFileEachOnItsOwnPages)
{
    auto second = PrintProject::report(13, "Second report");
    p.store(*second);
    const QString path = p.path("list.pdf");
    printTo(path, {12, 13});
    EXPECT_EQ(pdfPages(path), laidOutPages(12) + 1);
    const QString text = pdfText(path);
    EXPECT_TRUE(text.contains("Second report"));
    EXPECT_TRUE(text.indexOf("Details line 130") < text.indexOf("Second report"));
}

TEST_F(PrintPdfTest, FilesThatCannotBeWrittenAndRunsWithoutDocuments)
{
    // A folder that does not exist: the printer error's message, no error.
    printTo(p.path("missing/report.pdf"), {12});
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0].text, Local::ResolveLocString(5375));
    EXPECT_FALSE(QFileInfo::exists(p.path("missing/report.pdf")));

    // A run that printed nothing leaves an existing file as it was.
    p.writeFile("kept.pdf", "old");
    printTo(p.path("kept.pdf"), {});
    EXPECT_EQ(p.readFile("kept.pdf"), "old");

    // A run ended by an error keeps what was printed before it.
    auto target = std::make_shared<PdfFilePrintTarget>(p.path("partial.pdf"));
    p.control.SetTarget(target);
    EXPECT_NE(errorOf([&] {
                  PrintControl::Run run(p.control);
                  PrintQx::PrintProblemReport(p.control, 12, *p.project);
                  PrintQx::PrintProblemReport(p.control, 404, *p.project);
                  run.Finish();
              }),
              0);
    EXPECT_EQ(pdfPages(p.path("partial.pdf")), laidOutPages(12));
}

} // namespace
