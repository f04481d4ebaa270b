// Windows stay where the user can reach them.
#include "core/FormPlacement.h"

#include <gtest/gtest.h>

TEST(FormPlacement, ReachableWindowsKeepTheirPlaceAndGrowToTheMinimum)
{
    const QList<QRect> screens = {QRect(0, 0, 1280, 800), QRect(1280, 0, 1024, 768)};
    const struct {
        QRect window;
        QRect placed;
    } cases[] = {
        {{100, 100, 700, 500}, {100, 100, 700, 500}},
        {{100, 100, 0, 0}, {100, 100, 640, 480}},             // no size: the minimum
        {{1250, 10, 700, 500}, {1250, 10, 700, 500}},         // across two screens
        {{1240, 10, 700, 500}, {1240, 10, 700, 500}},         // 40 pixels on the first, the rest on the second
        {{-600, 50, 700, 500}, {-600, 50, 700, 500}},         // 100 pixels of its top edge on the screen
        {{5000, 5000, 700, 500}, {1604, 268, 700, 500}},      // far off: onto the nearest screen's corner
        {{-2000, 300, 700, 500}, {0, 300, 700, 500}},         // off to the left
        {{100, -300, 700, 500}, {100, 0, 700, 500}},          // title bar above every screen
        {{100, 790, 700, 500}, {100, 300, 700, 500}},         // only 10 pixels of the top edge showing
        {{3000, 100, 2000, 1000}, {1280, 0, 2000, 1000}},     // bigger than the screen: its corner
    };
    for (const auto& c : cases) {
        const QRect placed = UTIL::PlaceOnScreens(c.window, QSize(640, 480), screens);
        EXPECT_EQ(placed, c.placed) << c.window.x() << "," << c.window.y() << " " << c.window.width() << "x"
                                    << c.window.height() << " -> " << placed.x() << "," << placed.y();
    }
}

TEST(FormPlacement, WithoutScreensNothingMoves)
{
    EXPECT_EQ(UTIL::PlaceOnScreens(QRect(-9000, -9000, 10, 10), QSize(20, 20), {}), QRect(-9000, -9000, 20, 20));
}
