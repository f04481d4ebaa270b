#pragma once

#include "output/PrintTarget.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// The print control a window lends to the printing: it lays text out on the
// page in twips (fonts, the current position, a line counter, wrapping at the
// right margin, page breaks, a header and a footer on every page) and hands
// each finished document to its target. Its page settings outlast a document:
// the next document starts with what the last one left.
class PrintControl {
public:
    PrintControl();
    ~PrintControl();
    PrintControl(const PrintControl&) = delete;
    PrintControl& operator=(const PrintControl&) = delete;

    // Print errors, as the callers answer them.
    static constexpr qint32 ErrPrinter = 482;
    static constexpr qint32 ErrBusy = 28663;

    // ---- where documents go
    // A fixed target (tests, benchmarks).
    void SetTarget(std::shared_ptr<PrintTarget> target);
    // A target made afresh for every run (the program: printer, PDF file or preview).
    using TargetFactory = std::function<std::shared_ptr<PrintTarget>()>;
    void SetTargetFactory(TargetFactory factory);

    // The documents of one command: they share one target, which is finished
    // when the run ends (one PDF file, one preview). A document started
    // outside a run makes a run of its own.
    class Run {
    public:
        explicit Run(PrintControl& control);
        ~Run(); // a document it started and left open is aborted; the target still finished
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;
        // Ends the run now; raises what finishing the target raises.
        void Finish();
        // Ends the run short of its end: its target is cut, not finished.
        void Cut();

    private:
        void killOwnDocument();
        PrintControl* m_control;
        // The documents started before this run: an open one is another command's.
        quint64 m_documentsBefore;
        bool m_done = false;
    };

    // Gives up the document just started unless it was ended: an error on the
    // way never leaves it open.
    class DocumentGuard {
    public:
        explicit DocumentGuard(PrintControl& control) : m_control(&control) {}
        ~DocumentGuard()
        {
            if (m_control->IsDocOpen())
                m_control->KillDoc();
        }
        DocumentGuard(const DocumentGuard&) = delete;
        DocumentGuard& operator=(const DocumentGuard&) = delete;

    private:
        PrintControl* m_control;
    };

    // ---- page settings (twips), kept from one document to the next
    double MarginLeft = 1440;
    double MarginRight = 1440;
    double MarginTop = 1440;
    double MarginBottom = 1440;
    // A measurement text ("0 in", "1.35 in", ".5 in", "2.5 cm", "12 mm", "36 pt"
    // or a bare number of twips) in twips; raises 380 for anything else.
    static double Measure(const QString& text);
    void SetMarginLeft(const QString& measure) { MarginLeft = Measure(measure); }
    void SetMarginRight(const QString& measure) { MarginRight = Measure(measure); }
    void SetMarginTop(const QString& measure) { MarginTop = Measure(measure); }
    void SetMarginBottom(const QString& measure) { MarginBottom = Measure(measure); }

    // "left|centre|right"; "%d" stands for the page number. Both are drawn in
    // the header font, inside the top and bottom margins of every page.
    QString Header;
    QString Footer;
    PrintFont HdrFont;
    PrintFont Font;

    // The current position: x, and the top of the current line.
    double CurrentX = 0;
    double CurrentY = 0;

    // ---- documents
    // Raises 28663 while a document is open, 482 without a target.
    void StartDoc();
    // Sends the document on; the control is free again whatever happens.
    void EndDoc();
    // Gives up the open document, if any; never raises.
    void KillDoc();
    bool IsDocOpen() const { return m_open; }
    // True while a document is open or a run is going on.
    bool IsBusy() const { return m_open || m_runDepth > 0; }
    qint32 PageNumber() const { return m_pageNumber; }
    QSizeF PageSize() const;

    // ---- text
    // Width in twips of the text in the current font.
    double TextWidth(const QString& text) const;
    // The line pitch of a font: 1.2 times its size.
    static double LineHeight(const PrintFont& font) { return font.Size * 24.0; }
    double LineHeight() const { return LineHeight(Font); }
    // The line of the page the current position is on, counted in lines of
    // the current font from the top of the paper (0 for the first).
    qint32 CurrentLine() const;
    // Prints at the current position. Line breaks (CR LF, LF or CR) start a
    // new line at the left margin; a line that reaches the right margin wraps
    // at a blank. A word that does not fit where it starts goes whole to the
    // next line when it fits a line there; a word longer than a whole line is
    // cut where the current line ends. A line that would pass the bottom
    // margin goes to a new page. Afterwards the position follows
    // the last character. Text is never placed left of the left margin.
    void Print(const QString& text);
    void NewPage();

    // A table in the current font: a header row, then the rows, each line
    // ruled; the columns are scaled to the width between the margins (wider
    // ones shrink with the font, narrower ones widen up to twice); the header
    // row is repeated on every page. It starts below a line that holds text.
    struct TableColumn {
        QString Header;
        double Width = 0; // twips
        bool RightAligned = false;
    };
    using CellText = std::function<QString(qint32 row, int column)>;
    void PrintTable(const QList<TableColumn>& columns, qint32 rowCount, const CellText& cell);

private:
    friend class Run;
    void beginRun();
    void endRun(bool raise, bool cut = false);
    PrintTarget& target() const;
    void newLine();
    void ensureRoom(double height);
    void printLine(QString text);
    void drawText(double x, double y, const PrintFont& font, const QString& text);
    void decoratePage();
    void drawBand(const QString& band, double y);
    QString fitToWidth(const QString& text, const PrintFont& font, double width) const;

    std::shared_ptr<PrintTarget> m_fixed;
    TargetFactory m_factory;
    std::shared_ptr<PrintTarget> m_active;
    int m_runDepth = 0;
    bool m_implicitRun = false;

    bool m_open = false;
    quint64 m_documentsStarted = 0;
    PrintDocument m_document;
    qint32 m_pageNumber = 0;
    bool m_pageHasText = false;
};
