/*
 * Paints the footer alone at its full width and checks the rule, the caption and the logo by their
 * colours, then that a point inside it fails the hit test.
 */
#include "EditorTestSupport.h"
#include "PixelTestSupport.h"

using namespace EditorTestSupport;

TEST (EditorFooter, PaintsTheRuleTheCaptionAndTheLogoAndTakesNoClicks)
{
    EditorFooter footer;
    footer.setBounds (0, 292, 1080, 30);
    const auto ground = juce::Colour (0xff0a0908);
    const auto picture = PixelTestSupport::paintComponent (footer, ground);

    // The rule leaves ten pixels at either end.
    EXPECT_GT (picture.getPixelAt (500, 0).getRed(), ground.getRed() + 12);
    EXPECT_EQ (picture.getPixelAt (5, 0), ground);
    EXPECT_EQ (picture.getPixelAt (1075, 0), ground);

    EXPECT_TRUE (PixelTestSupport::inkedWith (picture, { 10, 2, 320, 28 }, ground, juce::Colour (0xff6a6560)));

    // Counts strongly red pixels with little blue. The caption's red is 106, below the limit of
    // 150, so it isn't counted, and starting at y 1 skips the rule.
    auto amberInBox = 0, amberElsewhere = 0;

    for (auto y = 1; y < 30; ++y)
        for (auto x = 0; x < 1080; ++x)
            if (const auto c = picture.getPixelAt (x, y); c.getRed() > 150 && c.getBlue() < 60)
                (juce::Rectangle<int> (1016, 6, 54, 18).contains (x, y) ? amberInBox : amberElsewhere)++;

    EXPECT_GT (amberInBox, 40);
    EXPECT_EQ (amberElsewhere, 0);

    EXPECT_FALSE (footer.hitTest (500, 15));
}
