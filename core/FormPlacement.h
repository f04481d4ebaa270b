#pragma once

#include <QList>
#include <QRect>
#include <QSize>

namespace UTIL {

// Where a window goes so that the user can reach it: at least the minimum
// size (pixels), and, when no screen holds enough of its top edge to grab it
// by (48 pixels wide, the 24 pixels of a title bar high), moved onto the
// screen nearest to it, inside that screen as far as it fits. A window that
// can be reached keeps its place. Screens are their usable areas; with none
// the window is left as it is.
QRect PlaceOnScreens(QRect window, QSize minimum, const QList<QRect>& screens);

} // namespace UTIL
