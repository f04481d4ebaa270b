/*
 * Lays out text and tables in twips as lists of drawing ops per page and hands each finished
 * document to a print target. A run chooses the target and keeps it for the documents printed
 * within it; nested runs share the outermost one's, and a document started outside any run gets a
 * run of its own. Text and tables move one shared cursor, CurrentX and CurrentY, and start a new
 * page when room runs out. Header and footer are added as a page is left, so drawing must happen
 * between StartDoc and EndDoc.
 */
#include "output/PrintControl.h"

#include "core/ErrorLog.h"
#include "core/VanError.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Header and footer keep clear of the paper's edge, where printers cannot reach.
constexpr double BandInset = 720.0;
// Kept free on both sides of a cell, so a column loses 120 twips of its width to it.
constexpr double CellPadding = 60.0;
// Below this size the font stops shrinking with the table; text that is still too wide is
// shortened by fitToWidth.
constexpr double MinTableFontSize = 6.0;
constexpr double MaxTableWidening = 2.0;

// Tabs become blanks, a line break (CR LF, CR or LF) one blank, so that the
// words on either side stay apart in a one-line place such as a table cell;
// other control characters go: fonts draw them as boxes.
QString printable(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\t')
            out += QStringLiteral("    ");
        else if (c == u'\r' || c == u'\n') {
            // Skips the second half of a CR LF pair, so "a", CR, LF, "b" becomes "a b" with a
            // single blank.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += u' ';
        } else if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
            out += c;
    }
    return out;
}

// The first word of a text, without the blanks before it.
QString firstWord(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start] == u' ')
        ++start;
    qsizetype end = start;
    while (end < text.size() && text[end] != u' ')
        ++end;
    return text.mid(start, end - start);
}

} // namespace

PrintControl::PrintControl() = default;

PrintControl::~PrintControl()
{
    KillDoc();
}

void PrintControl::SetTarget(std::shared_ptr<PrintTarget> target)
{
    // Takes effect when the next outermost run begins, and then goes before the factory; a run
    // under way keeps its target.
    m_fixed = std::move(target);
}

void PrintControl::SetTargetFactory(TargetFactory factory)
{
    m_factory = std::move(factory);
}

// ---------------------------------------------------------------- runs

PrintControl::Run::Run(PrintControl& control) : m_control(&control), m_documentsBefore(control.m_documentsStarted)
{
    control.beginRun();
}

void PrintControl::Run::killOwnDocument()
{
    // The count tells whose document is open. If it was 3 when this run began and is still 3, an
    // open document belongs to the code around the run and must survive it.
    if (m_control->m_documentsStarted > m_documentsBefore)
        m_control->KillDoc();
}

PrintControl::Run::~Run()
{
    if (m_done)
        return;
    killOwnDocument();
    // Nothing may leave a destructor. endRun logs a VanError from the target itself, and other
    // exceptions end here.
    try {
        m_control->endRun(false);
    } catch (...) {
    }
}

void PrintControl::Run::Finish()
{
    if (m_done)
        return;
    // Set before the calls that can raise, or the destructor would end the run a second time and
    // upset the depth count.
    m_done = true;
    killOwnDocument();
    m_control->endRun(true);
}

void PrintControl::Run::Cut()
{
    if (m_done)
        return;
    m_done = true;
    killOwnDocument();
    m_control->endRun(false, true);
}

void PrintControl::beginRun()
{
    // An inner run only raises the depth and prints to the target already chosen.
    if (m_runDepth++ > 0)
        return;
    m_active = m_fixed;
    if (!m_active && m_factory)
        m_active = m_factory();
}

void PrintControl::endRun(bool raise, bool cut)
{
    // Only the end of the outermost run gets past this point to finish or cut the target.
    if (m_runDepth == 0 || --m_runDepth > 0)
        return;
    // Moved out first, so the control holds no active target even when Finish raises.
    std::shared_ptr<PrintTarget> target = std::move(m_active);
    m_active.reset();
    if (!target)
        return;
    if (cut) {
        target->Cut();
        return;
    }
    if (raise) {
        target->Finish();
        return;
    }
    try {
        target->Finish();
    } catch (const VanError& e) {
        // A run ended by an error: its output is kept as far as it goes.
        ErrorLog::LogError(e.Number, QStringLiteral("PrintControl:endRun ") + e.Source, e.Description);
    }
}

