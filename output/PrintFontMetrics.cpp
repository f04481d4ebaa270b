#include "output/PrintFontMetrics.h"

#include <QFontMetricsF>
#include <QHash>

#include <cmath>
#include <memory>

QFont PrintFontMetrics::ToQFont(const PrintFont& font)
{
    QFont f(font.Name);
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(std::max(1, int(std::lround(font.Size * 20.0))));
    f.setBold(font.Bold);
    f.setKerning(false); // widths must add up: a wrapped line is measured in pieces
    return f;
}

double PrintFontMetrics::Width(const PrintFont& font, const QString& text)
{
    if (text.isEmpty())
        return 0.0;
    // One metrics object per font: making them is far dearer than measuring.
    static QHash<QString, std::shared_ptr<QFontMetricsF>> cache;
    const QString key = font.Name + u'\x1f' + QString::number(font.Size) + (font.Bold ? u'b' : u'r');
    auto& metrics = cache[key];
    if (!metrics)
        metrics = std::make_shared<QFontMetricsF>(ToQFont(font));
    return metrics->horizontalAdvance(text);
}
