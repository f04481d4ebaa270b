#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

// A font of the printed page: a family name, a size in points and bold.
struct PrintFont {
    QString Name = QStringLiteral("Arial");
    double Size = 10.0;
    bool Bold = false;

    bool operator==(const PrintFont&) const = default;
};

// One drawing step of a page, in twips from the paper's top left corner.
// A text's y is the top of its line.
struct PrintOp {
    enum class Kind { Text, Line, Fill };
    Kind Type = Kind::Text;
    double X = 0;
    double Y = 0;
    double X2 = 0; // Line: the end point; Fill: the width and height
    double Y2 = 0;
    PrintFont Font;
    QString Text;
    int Grey = 0; // Fill: the grey level, 0 black to 255 white
};

struct PrintPage {
    std::vector<PrintOp> Ops;
};

// A whole document as laid out, page by page.
struct PrintDocument {
    QSizeF PageSize; // twips
    std::vector<PrintPage> Pages;
};

// Where laid-out documents go: a printer, a PDF file, a print preview, or a
// recording for tests. Every document is ended or aborted; documents of one
// command form one run, ended by Finish.
class PrintTarget {
public:
    virtual ~PrintTarget() = default;

    // The paper size in twips.
    virtual QSizeF PageSize() const = 0;
    // The width in twips of a text in a font, as it will be drawn.
    virtual double TextWidth(const PrintFont& font, const QString& text) const = 0;

    // A complete document: sends it on. A failure raises 482.
    virtual void EndDocument(PrintDocument&& document) = 0;
    // A document given up on: nothing of it reaches the output.
    virtual void AbortDocument() {}
    // The end of the command's run: a PDF file is written, a preview shown.
    // Raises 482 when the output cannot be completed.
    virtual void Finish() {}
    // The run was cut short of its end (its window closed, the program
    // ended): nothing more of it goes out, and a file it would have put in
    // place is not (the one there before stays). Never raises.
    virtual void Cut() {}
};

// The width rule of tests: every character is half the font's size wide, so
// layouts do not depend on the fonts a machine has.
double FixedPitchWidth(const PrintFont& font, const QString& text);

// Keeps every ended document; measures with the fixed pitch unless told to
// measure as the printer does.
class RecordingPrintTarget : public PrintTarget {
public:
    explicit RecordingPrintTarget(QSizeF pageSize = LetterTwips(), bool realFontMetrics = false);

    static QSizeF LetterTwips() { return {8.5 * 1440, 11 * 1440}; }

    QSizeF PageSize() const override { return m_pageSize; }
    double TextWidth(const PrintFont& font, const QString& text) const override;
    void EndDocument(PrintDocument&& document) override;
    void AbortDocument() override { ++Aborted; }
    void Finish() override { ++Finished; }
    void Cut() override { ++CutShort; }

    std::vector<PrintDocument> Documents;
    int Aborted = 0;
    int Finished = 0;
    int CutShort = 0;
    // Set to make the next EndDocument fail as a printer would.
    bool FailNextEnd = false;

private:
    QSizeF m_pageSize;
    bool m_realMetrics;
};