PrintTarget& PrintControl::target() const
{
    if (!m_active)
        Raise(ErrPrinter, QStringLiteral("No printer or output file has been chosen."));
    return *m_active;
}

QSizeF PrintControl::PageSize() const
{
    // Outside a run the fixed target answers, or Letter paper when there is none. The factory is
    // not called just to measure.
    const PrintTarget* t = m_active ? m_active.get() : m_fixed.get();
    return t ? t->PageSize() : RecordingPrintTarget::LetterTwips();
}

// ---------------------------------------------------------------- measures

double PrintControl::Measure(const QString& text)
{
    // Takes forms such as "1.5in", ".5 cm" and "2."; a sign does not match, so a negative measure
    // raises.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*([0-9]*\\.?[0-9]+|[0-9]+\\.)\\s*(in|cm|mm|pt|tw)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        Raise(VbErr::InvalidPropertyValue);
    const double value = m.captured(1).toDouble();
    const QString unit = m.captured(2).toLower();
    if (unit == u"in")
        return value * 1440.0;
    if (unit == u"cm")
        return value * 1440.0 / 2.54;
    // One inch is 25.4 mm, so "25.4mm" gives 1440.
    if (unit == u"mm")
        return value * 144.0 / 2.54;
    if (unit == u"pt")
        return value * 20.0;
    // Reached for "tw" and for a number without a unit, both already in twips.
    return value;
}

double PrintControl::TextWidth(const QString& text) const
{
    const PrintTarget* t = m_active ? m_active.get() : m_fixed.get();
    return t ? t->TextWidth(Font, text) : FixedPitchWidth(Font, text);
}

qint32 PrintControl::CurrentLine() const
{
    return qint32(std::floor(CurrentY / LineHeight() + 1e-9));
}

// ---------------------------------------------------------------- documents

void PrintControl::StartDoc()
{
    if (m_open)
        Raise(ErrBusy, QStringLiteral("The print control is already printing a document."));
    // Remembers that this document opened the run itself, so that EndDoc or KillDoc closes it
    // again.
    m_implicitRun = m_runDepth == 0;
    if (m_implicitRun)
        beginRun();
    try {
        // Called only for the error it raises without a target, before any document state is
        // touched.
        target();
    } catch (...) {
        // Without this the depth would stay at 1 and later documents would take themselves to be
        // inside a run.
        if (std::exchange(m_implicitRun, false))
            endRun(false);
        throw;
    }
    m_document = PrintDocument();
    m_document.PageSize = PageSize();
    m_document.Pages.emplace_back();
    m_pageNumber = 1;
    m_pageHasText = false;
    m_open = true;
    ++m_documentsStarted;
    CurrentX = MarginLeft;
    CurrentY = MarginTop;
}

void PrintControl::EndDoc()
{
    if (!m_open)
        return;
    // Must come while the document is still open and in place: the bands are drawn on its last
    // page, and drawText refuses a closed document.
    decoratePage();
    PrintDocument document = std::move(m_document);
    m_document = PrintDocument();
    // Closed before the target gets the document, so an error there still leaves the control ready
    // for another StartDoc.
    m_open = false;
    const bool implicitRun = std::exchange(m_implicitRun, false);
    try {
        target().EndDocument(std::move(document));
    } catch (...) {
        // Ends the run without raising, so the caller gets the error that came first.
        if (implicitRun)
            endRun(false);
        throw;
    }
    if (implicitRun)
        endRun(true);
}

void PrintControl::KillDoc()
{
    if (!m_open)
        return;
    m_open = false;
    m_document = PrintDocument();
    if (m_active)
        m_active->AbortDocument();
    if (std::exchange(m_implicitRun, false))
        endRun(false);
}

