/*
 * Puts laid-out pages on paper or into a PDF file. Both targets hand each page to one drawing
 * routine that works in twips, the unit of the layout, and scales to the device's dots. The
 * printer target runs a complete print job per document. The PDF target opens its file at the
 * first document with pages, keeps file, writer and painter open from one document to the next,
 * and needs Finish to put the file in place; Cut or destruction before that discards it.
 */
#include "output/PainterPrintTarget.h"

#include "core/SaveFile.h"
#include "core/VanError.h"
#include "output/PrintControl.h"
#include "output/PrintFontMetrics.h"

#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

#include <optional>

namespace {

// Rules of tables: half a point.
constexpr double RuleTwips = 10.0;
// Sets only the fineness of the PDF: places come in twips, so 1440 twips are 1200 dots here and
// one inch on the page.
constexpr int PdfDpi = 1200;

[[noreturn]] void printerError(const QString& description)
{
    Raise(PrintControl::ErrPrinter, description);
}

} // namespace

void PainterPrint::DrawPage(QPainter& painter, const PrintPage& page, double dpi)
{
    // One painter serves page after page; without this save and the restore at the end the scale
    // below would multiply from page to page.
    painter.save();
    // Draw in twips: fonts are sized in twips too, so text and places agree.
    painter.scale(dpi / 1440.0, dpi / 1440.0);
    painter.setPen(QPen(Qt::black, RuleTwips));
    // Starts empty for each page because the restore also takes back the painter's font. Within a
    // page the font is set again only when it changes.
    std::optional<PrintFont> lastFont;
    double ascent = 0;
    for (const PrintOp& op : page.Ops) {
        switch (op.Type) {
        case PrintOp::Kind::Text: {
            if (!lastFont || !(*lastFont == op.Font)) {
                const QFont font = PrintFontMetrics::ToQFont(op.Font);
                painter.setFont(font);
                ascent = QFontMetricsF(font).ascent();
                lastFont = op.Font;
            }
            // The op's Y is the top of the text line, while drawText wants the baseline, hence the
            // added ascent.
            painter.drawText(QPointF(op.X, op.Y + ascent), op.Text);
            break;
        }
        case PrintOp::Kind::Line:
            painter.drawLine(QPointF(op.X, op.Y), QPointF(op.X2, op.Y2));
            break;
        case PrintOp::Kind::Fill:
            // For a fill, X2 and Y2 hold width and height, not the far corner as they do for a
            // line.
            painter.fillRect(QRectF(op.X, op.Y, op.X2, op.Y2), QColor(op.Grey, op.Grey, op.Grey));
            break;
        }
    }
    painter.restore();
}

QSizeF PainterPrint::PaperTwips(const QPrinter& printer)
{
    const QSizeF points = printer.pageLayout().fullRect(QPageLayout::Point).size();
    // A point is 20 twips, so Letter paper of 612 by 792 points gives 12240 by 15840.
    return points * 20.0;
}

// ---------------------------------------------------------------- printer

PrinterPrintTarget::PrinterPrintTarget(QPrinter& printer) : m_printer(printer)
{
    // Puts the origin at the paper's corner. The layout brings its own margins, and the printer's
    // would otherwise shift every page.
    m_printer.setFullPage(true);
}

QSizeF PrinterPrintTarget::PageSize() const
{
    return PainterPrint::PaperTwips(m_printer);
}

double PrinterPrintTarget::TextWidth(const PrintFont& font, const QString& text) const
{
    return PrintFontMetrics::Width(font, text);
}

void PrinterPrintTarget::EndDocument(PrintDocument&& document)
{
    QPainter painter;
    if (!painter.begin(&m_printer))
        printerError(QStringLiteral("The printer \"%1\" could not start the document.").arg(m_printer.printerName()));
    const double dpi = m_printer.resolution();
    for (size_t i = 0; i < document.Pages.size(); ++i) {
        // Starting the painter has already opened the first page, so a new one is asked for from
        // the second on.
        if (i > 0 && !m_printer.newPage()) {
            painter.end();
            printerError(QStringLiteral("The printer could not start a new page."));
        }
        PainterPrint::DrawPage(painter, document.Pages[i], dpi);
    }
    if (!painter.end())
        printerError(QStringLiteral("The printer could not finish the document."));
}

