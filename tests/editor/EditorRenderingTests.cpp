/*
 * Renders the editor into an image and checks single pixels, colour regions and bounding boxes
 * against the expected layout. The fixture opens the editor and takes one picture before each
 * test; tests that drop the logos or resize the window render again. The panels' horizontal
 * positions are read from the live knob labels, while rows, logo boxes and colours are fixed
 * numbers here, so a change of layout or palette in the editor has to be repeated in this file.
 */
#include "EditorTestSupport.h"
#include "PixelTestSupport.h"

#include <cstdlib>

using namespace EditorTestSupport;
using PixelTestSupport::over;
using PixelTestSupport::pixelMatches;

namespace
{
    using Bounds = juce::Rectangle<int>;

    // Top row of the panels. With a title strip 22 high, the rule that closes the strip lies on
    // row 64 + 22 - 1 = 85.
    constexpr int panelTop = 64;
    constexpr int titleStripHeight = 22;

    // Red serves as the measure of brightness, as it is the largest channel in each of the
    // expected colours below.
    int redAt (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y).getRed();
    }

    bool isAmber (juce::Colour c)
    {
        // Full amber, 0xffffa900, is 255, 169, 0 and passes. The limit on blue rejects white and
        // grey, and the lead of red over green rejects yellow. Edge pixels blended far into the
        // dark background fail on red, so they are not counted.
        return c.getRed() > 150 && c.getGreen() > 80 && c.getBlue() < 60 && c.getRed() > c.getGreen() + 30;
    }

    bool isTitleText (juce::Colour c)
    {
        // Amber fails here through its blue of 0, and the panel body through its red, which is 26
        // at the bright end of the gradient.
        return c.getRed() > 110 && c.getBlue() > 90;
    }

    // The smallest rectangle around the pixels of the region that pass the test, and how many there are.
    template <typename Predicate>
    std::pair<Bounds, int> findPixels (const juce::Image& image, Bounds region, Predicate predicate)
    {
        // Each hit counts as a 1 by 1 rectangle, so getRight and getBottom lie one past the last
        // hit. Without hits the rectangle stays empty, so callers check the count before they use
        // the bounds.
        Bounds found;
        auto count = 0;

        for (auto y = region.getY(); y < region.getBottom(); ++y)
            for (auto x = region.getX(); x < region.getRight(); ++x)
                if (predicate (image.getPixelAt (x, y)))
                {
                    found = count == 0 ? Bounds (x, y, 1, 1) : found.getUnion (Bounds (x, y, 1, 1));
                    ++count;
                }

        return { found, count };
    }

    // Every section panel, as the knob columns (read from their full-width labels) place it.
    std::vector<std::pair<Bounds, juce::String>> panelsFromLabels (BrackwaterAudioProcessorEditor& e)
    {
        // One knob stands for each column. The title names the panel in failure traces, and its
        // length gives the expected text width at 6 pixels a letter: 18 for MIX, 90 for LOOP
        // GENERATION.
        const std::vector<std::pair<const char*, const char*>> upperKnobs {
            { ParameterIds::delayTime, "LOOP GENERATION" }, { ParameterIds::cutoff, "FREQUENCY" }, { ParameterIds::grit, "CHARACTER" }, { ParameterIds::diffusion, "REFLECTION" }, { ParameterIds::wowSpeed, "DRIFT" }, { ParameterIds::duckDepth, "SUPPRESSION" }, { ParameterIds::dryWet, "MIX" }
        };

        std::vector<std::pair<Bounds, juce::String>> panels;

        for (const auto& [id, title] : upperKnobs)
        {
            const auto label = Access::label (e, id).getBounds();
            // Only x and width come from the label. The panel ends 30 above the window's bottom:
            // at a height of 322 it is 322 - 30 - 64 = 228 high, the figure used in titleRule, and
            // its last row is 291.
            panels.push_back ({ Bounds (label.getX(), panelTop, label.getWidth(), e.getHeight() - 30 - panelTop), title });
        }

        return panels;
    }

    const juce::Colour panelOutline { 0xff3f3a34 };

    // Amber at 0.3 over the dark bottom of the header band.
    const auto headerRule = over (juce::Colour (0xff0c0a09), juce::Colour (0xffffa900).withAlpha (0.3f));

    // Outline grey at 0.85 over the panel body, whose gradient has gone a tenth of the way down there.
    const auto titleRule = over (juce::Colour (0xff1a1612).interpolatedWith (juce::Colour (0xff12100e), 21.5f / 228.0f),
                                 juce::Colour (0xff322e2a).withAlpha (0.85f));
}