void PrintControl::NewPage()
{
    if (!m_open)
        Raise(ErrPrinter, QStringLiteral("No document is open."));
    // Before the page number goes up, so "%d" in the bands shows the number of the page being
    // left.
    decoratePage();
    m_document.Pages.emplace_back();
    ++m_pageNumber;
    m_pageHasText = false;
    CurrentX = MarginLeft;
    CurrentY = MarginTop;
}

void PrintControl::drawText(double x, double y, const PrintFont& font, const QString& text)
{
    if (!m_open)
        Raise(ErrPrinter, QStringLiteral("No document is open."));
    if (text.isEmpty())
        return;
    PrintOp op;
    op.Type = PrintOp::Kind::Text;
    op.X = x;
    op.Y = y;
    op.Font = font;
    op.Text = text;
    m_document.Pages.back().Ops.push_back(std::move(op));
    m_pageHasText = true;
}

void PrintControl::drawBand(const QString& band, double y)
{
    if (band.isEmpty())
        return;
    // The parts stand left, centred and right, and those after the third are ignored: "Report||%d"
    // prints the title on the left and the page number on the right.
    const QStringList parts = band.split(u'|');
    const double width = m_document.PageSize.width();
    const double left = std::max(MarginLeft, BandInset);
    const double right = width - std::max(MarginRight, BandInset);
    const PrintTarget& t = target();
    for (int i = 0; i < std::min<qsizetype>(parts.size(), 3); ++i) {
        const QString text = printable(QString(parts[i]).replace(QLatin1String("%d"), QString::number(m_pageNumber)));
        if (text.isEmpty())
            continue;
        const double w = t.TextWidth(HdrFont, text);
        // The centre part is centred between the band's ends: with 1440, 10800 and a text 1000
        // wide it starts at 5620.
        const double x = i == 0 ? left : i == 1 ? (left + right - w) / 2.0 : right - w;
        drawText(x, y, HdrFont, text);
    }
}

void PrintControl::decoratePage()
{
    // Each band is centred in the height of its margin: a top margin of 1440 and a line of 240 put
    // the header at 600. A band taller than its margin starts at the margin's outer or inner edge,
    // header and footer respectively.
    const double h = LineHeight(HdrFont);
    drawBand(Header, std::max(0.0, (MarginTop - h) / 2.0));
    const double height = m_document.PageSize.height();
    drawBand(Footer, height - MarginBottom + std::max(0.0, (MarginBottom - h) / 2.0));
}

// ---------------------------------------------------------------- text

void PrintControl::newLine()
{
    CurrentX = MarginLeft;
    CurrentY += LineHeight();
}

void PrintControl::ensureRoom(double height)
{
    const double bottom = m_document.PageSize.height() - MarginBottom;
    // A page that has no room even for one line still takes one, or nothing
    // would ever be printed.
    if (CurrentY + height > bottom + 0.5 && CurrentY > MarginTop + 0.5)
        NewPage();
}

void PrintControl::Print(const QString& text)
{
    if (!m_open)
        Raise(ErrPrinter, QStringLiteral("No document is open."));
    // CR LF stands first in the pattern, so the pair counts as one break and not two.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    const QStringList paragraphs = text.split(breaks);
    // The line moves on only between paragraphs. "abc" leaves the cursor behind the text for the
    // next Print to go on from, while a break at the end leaves it at the start of a new line.
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            newLine();
        printLine(printable(paragraphs[i]));
    }
}