// ---------------------------------------------------------------- PDF file

PdfFilePrintTarget::PdfFilePrintTarget(QString path, const QPageSize& pageSize)
    : m_path(std::move(path)), m_pageSize(pageSize)
{
}

PdfFilePrintTarget::~PdfFilePrintTarget()
{
    // A run that did not finish leaves the old file, if any, untouched.
    Cut();
}

void PdfFilePrintTarget::Cut()
{
    // The order matters: the painter draws on the writer and the writer writes to the file, so
    // each is let go before the one it uses.
    if (m_painter && m_painter->isActive())
        m_painter->end();
    m_painter.reset();
    m_writer.reset();
    if (m_file)
        m_file->cancelWriting();
    m_file.reset();
}

QSizeF PdfFilePrintTarget::PageSize() const
{
    return m_pageSize.size(QPageSize::Point) * 20.0;
}

double PdfFilePrintTarget::TextWidth(const PrintFont& font, const QString& text) const
{
    return PrintFontMetrics::Width(font, text);
}

void PdfFilePrintTarget::EndDocument(PrintDocument&& document)
{
    // Returning before the file is opened keeps an empty document from replacing an existing file.
    if (document.Pages.empty())
        return;
    if (!m_painter) {
        // The reports are the project's: the file is the user's alone, and a
        // link in its place is written through only when it is the user's
        // own, in a folder of the user's own, to a file of the user's by a
        // way no other user can change; that file keeps its mode.
        std::unique_ptr<QSaveFile> file = SaveFile::Make(m_path, true);
        if (!file->open(QIODevice::WriteOnly))
            printerError(QStringLiteral("The file \"%1\" cannot be written: %2").arg(m_path, file->errorString()));
        auto writer = std::make_unique<QPdfWriter>(file.get());
        writer->setResolution(PdfDpi);
        // No margins here, since the positions in the ops are measured from the paper's edge.
        writer->setPageLayout(QPageLayout(m_pageSize, QPageLayout::Portrait, QMarginsF()));
        writer->setCreator(QStringLiteral("Vanterm"));
        auto painter = std::make_unique<QPainter>();
        if (!painter->begin(writer.get()))
            printerError(QStringLiteral("The file \"%1\" cannot be written.").arg(m_path));
        // The members are filled only once the painter has started. After an earlier failure they
        // stay null, so Finish has nothing to do and the next document tries afresh.
        m_file = std::move(file);
        m_writer = std::move(writer);
        m_painter = std::move(painter);
    } else if (!m_writer->newPage()) {
        printerError(QStringLiteral("The file \"%1\" cannot be written.").arg(m_path));
    }
    for (size_t i = 0; i < document.Pages.size(); ++i) {
        if (i > 0 && !m_writer->newPage())
            printerError(QStringLiteral("The file \"%1\" cannot be written.").arg(m_path));
        PainterPrint::DrawPage(*m_painter, document.Pages[i], PdfDpi);
    }
}

void PdfFilePrintTarget::Finish()
{
    if (!m_painter)
        return;
    // Ending the painter completes the PDF, so it must come before the commit.
    const bool drawn = m_painter->end();
    m_painter.reset();
    m_writer.reset();
    // Taken out of the member, so the target is empty whatever happens next and a second Finish
    // returns at once.
    std::unique_ptr<QSaveFile> file = std::move(m_file);
    QString reason;
    if (!drawn) {
        file->cancelWriting();
        reason = file->errorString();
    } else if (SaveFile::TryCommit(*file, &reason)) {
        return;
    }
    printerError(QStringLiteral("The file \"%1\" cannot be written: %2").arg(m_path, reason));
}
