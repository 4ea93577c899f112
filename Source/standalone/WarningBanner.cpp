/*
 * Paints an amber strip with one line of text, which subclasses confine by overriding textArea()
 * to make room for a button.
 */
#include "standalone/WarningBanner.h"

namespace
{
    const juce::Colour background { 0xfff2c14e };
    const juce::Colour edge { 0xffb8862b };
    constexpr float fontHeight = 13.0f;
    constexpr int textInset = 6;
}

WarningBanner::WarningBanner (juce::String textToShow)
    : text (std::move (textToShow))
{
    // Holds because paint fills the whole area with a solid colour; JUCE then skips painting what
    // lies behind.
    setOpaque (true);
}

void WarningBanner::paint (juce::Graphics& g)
{
    g.fillAll (background);
    g.setColour (edge);
    g.drawHorizontalLine (getHeight() - 1, 0.0f, (float) getWidth());

    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (fontHeight));
    // Long text is squeezed to at least 80% of its width before it is cut short.
    g.drawFittedText (text, textArea().reduced (textInset, 0), juce::Justification::centredLeft, 1, 0.8f);
}

juce::Rectangle<int> WarningBanner::textArea() const
{
    return getLocalBounds();
}