// Each pass of the loop draws one line or moves to the next. A pass that only moves on needs x
// away from the margin and sets it there, so the pass after it must draw, and the loop ends.
void PrintControl::printLine(QString text)
{
    const PrintTarget& t = target();
    const double right = m_document.PageSize.width() - MarginRight;
    double x = std::max(CurrentX, MarginLeft);
    while (!text.isEmpty()) {
        // Compared after ensureRoom to learn whether it turned the page, in which case the old x
        // no longer holds.
        const qint32 page = m_pageNumber;
        ensureRoom(LineHeight());
        if (page != m_pageNumber)
            x = MarginLeft;
        const double available = right - x;
        const double whole = t.TextWidth(Font, text);
        if (whole <= available + 0.5) {
            drawText(x, CurrentY, Font, text);
            CurrentX = x + whole;
            return;
        }
        // The longest run of whole words that fits.
        qsizetype cut = -1;
        // Tries the end of each word, that is a blank after a non-blank. For "one two three" these
        // are 3 and 7; if "one two" still fits, cut ends as 7. It stays -1 when not even the first
        // word fits.
        for (qsizetype i = 1; i < text.size(); ++i) {
            if (text[i] != u' ' || text[i - 1] == u' ')
                continue;
            if (t.TextWidth(Font, text.left(i)) > available + 0.5)
                break;
            cut = i;
        }
        const bool atLineStart = x <= MarginLeft + 0.5;
        const auto toNextLine = [&] {
            newLine();
            x = MarginLeft;
            while (text.startsWith(u' '))
                text.remove(0, 1);
        };
        // Asked only when the word would fit on a full line. A longer one starts in the room left
        // here and is cut.
        if (cut < 0 && !atLineStart && t.TextWidth(Font, firstWord(text)) <= right - MarginLeft + 0.5) {
            // The first word goes whole onto the next line.
            toNextLine();
            continue;
        }
        if (cut < 0) {
            // A word longer than a line is cut where this line ends.
            qsizetype lo = 1;
            // Finds the largest number of characters that fits. It starts from 1, so that even a
            // line too narrow for one character takes one.
            qsizetype hi = text.size();
            while (lo < hi) {
                // Rounded up: with lo 4 and hi 5 a middle of 4 could set lo to 4 again without
                // end.
                const qsizetype mid = (lo + hi + 1) / 2;
                if (t.TextWidth(Font, text.left(mid)) <= available + 0.5)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            // A line with no room left for one character gives none.
            if (!atLineStart && t.TextWidth(Font, text.left(lo)) > available + 0.5) {
                toNextLine();
                continue;
            }
            cut = lo;
        }
        const QString line = text.left(cut);
        drawText(x, CurrentY, Font, line);
        text.remove(0, cut);
        // Blanks at the break are dropped, so the next line starts with a word.
        while (text.startsWith(u' '))
            text.remove(0, 1);
        // Only blanks were left over, so the cursor stays behind the drawn text and no line is
        // begun for them.
        if (text.isEmpty()) {
            CurrentX = x + t.TextWidth(Font, line);
            return;
        }
        newLine();
        x = MarginLeft;
    }
}

// ---------------------------------------------------------------- tables

QString PrintControl::fitToWidth(const QString& text, const PrintFont& font, double width) const
{
    const PrintTarget& t = target();
    if (t.TextWidth(font, text) <= width)
        return text;
    const QString ellipsis = QStringLiteral("...");
    // Searches for the longest beginning that fits together with the dots. With characters 100
    // wide and a width of 600, "abcdefgh" becomes "abc...". When no character fits beside the dots
    // the result is empty.
    qsizetype lo = 0;
    qsizetype hi = text.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (t.TextWidth(font, text.left(mid) + ellipsis) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo == 0 ? QString() : text.left(lo) + ellipsis;
}

void PrintControl::PrintTable(const QList<TableColumn>& columns, qint32 rowCount, const CellText& cell)
{
    if (!m_open)
        Raise(ErrPrinter, QStringLiteral("No document is open."));
    if (columns.isEmpty())
        return;
    // A table starts at the left margin, so a line already begun is ended first.
    if (CurrentX > MarginLeft + 0.5)
        newLine();
    // A column is never narrower than its header.
    PrintFont baseHeader = Font;
    baseHeader.Bold = true;
    QList<double> widths;
    double total = 0;
    for (const TableColumn& c : columns) {
        // A width of zero or less hides the column: it takes no room, and rowCells skips its text.
        const double w = c.Width <= 0 ? 0.0
                                      : std::max(c.Width, target().TextWidth(baseHeader, printable(c.Header)) + 2 * CellPadding);
        widths << w;
        total += w;
    }
    const double available = m_document.PageSize.width() - MarginLeft - MarginRight;
    // Columns fill the width between the margins: narrower ones widen (to
    // twice their width at most), wider ones shrink with their font.
    const double scale = total > 0 ? std::min(MaxTableWidening, available / total) : 1.0;
    PrintFont font = Font;
    font.Bold = false;
    // The font only shrinks. With 9360 available, a total of 12480 gives a scale of 0.75 and size
    // 10 becomes 7.5; a total of 3000 is held at scale 2, for a table 6000 wide in the font's own
    // size.
    font.Size = std::max(MinTableFontSize, Font.Size * std::min(1.0, scale));
    PrintFont headerFont = font;
    headerFont.Bold = true;
    const double rowHeight = LineHeight(font);
    const double width = total * scale;

    QList<double> lefts;
    double x = MarginLeft;
    for (const double w : widths) {
        lefts << x;
        x += w * scale;
    }
    const auto rule = [&](double x1, double y1, double x2, double y2) {
        PrintOp op;
        op.Type = PrintOp::Kind::Line;
        op.X = x1;
        op.Y = y1;
        op.X2 = x2;
        op.Y2 = y2;
        // The last page is looked up at each call because a table can run over several pages.
        m_document.Pages.back().Ops.push_back(op);
    };
    const auto rowCells = [&](const std::function<QString(int)>& text, const PrintFont& f) {
        for (int c = 0; c < columns.size(); ++c) {
            const double w = widths[c] * scale - 2 * CellPadding;
            if (w <= 0)
                continue;
            const QString shown = fitToWidth(printable(text(c)), f, w);
            double cx = lefts[c] + CellPadding;
            // Placed by the width of the text as shown, after any shortening, so its end keeps the
            // padding from the right rule.
            if (columns[c].RightAligned)
                cx = lefts[c] + CellPadding + w - target().TextWidth(f, shown);
            drawText(cx, CurrentY, f, shown);
        }
        // A row draws only its lower rule; the upper one is the row before's, or the one headerRow
        // draws.
        rule(MarginLeft, CurrentY + rowHeight, MarginLeft + width, CurrentY + rowHeight);
        // One more rule than there are columns, the last closing the right edge.
        for (int c = 0; c <= columns.size(); ++c) {
            const double cx = c < columns.size() ? lefts[c] : MarginLeft + width;
            rule(cx, CurrentY, cx, CurrentY + rowHeight);
        }
        CurrentY += rowHeight;
    };
    const auto headerRow = [&] {
        // Added before text and rules because ops are drawn in order and the grey would cover
        // them.
        PrintOp fill;
        fill.Type = PrintOp::Kind::Fill;
        fill.X = MarginLeft;
        fill.Y = CurrentY;
        fill.X2 = width;
        fill.Y2 = rowHeight;
        fill.Grey = 224;
        m_document.Pages.back().Ops.push_back(fill);
        rule(MarginLeft, CurrentY, MarginLeft + width, CurrentY);
        rowCells([&](int c) { return columns[c].Header; }, headerFont);
    };

    // Room for the header and one row, so a header does not stand alone at the foot of a page.
    ensureRoom(2 * rowHeight);
    headerRow();
    for (qint32 r = 0; r < rowCount; ++r) {
        const double bottom = m_document.PageSize.height() - MarginBottom;
        // The row after a repeated header is drawn without a second check, so each turn prints a
        // row even on a very low page.
        if (CurrentY + rowHeight > bottom + 0.5) {
            NewPage();
            headerRow();
        }
        // The callback gets row and column counted from 0, row by row, and is not asked for hidden
        // columns.
        rowCells([&](int c) { return cell(r, c); }, font);
    }
    CurrentX = MarginLeft;
}
