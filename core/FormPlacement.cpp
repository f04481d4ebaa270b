#include "core/FormPlacement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int GrabWidth = 48;
constexpr int GrabHeight = 24;

bool reachable(const QRect& window, const QRect& screen)
{
    const QRect strip(window.left(), window.top(), window.width(), GrabHeight);
    const QRect part = strip.intersected(screen);
    return part.width() >= std::min(GrabWidth, window.width()) && part.height() >= GrabHeight;
}

double distance(const QRect& window, const QRect& screen)
{
    const QPoint c = window.center();
    const double dx = std::max({screen.left() - c.x(), 0, c.x() - screen.right()});
    const double dy = std::max({screen.top() - c.y(), 0, c.y() - screen.bottom()});
    return std::hypot(dx, dy);
}

} // namespace

QRect UTIL::PlaceOnScreens(QRect window, QSize minimum, const QList<QRect>& screens)
{
    window.setWidth(std::max(window.width(), minimum.width()));
    window.setHeight(std::max(window.height(), minimum.height()));
    if (screens.isEmpty())
        return window;
    for (const QRect& screen : screens)
        if (reachable(window, screen))
            return window;
    const QRect* nearest = &screens.front();
    double best = std::numeric_limits<double>::max();
    for (const QRect& screen : screens) {
        const double d = distance(window, screen);
        if (d < best) {
            best = d;
            nearest = &screen;
        }
    }
    const QRect& s = *nearest;
    const int left = std::max(s.left(), std::min(window.left(), s.right() + 1 - window.width()));
    const int top = std::max(s.top(), std::min(window.top(), s.bottom() + 1 - window.height()));
    window.moveTo(left, top);
    return window;
}
