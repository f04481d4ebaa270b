#pragma once

#include "output/PrintTarget.h"

#include <QPointer>

class QPrinter;
class QWidget;

// Keeps the documents of a run and shows them in a print preview window when
// the run finishes; printing from there goes to the window's printer.
class PrintPreviewTarget : public PrintTarget {
public:
    PrintPreviewTarget(QPrinter& printer, QWidget* parent);

    QSizeF PageSize() const override;
    double TextWidth(const PrintFont& font, const QString& text) const override;
    void EndDocument(PrintDocument&& document) override;
    void Finish() override;

private:
    QPrinter& m_printer;
    QPointer<QWidget> m_parent;
    std::vector<PrintDocument> m_documents;
};
