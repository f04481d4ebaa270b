/*
 * Gathers the ended documents of a run in memory and shows them together in one modal preview at
 * Finish. Nothing is painted until the dialog asks for it, from the stored drawing steps.
 */
#include "output/PrintPreviewTarget.h"

#include "core/Local.h"
#include "output/PainterPrintTarget.h"
#include "output/PrintFontMetrics.h"

#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

PrintPreviewTarget::PrintPreviewTarget(QPrinter& printer, QWidget* parent) : m_printer(printer), m_parent(parent)
{
    m_printer.setFullPage(true);
}

QSizeF PrintPreviewTarget::PageSize() const
{
    return PainterPrint::PaperTwips(m_printer);
}

double PrintPreviewTarget::TextWidth(const PrintFont& font, const QString& text) const
{
    return PrintFontMetrics::Width(font, text);
}

void PrintPreviewTarget::EndDocument(PrintDocument&& document)
{
    m_documents.push_back(std::move(document));
}

void PrintPreviewTarget::Finish()
{
    if (m_documents.empty())
        return;
    QPrintPreviewDialog dialog(&m_printer, m_parent);
    dialog.setWindowTitle(Local::ResolveLocString(7920));
    // The dialog can ask for painting more than once, for the view and again for printing, so the
    // documents are only read here and the page flag starts afresh.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [this](QPrinter* printer) {
        printer->setFullPage(true);
        QPainter painter(printer);
        bool first = true;
        for (const PrintDocument& document : m_documents) {
            for (const PrintPage& page : document.Pages) {
                // The painter begins on a page of its own; the flag spans documents, so each later
                // document starts a new page.
                if (!first)
                    printer->newPage();
                first = false;
                PainterPrint::DrawPage(painter, page, printer->resolution());
            }
        }
    });
    dialog.exec();
}
