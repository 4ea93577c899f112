/*
 * Paints two kinds of button through one shared routine. Each paintButton takes its rectangle from
 * chromeArea and passes drawChromeButton the label and the highlight and press flags JUCE
 * supplies. The toggle adds its own toggle state as the active flag, while the action button
 * passes a fixed false. Nothing is kept between paints.
 */
#include "editor/ChromeButtons.h"
#include "editor/ProceduralDarkLookAndFeel.h"

namespace
{
    constexpr juce::uint32 activeBody = 0xff1a1612;
    constexpr float activeTintAlpha = 0.18f;
    constexpr float cornerSize = 3.0f;
    constexpr float outlineThickness = 1.0f;
    constexpr float pressOffset = 0.5f;
    constexpr float edgeInset = 0.5f;
    constexpr float fontHeight = 10.0f;

    // Inset by half a pixel so the one-pixel outline falls on whole pixels.
    juce::Rectangle<float> chromeArea (const juce::Button& button)
    {
        return button.getLocalBounds().toFloat().reduced (edgeInset);
    }

    // Layers go down from back to front: body, tint, outline, label. The outline straddles the
    // edge of the fill, so a fill drawn after it would cover its inner half.
    void drawChromeButton (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text,
                           bool active, bool highlighted, bool down)
    {
        // Moves only the local copy of the area, before the first fill, so the layers below all
        // work from the shifted rectangle.
        if (down)
            area = area.translated (0.0f, pressOffset);

        g.setColour (juce::Colour (active ? activeBody : Palette::panel));
        g.fillRoundedRectangle (area, cornerSize);

        if (active)
        {
            // The active body is opaque, so this tint blends with it and not with whatever lies
            // behind the button.
            g.setColour (juce::Colour (Palette::amber).withAlpha (activeTintAlpha));
            g.fillRoundedRectangle (area, cornerSize);
        }

        g.setColour (juce::Colour (highlighted ? Palette::deepAmber : Palette::outlineGrey));
        g.drawRoundedRectangle (area, cornerSize, outlineThickness);

        g.setColour (juce::Colour (active ? Palette::gold : Palette::mutedText));
        g.setFont (juce::Font (fontHeight, juce::Font::bold));
        g.drawText (text, area.toNearestInt(), juce::Justification::centred, false);
    }
}

ChromeTextButton::ChromeTextButton()
{
    setClickingTogglesState (true);
}

ChromeTextButton::~ChromeTextButton() = default;

void ChromeTextButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    drawChromeButton (g, chromeArea (*this), getButtonText(), getToggleState(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

ChromeActionButton::ChromeActionButton() = default;

ChromeActionButton::~ChromeActionButton() = default;

void ChromeActionButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    drawChromeButton (g, chromeArea (*this), getButtonText(), false, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}
