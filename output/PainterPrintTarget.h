#pragma once

#include "output/PrintTarget.h"

#include <QPageSize>
#include <QString>

#include <memory>

class QPainter;
class QPdfWriter;
class QPrinter;
class QSaveFile;

namespace PainterPrint {

// Draws one laid-out page with a painter whose device has `dpi` dots per inch.
void DrawPage(QPainter& painter, const PrintPage& page, double dpi);
// The paper of a printer in twips.
QSizeF PaperTwips(const QPrinter& printer);

} // namespace PainterPrint

// Every document a print job of its own on a printer.
class PrinterPrintTarget : public PrintTarget {
public:
    // The printer is the window's and outlives the target.
    explicit PrinterPrintTarget(QPrinter& printer);

    QSizeF PageSize() const override;
    double TextWidth(const PrintFont& font, const QString& text) const override;
    void EndDocument(PrintDocument&& document) override;

private:
    QPrinter& m_printer;
};

// Every document of a run into one PDF file, each beginning on a new page.
// The file is written aside and put in place when the run finishes; a run
// that ended no document, or was cut short, leaves the file there before.
class PdfFilePrintTarget : public PrintTarget {
public:
    explicit PdfFilePrintTarget(QString path, const QPageSize& pageSize = QPageSize(QPageSize::Letter));
    ~PdfFilePrintTarget() override;

    QSizeF PageSize() const override;
    double TextWidth(const PrintFont& font, const QString& text) const override;
    void EndDocument(PrintDocument&& document) override;
    void Finish() override;
    void Cut() override;

    QString Path() const { return m_path; }

private:
    QString m_path;
    QPageSize m_pageSize;
    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<QPainter> m_painter;
};
