/*
 * Fits a window rectangle to a set of screens. PlaceOnScreens first enlarges the window to its
 * minimum, and returns it at once when lyingOnScreens finds every pixel covered. Otherwise
 * screenFor picks one screen, by overlap and failing that by distance, and onto fits each axis to
 * it. The functions work on their arguments alone and share no state.
 */
#include "core/FormPlacement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Whether the screens together show every pixel of the window: what no screen
// covers is cut away screen by screen.
bool lyingOnScreens(const QRect& window, const QList<QRect>& screens)
{
    QList<QRect> uncovered{window};
    for (const QRect& screen : screens) {
        QList<QRect> rest;
        for (const QRect& part : uncovered) {
            const QRect shown = part.intersected(screen);
            if (shown.isEmpty()) {
                rest << part;
                continue;
            }
            // The uncovered rest is up to four strips: top and bottom at the part's full width,
            // left and right only as high as the shown area, so strips never overlap. QRect's
            // right() and bottom() are the last pixels inside, hence the - 1 and + 1.
            if (part.top() < shown.top())
                rest << QRect(QPoint(part.left(), part.top()), QPoint(part.right(), shown.top() - 1));
            if (shown.bottom() < part.bottom())
                rest << QRect(QPoint(part.left(), shown.bottom() + 1), QPoint(part.right(), part.bottom()));
            if (part.left() < shown.left())
                rest << QRect(QPoint(part.left(), shown.top()), QPoint(shown.left() - 1, shown.bottom()));
            if (shown.right() < part.right())
                rest << QRect(QPoint(shown.right() + 1, shown.top()), QPoint(part.right(), shown.bottom()));
        }
        uncovered = rest;
    }
    return uncovered.isEmpty();
}

double distance(const QRect& window, const QRect& screen)
{
    const QPoint c = window.center();
    // Zero while the centre is within the screen's span: with a screen from 0 to 1919, a centre at
    // 2000 gives 81.
    const double dx = std::max({screen.left() - c.x(), 0, c.x() - screen.right()});
    const double dy = std::max({screen.top() - c.y(), 0, c.y() - screen.bottom()});
    return std::hypot(dx, dy);
}

// The list must not be empty, which PlaceOnScreens checks first. The result refers into that list,
// and on a tie the earlier screen wins.
const QRect& screenFor(const QRect& window, const QList<QRect>& screens)
{
    const QRect* chosen = nullptr;
    qint64 most = 0;
    for (const QRect& screen : screens) {
        const QRect shown = window.intersected(screen);
        const qint64 area = shown.isEmpty() ? 0 : qint64(shown.width()) * shown.height();
        if (area > most) {
            most = area;
            chosen = &screen;
        }
    }
    if (chosen)
        return *chosen;
    double best = std::numeric_limits<double>::max();
    for (const QRect& screen : screens) {
        const double d = distance(window, screen);
        if (d < best) {
            best = d;
            chosen = &screen;
        }
    }
    return *chosen;
}

// The start of a length on a span of the screen: where it was when it fits
// there, else as near as it fits; the span's start when it is longer.
int onto(int start, int length, int spanStart, int spanLength)
{
    // On a span from 0 of 1920, start 1800 with length 400 becomes 1520; with length 2000 the
    // inner result is -80 and the outer max gives 0.
    return std::max(spanStart, std::min(start, spanStart + spanLength - length));
}

} // namespace

QRect UTIL::PlaceOnScreens(QRect window, QSize minimum, const QList<QRect>& screens)
{
    window.setWidth(std::max(window.width(), minimum.width()));
    window.setHeight(std::max(window.height(), minimum.height()));
    if (screens.isEmpty() || lyingOnScreens(window, screens))
        return window;
    const QRect& s = screenFor(window, screens);
    window.setWidth(std::max(std::min(window.width(), s.width()), minimum.width()));
    window.setHeight(std::max(std::min(window.height(), s.height()), minimum.height()));
    window.moveTo(onto(window.left(), window.width(), s.left(), s.width()),
                  onto(window.top(), window.height(), s.top(), s.height()));
    return window;
}
