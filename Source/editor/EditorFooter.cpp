/*
 * Paints the footer from left to right on fixed insets: a rule along the top edge, the caption,
 * then the logo against the right inset. The logo is parsed once in the constructor and only drawn
 * afterwards.
 */
#include "editor/EditorFooter.h"

#include "BinaryData.h"
#include "editor/EditorFrame.h"
#include "editor/ProceduralDarkLookAndFeel.h"

namespace
{
    using EditorFrame::bodyInset;

    constexpr int makerLogoHeight = 18;
    constexpr int captionWidth = 320;

    const juce::Colour captionGrey { 0xff6a6560 };
    const juce::String caption { "BRACKWATER  //  FERNHOLLOW DELAY" };
}

EditorFooter::EditorFooter()
    : makerLogo (EditorFrame::createLogo (BinaryData::LumivaneLogo_svg, BinaryData::LumivaneLogo_svgSize))
{
    setInterceptsMouseClicks (false, false);
}

EditorFooter::~EditorFooter() = default;

void EditorFooter::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();

    g.setColour (juce::Colour (Palette::outlineGrey).withAlpha (0.6f));
    g.drawHorizontalLine (0, (float) bodyInset, (float) (width - bodyInset));

    g.setColour (captionGrey);
    g.setFont (juce::Font (11.0f, juce::Font::plain));
    g.drawText (caption, juce::Rectangle<int> (bodyInset, 0, captionWidth, height), juce::Justification::centredLeft, false);

    // Empty when the SVG gave no drawable; the footer then shows just the rule and caption.
    if (makerLogo != nullptr)
    {
        const auto logoWidth = EditorFrame::logoWidthForHeight (*makerLogo, makerLogoHeight);
        // At 1080 wide the right edge is 10 + 1060 = 1070. The clamp keeps it from falling left of
        // the inset when the footer is narrower than both insets.
        const auto logoRight = bodyInset + juce::jmax (width - 2 * bodyInset, 0);
        makerLogo->drawWithin (g, { (float) (logoRight - logoWidth), (float) (height / 2 - makerLogoHeight / 2), (float) logoWidth, (float) makerLogoHeight },
                               juce::RectanglePlacement::centred, 1.0f);
    }
}
