/*
 * Draws knobs, combo boxes, toggle buttons and labels into images with ProceduralDarkLookAndFeel
 * and compares chosen pixels with expected colours. Those colours are worked out here from palette
 * values, gradients and alpha blends over a known ground. For knobs, an angle and a radius are
 * turned into a pixel, with radii chosen so that a single element covers that pixel. Knobs and the
 * combo box are mostly drawn by calling the drawing method directly; buttons and labels paint
 * themselves with the look-and-feel attached, and it is detached again afterwards.
 */
#include "PixelTestSupport.h"
#include "editor/ProceduralDarkLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

using PixelTestSupport::over;
using PixelTestSupport::paintOnto;
using PixelTestSupport::pixelMatches;

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;
    // Angles are in radians, clockwise from twelve o'clock. The travel is 1.6 pi long, so a
    // position p points at 1.2 pi + p * 1.6 pi: 0.5 is 2 pi, straight up, and 0.75 is 2.4 pi. The
    // compass angles below are written between 1.2 pi and 2.8 pi so they can be compared with it
    // directly.
    constexpr float travelStart = 1.2f * pi;
    constexpr float travelEnd = 2.8f * pi;
    constexpr float twelveOClock = 2.0f * pi;
    constexpr float threeOClock = 2.5f * pi;
    constexpr float nineOClock = 1.5f * pi;

    // Blue is the strongest channel here, while in the palette it is the weakest, so a pixel left
    // unpainted cannot pass for a painted one.
    const juce::Colour ground (0xff505a64);
    // Black at 0.35 keeps 65 % of each channel: 80, 90, 100 becomes about 52, 59, 65.
    const juce::Colour shadowedGround = over (ground, juce::Colours::black.withAlpha (0.35f));
    const juce::Colour innerTrack (0xff211e1b);
    // One red at two strengths. The bright one is painted over the dim one, so an expected bright
    // pixel needs both blends in that order.
    const juce::Colour dimRed = juce::Colour (0xffcc2a2a).withAlpha (0.42f);
    const juce::Colour brightRed = juce::Colour (0xffcc2a2a).withAlpha (0.88f);

    // A knob area of 120 x 80 at (10, 5): the 68 px square sits at (36, 11), so the
    // knob centre is (70, 45) with a track radius of 32.5 and a knob radius of 26.5.
    struct OffSquareKnob
    {
        // The offset from the origin and the unequal sides matter: drawing that ignored x and y,
        // or that stretched to the width, would miss the expected pixels.
        static constexpr int areaX = 10, areaY = 5, areaWidth = 120, areaHeight = 80;
        // The centre is 10 + 120 / 2 = 70 across and 5 + 80 / 2 = 45 down, and half the side above
        // it gives the square's top, 45 - 34 = 11.
        static constexpr float centreX = 70.0f, centreY = 45.0f, squareTop = 11.0f, side = 68.0f;

        // Radii in whole-pixel-wide bands that only one element covers.
        static constexpr float valueArcRadius = 31.5f;
        // Outside the knob's 26.5 and inside the track. The danger zone's red is drawn in this gap
        // too.
        static constexpr float shadowGapRadius = 28.5f;

        juce::Slider slider;
        ProceduralDarkLookAndFeel lookAndFeel;

        juce::Image paint (float sliderPos)
        {
            // The image reaches 10 px past the area to the right and below, so it is 140 x 95.
            return paintOnto (areaX + areaWidth + 10, areaY + areaHeight + 10, ground, [this, sliderPos] (juce::Graphics& g) {
                lookAndFeel.drawRotarySlider (g, areaX, areaY, areaWidth, areaHeight, sliderPos, travelStart, travelEnd, slider);
            });
        }

        // Takes a var so that a test can store false, which is a different case from a property
        // that is absent.
        void markDangerZone (const juce::var& value)
        {
            slider.getProperties().set ("dangerZoneKnob", value);
        }
    };

    // The pixel holding the point at this angle and radius from the centre. With a
    // centre on whole pixels and a radius ending in .5, a compass direction lands on a
    // pixel spanning exactly radius - 0.5 to radius + 0.5.
    juce::Point<int> pixelAt (float centreX, float centreY, float angle, float radius)
    {
        // Sine goes with x and minus cosine with y because angle 0 points up and y grows
        // downwards. At twelve o'clock with radius 31.5, y is 45 - 31.5 = 13.5, and floor gives
        // row 13, which spans 13 to 14.
        return { (int) std::floor (centreX + radius * std::sin (angle)),
                 (int) std::floor (centreY - radius * std::cos (angle)) };
    }

    ::testing::AssertionResult knobPixelMatches (const juce::Image& image, float angle, float radius,
                                                 juce::Colour expected, int tolerance)
    {
        const auto p = pixelAt (OffSquareKnob::centreX, OffSquareKnob::centreY, angle, radius);
        return pixelMatches (image, p.x, p.y, expected, tolerance);
    }

    juce::Colour valueArcColourAtRow (int row)
    {
        // The gradient runs from gold at the top of the square to amber at its bottom. A row is
        // sampled at its middle, so row 13 gives (13.5 - 11) / 68 = 0.04, almost pure gold.
        const auto proportion = ((float) row + 0.5f - OffSquareKnob::squareTop) / OffSquareKnob::side;
        return juce::Colour (0xffffc24d).interpolatedWith (juce::Colour (0xffc98300), proportion);
    }

    juce::Colour valueArcColourAt (float angle)
    {
        // Only the row counts, not the angle along the arc, because the gradient is vertical.
        return valueArcColourAtRow (pixelAt (OffSquareKnob::centreX, OffSquareKnob::centreY, angle, OffSquareKnob::valueArcRadius).y);
    }

    bool isDangerRed (juce::Colour c)
    {
        // The ratio separates red from amber: 0xffffa900 has red 255 against twice its green, 338,
        // and fails, while dim red over the shadowed ground has about 116 against 2 * 52 and
        // passes. The difference keeps out near-black pixels, where a ratio means little.
        return c.getRed() > 2 * c.getGreen() && c.getRed() - c.getGreen() > 20;
    }

    int countDangerRedPixels (const juce::Image& image)
    {
        int count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += isDangerRed (image.getPixelAt (x, y)) ? 1 : 0;

        return count;
    }

}

