#pragma once

#include <QString>

#include <array>
#include <functional>

// The arithmetic of the client's message box, in twips: how wide the message
// label gets, and where the window's edges and buttons go.
struct MessageBoxLayout {
    static constexpr int LabelLeft = 960;
    static constexpr int LabelTop = 240;
    static constexpr int LabelDesignWidth = 4095;
    static constexpr int FitHeight = 1170;   // a label this high or lower needs no widening
    static constexpr int WidenStep = 120;
    static constexpr int MaxSteps = 25;
    static constexpr int MaxMisses = 10;
    static constexpr int ButtonWidth = 1095;
    static constexpr int ButtonHeight = 375;
    static constexpr int IconLeft = 240;
    static constexpr int IconTop = 240;
    static constexpr int IconSize = 480;

    int labelWidth = LabelDesignWidth;
    int labelHeight = 0;
    int windowWidth = 0;  // outer width
    int windowHeight = 0; // outer height
    int buttonTop = 0;
    int buttonCount = 1;  // 1 to 3
    std::array<double, 3> buttonLeft{};

    // The label width that wraps the text into the fewest lines within the
    // widening rules; heightFor gives the label's height at a width.
    static int FitLabelWidth(const std::function<int(int)>& heightFor);

    // The whole layout for a text (through heightFor) and a number of buttons.
    static MessageBoxLayout Compute(const std::function<int(int)>& heightFor, int captionCount);
};
