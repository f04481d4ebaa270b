// Windows lie wholly where the user can see them.
#include "core/FormPlacement.h"

#include <gtest/gtest.h>

namespace {

// Gives a rectangle as left, top and size for the failure messages, such as "1604,268 700x500".
QString text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The expected value is a whole rectangle, so each case checks the size as well as the corner.
struct Case {
    const char* what;
    QRect window;
    QRect placed;
};

void expectPlaced(const QList<Case>& cases, QSize minimum, const QList<QRect>& screens)
{
    for (const Case& c : cases) {
        const QRect placed = UTIL::PlaceOnScreens(c.window, minimum, screens);
        EXPECT_EQ(placed, c.placed) << c.what << ": " << text(c.window).toStdString() << " -> "
                                    << text(placed).toStdString();
    }
}

} // namespace

TEST(FormPlacement, WindowsOnTwoScreens)
{
    // The screens meet at x = 1280, so a window may straddle the seam and still be wholly visible.
    // The second ends at y = 768, 32 pixels above the first.
    const QList<QRect> screens = {QRect(0, 0, 1280, 800), QRect(1280, 0, 1024, 768)};
    // A window is pulled in just far enough to fit: from 5000,5000 a 700 x 500 window goes to 1280
    // + 1024 - 700 = 1604 and 768 - 500 = 268. The one at 1000,300 covers 280 columns of the first
    // screen and 420 of the second, so it goes onto the second, at 768 - 480 = 288.
    expectPlaced(
        {
            {"wholly on a screen", {100, 100, 700, 500}, {100, 100, 700, 500}},
            {"no size: the minimum", {100, 100, 0, 0}, {100, 100, 640, 480}},
            {"across two screens, all shown", {1250, 10, 700, 500}, {1250, 10, 700, 500}},
            {"40 pixels on the first, the rest on the second", {1240, 10, 700, 500}, {1240, 10, 700, 500}},
            {"part off the left edge", {-600, 50, 700, 500}, {0, 50, 700, 500}},
            {"far off: the nearest screen's corner", {5000, 5000, 700, 500}, {1604, 268, 700, 500}},
            {"off to the left", {-2000, 300, 700, 500}, {0, 300, 700, 500}},
            {"title bar above every screen", {100, -300, 700, 500}, {100, 0, 700, 500}},
            {"only 10 pixels showing", {100, 790, 700, 500}, {100, 300, 700, 500}},
            {"below the smaller screen", {1400, 300, 700, 500}, {1400, 268, 700, 500}},
            {"across both, below the smaller: onto the one holding most", {1000, 300, 700, 480}, {1280, 288, 700, 480}},
            {"larger than the nearest screen: shrunk onto it", {3000, 100, 2000, 1000}, {1280, 0, 1024, 768}},
        },
        QSize(640, 480), screens);
}

// A list window stored on a larger screen, opened on a smaller one.
TEST(FormPlacement, WindowsOnOneSmallerScreen)
{
    // Each direction is settled by itself: 1200 is cut to 1024 and starts at 0, while the height
    // of 740 fits and only moves up to 768 - 740 = 28.
    expectPlaced(
        {
            {"wider than the screen", {60, 40, 1200, 740}, {0, 28, 1024, 740}},
            {"fits where it is", {60, 40, 900, 700}, {60, 40, 900, 700}},
            {"runs off the right and the bottom", {300, 200, 900, 700}, {124, 68, 900, 700}},
            {"larger both ways", {-50, -50, 3000, 2000}, {0, 0, 1024, 768}},
        },
        QSize(0, 0), {QRect(0, 0, 1024, 768)});
    // The usable area leaves out a panel along the top.
    expectPlaced({{"under the panel", {100, 0, 500, 400}, {100, 32, 500, 400}},
                  {"taller than the usable area", {100, 0, 500, 768}, {100, 32, 500, 736}}},
                 QSize(0, 0), {QRect(0, 32, 1024, 736)});
}

// A window cannot be smaller than its minimum: on a screen smaller still it
// shows its top left corner, title bar and all.
TEST(FormPlacement, TheMinimumWinsOverASmallerScreen)
{
    // A 700 x 500 window shrinks towards the 600 x 400 screen but stops at 640 x 480.
    expectPlaced({{"smaller than its minimum", {50, 50, 300, 200}, {0, 0, 640, 480}},
                  {"off the screen", {900, 700, 700, 500}, {0, 0, 640, 480}}},
                 QSize(640, 480), {QRect(0, 0, 600, 400)});
}

TEST(FormPlacement, WithoutScreensNothingMoves)
{
    // The minimum size still applies without a screen, so 10 x 10 grows to 20 x 20 while the
    // corner stays.
    EXPECT_EQ(UTIL::PlaceOnScreens(QRect(-9000, -9000, 10, 10), QSize(20, 20), {}), QRect(-9000, -9000, 20, 20));
}
