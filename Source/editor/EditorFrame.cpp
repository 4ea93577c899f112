/*
 * Cuts the window's area into regions by slicing strips off a shrinking rectangle, and turns
 * embedded SVG text into logos sized by height.
 */
#include "editor/EditorFrame.h"

namespace
{
    constexpr int outerMargin = 8;
    constexpr int headerHeight = 48;
    constexpr int footerHeight = 30;
    constexpr int mixColumnWidth = 124;
    constexpr int columnGap = 6;
}

// The order of the cuts sets the layout, as each takes from what the last one left. Header and
// footer come off before the side inset, so they span the full width.
EditorFrame::Regions EditorFrame::cut (juce::Rectangle<int> area)
{
    Regions regions;
    area.removeFromTop (outerMargin);
    regions.header = area.removeFromTop (headerHeight);
    area.removeFromTop (outerMargin);
    regions.footer = area.removeFromBottom (footerHeight);

    auto body = area.reduced (bodyInset, 0);
    // Stored before the mix column is cut away, so body covers that column too.
    regions.body = body;
    regions.mixColumn = body.removeFromRight (mixColumnWidth);
    body.removeFromRight (columnGap);

    // At 1080 wide, 930 remain: (930 - 5 * 6) / 6 = 150 per column. A division remainder stays as
    // extra space before the mix column, and the clamp stops negative widths.
    const auto columnWidth = juce::jmax (0, (body.getWidth() - (knobColumnCount - 1) * columnGap) / knobColumnCount);

    for (auto& column : regions.columns)
    {
        column = body.removeFromLeft (columnWidth);
        body.removeFromLeft (columnGap);
    }

    return regions;
}

int EditorFrame::logoWidthForHeight (const juce::Drawable& logo, int height)
{
    const auto bounds = logo.getDrawableBounds();

    // Guards the division below against artwork without height.
    if (bounds.getHeight() <= 0.0f)
        return 0;

    return juce::roundToInt ((float) height * bounds.getWidth() / bounds.getHeight());
}

std::unique_ptr<juce::Drawable> EditorFrame::createLogo (const char* svgText, int svgSize)
{
    if (const auto svg = juce::parseXML (juce::String::fromUTF8 (svgText, svgSize)))
        return juce::Drawable::createFromSVG (*svg);

    return {};
}
