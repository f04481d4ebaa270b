/*
 * Computes message box geometry from a height callback: label first, then window, then buttons.
 */
#include "core/MessageBoxLayout.h"

#include <algorithm>

int MessageBoxLayout::FitLabelWidth(const std::function<int(int)>& heightFor)
{
    int width = LabelDesignWidth;
    int best = 0;
    int misses = 0;
    for (int step = 1; step <= MaxSteps; ++step) {
        const int height = heightFor(width);
        if (height <= FitHeight)
            break;
        width = LabelDesignWidth + WidenStep * step;
        if (heightFor(width) < height) {
            // Remembers the last step that lowered the height, so widening that gained nothing is
            // dropped: a last gain at step 3 gives 4095 + 360 = 4455.
            best = step;
            misses = 0;
        } else if (++misses == MaxMisses) {
            break;
        }
    }
    return LabelDesignWidth + WidenStep * best;
}

MessageBoxLayout MessageBoxLayout::Compute(const std::function<int(int)>& heightFor, int captionCount)
{
    MessageBoxLayout l;
    l.labelWidth = FitLabelWidth(heightFor);
    l.labelHeight = heightFor(l.labelWidth);
    l.windowWidth = LabelLeft + l.labelWidth + 240;
    l.buttonTop = LabelTop + l.labelHeight + 240;
    l.windowHeight = l.buttonTop + 960;

    l.buttonCount = std::clamp(captionCount, 1, 3);
    int group = ButtonWidth;
    if (l.buttonCount == 2)
        group = 2 * ButtonWidth + 120;
    else if (l.buttonCount == 3)
        group = 3 * ButtonWidth + 240;
    // With one button and the design width, the window is 5295 wide and the button starts at 4200
    // / 2 - 120 = 1980. Positions beyond buttonCount are filled too.
    l.buttonLeft[0] = double(l.windowWidth - group) / 2 - 120;
    l.buttonLeft[1] = l.buttonLeft[0] + ButtonWidth + 240;
    l.buttonLeft[2] = l.buttonLeft[1] + ButtonWidth + 240;
    return l;
}