TEST (LookAndFeel, ColourTableHoldsThePalette)
{
    const std::vector<std::pair<int, juce::uint32>> expected {
        { juce::ResizableWindow::backgroundColourId, 0xff0c0a09 },
        { juce::Slider::rotarySliderFillColourId, 0xffffa900 },
        { juce::Slider::rotarySliderOutlineColourId, 0xff2a2622 },
        { juce::Slider::thumbColourId, 0xfff0e6d2 },
        { juce::Slider::textBoxTextColourId, 0xffffc24d },
        { juce::Slider::textBoxBackgroundColourId, 0xff12100e },
        { juce::Slider::textBoxOutlineColourId, 0xff322e2a },
        { juce::Label::textColourId, 0xff8a847c },
        { juce::ComboBox::backgroundColourId, 0xff12100e },
        { juce::ComboBox::outlineColourId, 0xff322e2a },
        { juce::ComboBox::textColourId, 0xffffc24d },
        { juce::ComboBox::arrowColourId, 0xffffa900 },
        { juce::PopupMenu::backgroundColourId, 0xff12100e },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff1a1410 },
        { juce::PopupMenu::textColourId, 0xff9a948c },
        { juce::PopupMenu::highlightedTextColourId, 0xffffc24d },
        { juce::TextEditor::backgroundColourId, 0xff12100e },
        { juce::TextEditor::textColourId, 0xffffc24d },
        { juce::TextEditor::outlineColourId, 0xff322e2a },
    };

    // The look-and-feel is asked directly, so no component's own colours can stand in for a
    // missing entry.
    const ProceduralDarkLookAndFeel lookAndFeel;

    for (const auto& [colourId, argb] : expected)
        EXPECT_EQ (lookAndFeel.findColour (colourId).getARGB(), argb) << "colour id 0x" << juce::String::toHexString (colourId);
}

