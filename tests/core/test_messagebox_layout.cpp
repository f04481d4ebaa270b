#include "core/MessageBoxLayout.h"

#include <QList>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using L = MessageBoxLayout;

// A text of so many characters at 60 twips each, wrapped into lines 195 high.
struct WrappedText {
    int characters;
    QList<int>* widths = nullptr;
    int operator()(int width) const
    {
        if (widths)
            widths->append(width);
        const int perLine = width / 60;
        return 195 * ((characters + perLine - 1) / perLine);
    }
};

TEST(MessageBoxLayout, AOneLineMessageKeepsTheDesignWidth)
{
    const L l = L::Compute(WrappedText{20}, 1);
    EXPECT_EQ(l.labelWidth, 4095);
    EXPECT_EQ(l.labelHeight, 195);
    EXPECT_EQ(l.windowWidth, 960 + 4095 + 240);
    EXPECT_EQ(l.buttonTop, 240 + 195 + 240);
    EXPECT_EQ(l.windowHeight, l.buttonTop + 960);
}

TEST(MessageBoxLayout, ALongMessageWidensUntilItFits)
{
    // 500 characters: 68 per line at 4095 gives 8 lines (1560); widening stops
    // at the first width that needs 6 lines (1170) or fewer.
    QList<int> widths;
    const int width = L::FitLabelWidth(WrappedText{500, &widths});
    EXPECT_LE(WrappedText{500}(width), 1170);
    EXPECT_GT(WrappedText{500}(width - 120), WrappedText{500}(width));
    EXPECT_EQ((width - 4095) % 120, 0);
    EXPECT_GT(width, 4095);
}

TEST(MessageBoxLayout, WideningKeepsTheLastStepThatMadeItLower)
{
    // Heights by step: lower at steps 1 and 3, no lower after; never fits.
    const QList<int> byStep = {3000, 2800, 2800, 2500, 2500, 2500, 2500, 2500, 2500, 2500, 2500, 2500, 2500, 2500,
                               2500, 2500, 2500, 2500, 2500, 2500, 2500, 2500, 2500, 2500, 2500, 2500};
    QList<int> asked;
    auto heightFor = [&](int width) {
        asked.append(width);
        return byStep.value((width - 4095) / 120, 2500);
    };
    EXPECT_EQ(L::FitLabelWidth(heightFor), 4095 + 3 * 120);
    // Ten steps in a row without a lower height end the search: step 13 is the last tried.
    EXPECT_EQ(*std::max_element(asked.begin(), asked.end()), 4095 + 13 * 120);
}

TEST(MessageBoxLayout, WideningStopsAfterTwentyFiveSteps)
{
    auto shrinking = [](int width) { return 5000 - (width - 4095) / 120; };
    EXPECT_EQ(L::FitLabelWidth(shrinking), 4095 + 25 * 120);
}

TEST(MessageBoxLayout, NoLowerStepKeepsTheDesignWidth)
{
    EXPECT_EQ(L::FitLabelWidth([](int) { return 4000; }), 4095);
}

TEST(MessageBoxLayout, ButtonsAreCentredAsAGroup)
{
    struct Case { int captions; int count; double left0; } cases[] = {
        {1, 1, (5295 - 1095) / 2.0 - 120},
        {2, 2, (5295 - 2310) / 2.0 - 120},
        {3, 3, (5295 - 3525) / 2.0 - 120},
        {0, 1, (5295 - 1095) / 2.0 - 120},
        {5, 3, (5295 - 3525) / 2.0 - 120},
    };
    for (const auto& c : cases) {
        const L l = L::Compute(WrappedText{10}, c.captions);
        EXPECT_EQ(l.buttonCount, c.count) << c.captions;
        EXPECT_DOUBLE_EQ(l.buttonLeft[0], c.left0) << c.captions;
        EXPECT_DOUBLE_EQ(l.buttonLeft[1], c.left0 + 1095 + 240) << c.captions;
        EXPECT_DOUBLE_EQ(l.buttonLeft[2], c.left0 + 2 * (1095 + 240)) << c.captions;
    }
}

} // namespace