class EditorRendering : public EditorTest
{
protected:
    // The fixed coordinates in the tests hold only for this window size. A failed ASSERT in SetUp
    // keeps the test body from running, so a wrong size is reported once and not as a string of
    // pixel errors.
    void SetUp() override
    {
        openEditor();
        picture = render (*editor);
        ASSERT_EQ (picture.getBounds(), Bounds (0, 0, 1080, 322));
    }

    juce::Image picture;
};

TEST_F (EditorRendering, HeaderRuleRunsAcrossTheWindow)
{
    // 0 and 1079 are the first and last columns, so the rule has to reach both edges of the
    // window.
    for (const auto x : { 0, 300, 700, 1079 })
    {
        EXPECT_TRUE (pixelMatches (picture, x, 55, headerRule, 3));
        EXPECT_LT (redAt (picture, x, 54), 20) << x;
        EXPECT_LT (redAt (picture, x, 57), 30) << x;
    }
}

TEST_F (EditorRendering, PanelsAreOutlinedBehindTheirColumns)
{
    for (const auto& [panel, title] : panelsFromLabels (*editor))
    {
        SCOPED_TRACE (title);
        const auto midY = panel.getCentreY();
        EXPECT_TRUE (pixelMatches (picture, panel.getX(), midY, panelOutline, 6));
        EXPECT_TRUE (pixelMatches (picture, panel.getRight() - 1, midY, panelOutline, 6));
        EXPECT_TRUE (pixelMatches (picture, panel.getCentreX(), panel.getBottom() - 1, panelOutline, 6));
        // The outline has a red of 63, so staying below 30 one pixel to either side shows that the
        // line is a single pixel wide and sits exactly on the label's edge.
        EXPECT_LT (redAt (picture, panel.getX() - 1, midY), 30);
        EXPECT_LT (redAt (picture, panel.getX() + 1, midY), 30);

        // The title rule is inset by 8 on each side.
        const auto ruleY = panelTop + titleStripHeight - 1;
        EXPECT_TRUE (pixelMatches (picture, panel.getX() + 8, ruleY, titleRule, 3));
        // getRight is one past the last column, so 9 less is the column 8 in from the right edge,
        // the mirror of getX + 8.
        EXPECT_TRUE (pixelMatches (picture, panel.getRight() - 9, ruleY, titleRule, 3));
        EXPECT_LT (redAt (picture, panel.getX() + 7, ruleY), 32);
    }
}

TEST_F (EditorRendering, TitlesAreCentredInTheirStrips)
{
    for (const auto& [panel, title] : panelsFromLabels (*editor))
    {
        SCOPED_TRACE (title);
        // Covers rows 66 to 83 and leaves out the side columns, which keeps the outline and the
        // title rule on row 85 from being taken for text.
        const Bounds strip (panel.getX() + 1, panelTop + 2, panel.getWidth() - 2, titleStripHeight - 4);
        const auto [text, count] = findPixels (picture, strip, isTitleText);

        ASSERT_GT (count, 10);
        EXPECT_NEAR (text.getCentreX(), panel.getCentreX(), 3);
        EXPECT_NEAR (text.getCentreY(), panelTop + titleStripHeight / 2, 3);
        EXPECT_GE (text.getX(), panel.getX() + 6);
        EXPECT_LE (text.getRight(), panel.getRight() - 6);

        // Longer titles take more room.
        EXPECT_NEAR (text.getWidth(), title.length() * 6, title.length() * 3);
    }
}

TEST_F (EditorRendering, FooterRuleAndCaption)
{
    // Compares row 292 with the row below it, so the rule is recognised by contrast and its exact
    // colour is left open.
    for (const auto x : { 10, 500, 1069 })
        EXPECT_GE (redAt (picture, x, 292), redAt (picture, x, 293) + 12) << x;

    for (const auto x : { 5, 1075 })
        EXPECT_LE (std::abs (redAt (picture, x, 292) - redAt (picture, x, 293)), 4) << x;

    const auto isCaption = [] (juce::Colour c) { return c.getRed() > 60 && ! isAmber (c); };
    // The search begins below the rule and stops at x 1010, short of the maker logo's box, which
    // starts at 1016.
    const auto [caption, count] = findPixels (picture, Bounds (0, 294, 1010, 28), isCaption);

    ASSERT_GT (count, 50);
    EXPECT_GE (caption.getX(), 10);
    EXPECT_LT (caption.getX(), 16);
    EXPECT_LE (caption.getRight(), 330);
    EXPECT_NEAR (caption.getCentreY(), 292 + 15, 3);
}