TEST (LookAndFeel, KnobSquareIsCentredInAnOffSquareArea)
{
    OffSquareKnob knob;
    // At position 0 the value arc is empty and the bare track shows. Six o'clock, 1.0 pi, lies
    // outside the travel, so checking it shows that the track is a full circle.
    const auto image = knob.paint (0.0f);

    // The inner track stroke at radius 32.5 in all four compass directions around (70, 45).
    for (const auto angle : { twelveOClock, threeOClock, 1.0f * pi, nineOClock })
        EXPECT_TRUE (knobPixelMatches (image, angle, 32.5f, innerTrack, 0));

    // Beyond the square the area stays untouched, on both sides.
    EXPECT_TRUE (pixelMatches (image, 30, 45, ground));
    // The square spans 36 to 104 across, so 30 and 110 are both outside it but still within the
    // area.
    EXPECT_TRUE (pixelMatches (image, 110, 45, ground));

    // The body's gradient is half way at the centre, where the top shading has faded out.
    const auto bodyProportion = (45.5f - 18.5f) / 53.0f;
    // The knob's top is 45 - 26.5 = 18.5 and its diameter 53, so the middle of row 45 lies at 27 /
    // 53 = 0.51 of the gradient.
    EXPECT_TRUE (pixelMatches (image, 70, 45, juce::Colour (0xff3a342e).interpolatedWith (juce::Colour (0xff161412), bodyProportion), 2));

    // Between the knob's halo and the track only the drop shadow darkens the ground.
    for (const auto angle : { twelveOClock, threeOClock, nineOClock })
        EXPECT_TRUE (knobPixelMatches (image, angle, OffSquareKnob::shadowGapRadius, shadowedGround, 2));
}

TEST (LookAndFeel, ValueArcFollowsThePositionInAGoldToAmberGradient)
{
    OffSquareKnob knob;

    // The slider's own colours play no part in the knob's drawing.
    for (const auto colourId : { juce::Slider::rotarySliderFillColourId, juce::Slider::rotarySliderOutlineColourId, juce::Slider::thumbColourId })
        knob.slider.setColour (colourId, juce::Colours::lime);

    const auto r = OffSquareKnob::valueArcRadius;

    const auto atStart = knob.paint (0.0f);
    for (const auto angle : { nineOClock, twelveOClock, threeOClock })
        EXPECT_TRUE (knobPixelMatches (atStart, angle, r, innerTrack, 0));

    // At 0.5 the arc runs from 1.2 pi to 2 pi: nine o'clock is covered and three o'clock is not.
    // Twelve o'clock is where the arc ends, so its pixel is left out.
    const auto atMiddle = knob.paint (0.5f);
    EXPECT_TRUE (knobPixelMatches (atMiddle, nineOClock, r, valueArcColourAt (nineOClock), 2));
    EXPECT_TRUE (knobPixelMatches (atMiddle, threeOClock, r, innerTrack, 0));

    // At 1.0 the arc ends at 2.8 pi, past all three directions.
    const auto atEnd = knob.paint (1.0f);
    for (const auto angle : { nineOClock, twelveOClock, threeOClock })
        EXPECT_TRUE (knobPixelMatches (atEnd, angle, r, valueArcColourAt (angle), 2));
}

