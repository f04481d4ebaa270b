#pragma once

#include <QList>
#include <QRect>
#include <QSize>

namespace UTIL {

// Where a window goes so that the user sees all of it: at least the minimum
// size; a window lying wholly on the screens keeps its place and size; any
// other is made no larger than the screen holding most of it (the nearest
// when none does; the minimum wins over a smaller screen) and moved the least
// way onto that screen, its top left corner on the screen's when it is still
// larger. Rectangles are outer ones (frame included) in pixels; screens are
// their usable areas; with none the window is left where it is.
QRect PlaceOnScreens(QRect window, QSize minimum, const QList<QRect>& screens);

} // namespace UTIL
