/*
 * Gives the recording target its text measuring and its handling of ended documents.
 */
#include "output/PrintTarget.h"

#include "core/VanError.h"
#include "output/PrintFontMetrics.h"

double FixedPitchWidth(const PrintFont& font, const QString& text)
{
    // Half the size in twips per character: three characters at 10 points are 300 twips.
    return double(text.size()) * font.Size * 10.0;
}

RecordingPrintTarget::RecordingPrintTarget(QSizeF pageSize, bool realFontMetrics)
    : m_pageSize(pageSize), m_realMetrics(realFontMetrics)
{
}

double RecordingPrintTarget::TextWidth(const PrintFont& font, const QString& text) const
{
    return m_realMetrics ? PrintFontMetrics::Width(font, text) : FixedPitchWidth(font, text);
}

void RecordingPrintTarget::EndDocument(PrintDocument&& document)
{
    if (FailNextEnd) {
        // Cleared before raising, so just one document fails, and that one is not recorded.
        FailNextEnd = false;
        Raise(482, QStringLiteral("Printer error"));
    }
    Documents.push_back(std::move(document));
}