TEST (LookAndFeel, PointerPointsAlongTheCurrentAngle)
{
    // A 152 px area makes the pointer wide enough (5.6 px) to hold whole cream pixels.
    juce::Slider slider;
    ProceduralDarkLookAndFeel lookAndFeel;
    constexpr float centre = 76.0f;
    // Measured from the centre, far enough out to tell the three directions apart and still on the
    // pointer.
    constexpr float alongPointer = 36.0f;
    const juce::Colour cream (0xfff0e6d2);

    const std::vector<std::pair<float, float>> positionsAndAngles { { 0.0f, travelStart }, { 0.5f, twelveOClock }, { 1.0f, travelEnd } };

    // Each position is checked at all three angles, so a pointer that stood still or was drawn
    // twice would fail.
    for (const auto& [position, pointedAngle] : positionsAndAngles)
    {
        // Copied to a plain variable because C++17 does not let a lambda portably capture a
        // structured binding.
        const auto sliderPosition = position;
        const auto image = paintOnto (152, 152, ground, [&] (juce::Graphics& g) {
            lookAndFeel.drawRotarySlider (g, 0, 0, 152, 152, sliderPosition, travelStart, travelEnd, slider);
        });

        for (const auto& [otherPosition, angle] : positionsAndAngles)
        {
            const auto p = pixelAt (centre, centre, angle, alongPointer);
            const auto isCream = PixelTestSupport::coloursMatch (image.getPixelAt (p.x, p.y), cream, 1);

            // Exact comparison of floats works here because both values are copies from the same
            // table.
            if (angle == pointedAngle)
                EXPECT_TRUE (isCream) << "position " << position;
            else
                EXPECT_FALSE (isCream) << "position " << position << " towards the angle of " << otherPosition;
        }
    }
}

TEST (LookAndFeel, DangerZoneMarksTheUpperHalfAndBrightensWhereTheValueEntered)
{
    OffSquareKnob knob;
    knob.markDangerZone (true);
    const auto r = OffSquareKnob::shadowGapRadius;
    const auto dim = over (shadowedGround, dimRed);
    const auto bright = over (dim, brightRed);

    // At 0.5 the value has only reached 2 pi, where the zone begins, so the red is still dim. Nine
    // o'clock lies before the zone and shows shadow alone.
    const auto atMiddle = knob.paint (0.5f);
    EXPECT_TRUE (knobPixelMatches (atMiddle, nineOClock, r, shadowedGround, 2));
    EXPECT_TRUE (knobPixelMatches (atMiddle, twelveOClock, r, dim, 2));
    EXPECT_TRUE (knobPixelMatches (atMiddle, threeOClock, r, dim, 2));

    // At 0.75 the value has entered up to 2.4 pi: past twelve o'clock, short of three.
    const auto entered = knob.paint (0.75f);
    EXPECT_TRUE (knobPixelMatches (entered, nineOClock, r, shadowedGround, 2));
    EXPECT_TRUE (knobPixelMatches (entered, twelveOClock, r, bright, 3));
    EXPECT_TRUE (knobPixelMatches (entered, threeOClock, r, dim, 2));

    // 0.9 points at 1.2 pi + 1.44 pi = 2.64 pi, past three o'clock at 2.5 pi.
    const auto nearEnd = knob.paint (0.9f);
    EXPECT_TRUE (knobPixelMatches (nearEnd, threeOClock, r, bright, 3));
}

TEST (LookAndFeel, NoRedWithoutTheDangerZoneProperty)
{
    OffSquareKnob knob;
    // The end position is used because a zone would show the most red there.
    EXPECT_EQ (countDangerRedPixels (knob.paint (1.0f)), 0);

    knob.markDangerZone (false);
    EXPECT_EQ (countDangerRedPixels (knob.paint (1.0f)), 0);

    knob.markDangerZone (true);
    // Shows that the counter does recognise the zone's red; without this the two zeros above would
    // prove nothing.
    EXPECT_GT (countDangerRedPixels (knob.paint (1.0f)), 100);
}

