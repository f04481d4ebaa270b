#pragma once

#include "output/PrintTarget.h"

#include <QFont>

// Fonts of the printed page as the painter draws them: the pixel size is the
// size in twips (20 to the point), so widths come out in twips on any device.
namespace PrintFontMetrics {

QFont ToQFont(const PrintFont& font);
// The width in twips of the text drawn in the font.
double Width(const PrintFont& font, const QString& text);

} // namespace PrintFontMetrics
