#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The window's regions at the design size. The editor places its parts with these cuts and
// the knob panels paint with them, so every panel lies behind the knobs of its column
// whatever the window's size.
namespace EditorFrame
{
    inline constexpr int knobColumnCount = 6;
    inline constexpr int bodyInset = 10;
    inline constexpr int titleStripHeight = 22;

    struct Regions
    {
        juce::Rectangle<int> header, body, footer, mixColumn;
        std::array<juce::Rectangle<int>, knobColumnCount> columns;
    };

    Regions cut (juce::Rectangle<int> area);

    // A drawable logo at a fixed height, as wide as its own artwork's proportions make it.
    int logoWidthForHeight (const juce::Drawable& logo, int height);

    // The drawable an embedded SVG text makes, or none when the text does not parse.
    std::unique_ptr<juce::Drawable> createLogo (const char* svgText, int svgSize);
}