TEST (LookAndFeel, ComboBoxDrawsItsBodyArrowAndText)
{
    ProceduralDarkLookAndFeel lookAndFeel;
    juce::ComboBox box;
    box.addItem ("Ab", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    // Set on the box itself, so lime text means that the box's colour was used and not the
    // palette's.
    box.setColour (juce::ComboBox::textColourId, juce::Colours::lime);

    // Only this method draws, not the box or its label, so the text must come from it. The button
    // rectangle is all zeros, so the arrow's place cannot depend on it.
    const auto image = paintOnto (100, 24, ground, [&] (juce::Graphics& g) {
        lookAndFeel.drawComboBox (g, 100, 24, false, 0, 0, 0, 0, box);
    });

    const juce::Colour panel (0xff12100e);
    const juce::Colour amber (0xffffa900);

    EXPECT_TRUE (pixelMatches (image, 0, 12, juce::Colour (0xff322e2a)));
    EXPECT_TRUE (pixelMatches (image, 50, 12, panel));

    // The triangle (86.5, 8.9), (94.5, 8.9), (90.5, 15.1): solid inside, body all round.
    EXPECT_TRUE (pixelMatches (image, 90, 9, amber));
    EXPECT_TRUE (pixelMatches (image, 88, 10, amber));
    // Close to the tip the triangle is narrow: at y = 14, the bottom of this row, it still spans
    // about 89.8 to 91.2, which covers pixel 90.
    EXPECT_TRUE (pixelMatches (image, 90, 13, amber, 2));
    EXPECT_TRUE (pixelMatches (image, 90, 7, panel));
    EXPECT_TRUE (pixelMatches (image, 90, 16, panel));
    EXPECT_TRUE (pixelMatches (image, 85, 10, panel));
    EXPECT_TRUE (pixelMatches (image, 96, 10, panel));

    // The text starts at x = 8 in the box's own text colour.
    EXPECT_TRUE (PixelTestSupport::inkedWith (image, { 8, 0, 30, 23 }, panel, juce::Colours::lime));
    for (int x = 2; x < 8; ++x)
        EXPECT_TRUE (pixelMatches (image, x, 12, panel));
}

TEST (LookAndFeel, ToggleButtonIsAmberWhenOnAndDarkWhenOff)
{
    ProceduralDarkLookAndFeel lookAndFeel;
    juce::ToggleButton button ("X");
    button.setSize (60, 24);
    button.setLookAndFeel (&lookAndFeel);

    // Each state's colours are given in full, so a part that ignored the toggle would fail in one
    // of the two rounds.
    struct Look
    {
        bool on;
        juce::uint32 body, outline, text;
    };

    for (const auto& look : { Look { true, 0xffffa900, 0xffc98300, 0xff0c0a09 },
                              Look { false, 0xff1a1816, 0xff322e2a, 0xff9a948c } })
    {
        button.setToggleState (look.on, juce::dontSendNotification);
        const auto image = PixelTestSupport::paintComponent (button, ground);
        const juce::Colour body (look.body), outline (look.outline);

        // The outline straddles x = 1: half over the ground, half over the body.
        EXPECT_TRUE (pixelMatches (image, 4, 12, body)) << "on " << look.on;
        EXPECT_TRUE (pixelMatches (image, 0, 12, ground.interpolatedWith (outline, 0.5f), 2)) << "on " << look.on;
        EXPECT_TRUE (pixelMatches (image, 1, 12, body.interpolatedWith (outline, 0.5f), 2)) << "on " << look.on;
        EXPECT_TRUE (PixelTestSupport::inkedWith (image, { 20, 4, 20, 16 }, body, juce::Colour (look.text))) << "on " << look.on;

        // Hovering and pressing change nothing.
        button.setState (juce::Button::buttonDown);
        EXPECT_TRUE (PixelTestSupport::imagesIdentical (PixelTestSupport::paintComponent (button, ground), image)) << "on " << look.on;
        // Put back so that the next round's reference picture is not taken with the button held
        // down.
        button.setState (juce::Button::buttonNormal);
    }

    // A look-and-feel must not be destroyed while a component still uses it.
    button.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, ShortLabelsGetTheSmallFont)
{
    ProceduralDarkLookAndFeel lookAndFeel;
    juce::Label label;
    // Far from 9, so the result shows whether the label's own font or the small one was returned.
    label.setFont (juce::Font (20.0f));

    // The limit of 16 is inclusive, and 17 already keeps the label's own font. Height 0 keeps it
    // too: a label without a size does not count as short.
    const std::vector<std::pair<int, float>> heightsAndFonts { { 1, 9.0f }, { 15, 9.0f }, { 16, 9.0f }, { 17, 20.0f }, { 0, 20.0f } };

    for (const auto& [height, fontHeight] : heightsAndFonts)
    {
        label.setSize (60, height);
        EXPECT_FLOAT_EQ (lookAndFeel.getLabelFont (label).getHeight(), fontHeight) << "label height " << height;
    }
}

TEST (LookAndFeel, LabelDrawsOnlyItsTextInItsOwnColour)
{
    ProceduralDarkLookAndFeel lookAndFeel;
    juce::Label label ({}, "Ab");
    label.setSize (80, 20);
    // Pushes the text to the right, which leaves the left half free to show anything else that
    // gets drawn.
    label.setJustificationType (juce::Justification::centredRight);
    label.setColour (juce::Label::textColourId, juce::Colours::lime);
    // Strong colours that must not appear: the label's background and outline are set but ignored.
    label.setColour (juce::Label::backgroundColourId, juce::Colours::red);
    label.setColour (juce::Label::outlineColourId, juce::Colours::blue);
    label.setLookAndFeel (&lookAndFeel);

    const auto image = PixelTestSupport::paintComponent (label, ground);

    EXPECT_TRUE (PixelTestSupport::inkedWith (image, { 40, 0, 40, 20 }, ground, juce::Colours::lime));

    // No background, no outline, and nothing on the left with right justification.
    for (const auto& p : { juce::Point<int> (0, 0), juce::Point<int> (79, 19), juce::Point<int> (0, 10), juce::Point<int> (20, 10) })
        EXPECT_TRUE (pixelMatches (image, p.x, p.y, ground));

    label.setEnabled (false);
    EXPECT_TRUE (PixelTestSupport::imagesIdentical (PixelTestSupport::paintComponent (label, ground), image)) << "a disabled label is not dimmed";

    label.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, PaintingIsDeterministic)
{
    ProceduralDarkLookAndFeel lookAndFeel;

    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    knob.getProperties().set ("dangerZoneKnob", true);
    // A default slider runs from 0 to 10, so 8 is position 0.8, past the middle, and the bright
    // part of the danger zone is painted as well.
    knob.setValue (8.0);
    knob.setBounds (0, 0, 110, 120);

    juce::ToggleButton toggle ("SYNC");
    toggle.setBounds (0, 0, 60, 24);

    juce::Label label ({}, "Feedback");
    label.setBounds (0, 0, 80, 16);

    juce::ComboBox box;
    box.addItem ("One", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    box.setBounds (0, 0, 100, 24);

    // The list type is spelled out because four pointers to different classes give no common type
    // to deduce.
    for (auto* component : std::initializer_list<juce::Component*> { &knob, &toggle, &label, &box })
    {
        component->setLookAndFeel (&lookAndFeel);
        const auto first = PixelTestSupport::paintComponent (*component, ground);
        const auto second = PixelTestSupport::paintComponent (*component, ground);
        EXPECT_TRUE (PixelTestSupport::imagesIdentical (first, second));
        // Two blank pictures would also be identical, so the first is compared with the bare
        // ground too.
        EXPECT_FALSE (PixelTestSupport::imagesIdentical (first, paintOnto (first.getWidth(), first.getHeight(), ground, [] (juce::Graphics&) {})))
            << "something was painted";
        component->setLookAndFeel (nullptr);
    }
}