TEST_F (EditorRendering, LogosFillTheirBoxesAndNothingElse)
{
    // The area is larger than the logo's box, so amber painted outside the box is found and fails
    // the contains check. The header rule on row 55 is inside the area too, but its red is only
    // about 85, too dark for isAmber.
    const auto [productLogo, productCount] = findPixels (picture, Bounds (0, 8, 450, 48), isAmber);
    ASSERT_GT (productCount, 300);
    EXPECT_TRUE (Bounds (15, 14, 131, 36).contains (productLogo)) << productLogo.toString();
    // The box sets the upper limit and these set the lower one, so a logo drawn much too small
    // fails as well.
    EXPECT_GT (productLogo.getWidth(), 110);
    EXPECT_GT (productLogo.getHeight(), 20);

    const auto [makerLogo, makerCount] = findPixels (picture, Bounds (340, 294, 740, 28), isAmber);
    ASSERT_GT (makerCount, 40);
    EXPECT_TRUE (Bounds (1016, 298, 54, 18).contains (makerLogo)) << makerLogo.toString();
    EXPECT_GT (makerLogo.getWidth(), 40);
}

TEST_F (EditorRendering, LogoArtworkHasTheProportionsTheLayoutExpects)
{
    ASSERT_NE (Access::productLogo (*editor), nullptr);
    ASSERT_NE (Access::makerLogo (*editor), nullptr);
    // These proportions nearly fill the boxes: 2400 by 662 at a height of 36 is about 130.5 wide
    // in a box of 131, and 2289 by 757 at a width of 54 is about 17.9 high in a box of 18.
    EXPECT_EQ (Access::productLogo (*editor)->getDrawableBounds(), juce::Rectangle<float> (0, 0, 2400, 662));
    EXPECT_EQ (Access::makerLogo (*editor)->getDrawableBounds(), juce::Rectangle<float> (0, 0, 2289, 757));
}

TEST_F (EditorRendering, MissingLogosLeaveTheRestInPlace)
{
    Access::dropLogos (*editor);
    const auto withoutLogos = render (*editor);

    EXPECT_EQ (findPixels (withoutLogos, Bounds (0, 8, 450, 48), isAmber).second, 0);
    EXPECT_EQ (findPixels (withoutLogos, Bounds (340, 294, 740, 28), isAmber).second, 0);
    EXPECT_TRUE (pixelMatches (withoutLogos, 300, 55, headerRule, 3));
    EXPECT_GT (findPixels (withoutLogos, Bounds (10, 294, 320, 28), [] (juce::Colour c) { return c.getRed() > 60; }).second, 50);
}

TEST_F (EditorRendering, PaintingTwiceGivesTheSamePicture)
{
    // SetUp has already painted once, so state altered by painting would show up here as a
    // difference.
    EXPECT_TRUE (PixelTestSupport::imagesIdentical (render (*editor), picture));
}

// The panels are cut like the columns whatever the size, so they stay behind their knobs.
TEST_F (EditorRendering, PanelsFollowTheColumnsAtOtherSizes)
{
    for (const auto& [width, height] : std::vector<std::pair<int, int>> { { 900, 400 }, { 1300, 322 } })
    {
        SCOPED_TRACE (juce::String (width) + "x" + juce::String (height));
        editor->setSize (width, height);
        const auto resizedPicture = render (*editor);

        for (const auto& [panel, title] : panelsFromLabels (*editor))
        {
            SCOPED_TRACE (title);
            const auto y = panelTop + titleStripHeight + 2;
            EXPECT_TRUE (pixelMatches (resizedPicture, panel.getX(), y, panelOutline, 6));
            EXPECT_TRUE (pixelMatches (resizedPicture, panel.getRight() - 1, y, panelOutline, 6));
        }
    }
}

// Writes the window as a PNG when BRACKWATER_EDITOR_PICTURE names a file; the project's
// docs/editor.png is made this way.
TEST_F (EditorRendering, WritesThePictureWhenAsked)
{
    const auto* target = std::getenv ("BRACKWATER_EDITOR_PICTURE");

    if (target == nullptr)
        GTEST_SKIP() << "BRACKWATER_EDITOR_PICTURE is not set";

    // getChildFile takes an absolute path as it is, so the variable may hold either that or a path
    // relative to the working directory.
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (target));
    // FileOutputStream appends to a file that already exists, so an earlier picture has to be
    // removed first.
    file.deleteFile();

    {
        // The inner scope ends the stream's life, which writes out its buffer before the file is
        // read back.
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, stream));
    }

    // A file that cannot be decoded gives a null image with empty bounds, so comparing sizes
    // catches that too.
    const auto reread = juce::ImageFileFormat::loadFrom (file);
    EXPECT_EQ (reread.getBounds(), picture.getBounds());
}
