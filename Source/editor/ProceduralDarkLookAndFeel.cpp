/*
 * Draws the plug-in's controls from flat fills, strokes and gradients. The constructor loads a
 * fixed table of colours into the look and feel, and the draw methods take the rest straight from
 * Palette. Each knob paint first turns its area and value into a KnobGeometry, then hands that to
 * a chain of helpers that paint one layer each, from the shadow up to the pointer. The helpers
 * share nothing but the graphics context and that geometry, so their order alone decides what
 * covers what.
 */
#include "editor/ProceduralDarkLookAndFeel.h"

#include <array>

namespace
{
    constexpr juce::uint32 menuHighlight = 0xff1a1410;

    struct ColourEntry
    {
        int colourId;
        juce::uint32 argb;
    };

    // The size must match the number of rows. A longer list would not compile, but a shorter one
    // would be padded with zeroed entries, which the constructor would then set as a colour for id
    // 0.
    constexpr std::array<ColourEntry, 19> colourTable { {
        { juce::ResizableWindow::backgroundColourId, Palette::ink },
        { juce::Slider::rotarySliderFillColourId, Palette::amber },
        { juce::Slider::rotarySliderOutlineColourId, Palette::knobTrack },
        { juce::Slider::thumbColourId, Palette::cream },
        { juce::Slider::textBoxTextColourId, Palette::gold },
        { juce::Slider::textBoxBackgroundColourId, Palette::panel },
        { juce::Slider::textBoxOutlineColourId, Palette::outlineGrey },
        { juce::Label::textColourId, Palette::labelText },
        { juce::ComboBox::backgroundColourId, Palette::panel },
        { juce::ComboBox::outlineColourId, Palette::outlineGrey },
        { juce::ComboBox::textColourId, Palette::gold },
        { juce::ComboBox::arrowColourId, Palette::amber },
        { juce::PopupMenu::backgroundColourId, Palette::panel },
        { juce::PopupMenu::highlightedBackgroundColourId, menuHighlight },
        { juce::PopupMenu::textColourId, Palette::mutedText },
        { juce::PopupMenu::highlightedTextColourId, Palette::gold },
        { juce::TextEditor::backgroundColourId, Palette::panel },
        { juce::TextEditor::textColourId, Palette::gold },
        { juce::TextEditor::outlineColourId, Palette::outlineGrey },
    } };

    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    // Labels this short are the knobs' value boxes; they all share one small font.
    constexpr int smallLabelMaximumHeight = 16;
    constexpr float smallLabelFontHeight = 9.0f;

    constexpr float toggleCornerSize = 4.0f;
    constexpr float toggleFontHeight = 12.0f;

    constexpr float comboCornerSize = 4.0f;
    constexpr float comboArrowZoneWidth = 18.0f;
    constexpr float comboArrowInset = 5.0f;
    constexpr float comboArrowVerticalInset = 0.35f;
    constexpr float comboTextInset = 8.0f;
    constexpr float comboFontHeight = 12.0f;

    // Rounded ends reach half the thickness beyond the path, so a stroke 3 wide shows 1.5 past
    // each end of its arc.
    juce::PathStrokeType roundedStroke (float thickness)
    {
        return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }

    juce::Colour paletteColour (juce::uint32 argb, float alpha)
    {
        return juce::Colour (argb).withAlpha (alpha);
    }

    // Everything a knob is drawn from, derived once from the area and the travel.
    struct KnobGeometry
    {
        // Fits the largest centred square into the area less its inset. An area of 60 by 80 at the
        // origin leaves 48 by 68, so side is 48, left is 6, top is 16 and the centre is (30, 40).
        // The track radius is then 22.5 and the knob radius 16.5.
        KnobGeometry (int x, int y, int width, int height,
                      float sliderPos, float rotaryStartAngle, float rotaryEndAngle)
            : position (sliderPos),
              startAngle (rotaryStartAngle),
              endAngle (rotaryEndAngle)
        {
            const auto insetWidth = (float) juce::jmax (width - 2 * areaInset, 0);
            const auto insetHeight = (float) juce::jmax (height - 2 * areaInset, 0);
            side = juce::jmin (insetWidth, insetHeight);
            left = (float) (x + areaInset) + (insetWidth - side) * 0.5f;
            top = (float) (y + areaInset) + (insetHeight - side) * 0.5f;
            radius = side * 0.5f;
            centreX = left + radius;
            centreY = top + radius;
            // The position runs from 0 to 1 along the travel: 0.25 between -2.4 and 2.4 radians
            // gives -1.2.
            angle = startAngle + position * (endAngle - startAngle);
            // The widest track stroke, 5.5, reaches 1.25 beyond the square from here, which the
            // inset of 6 leaves room for.
            trackRadius = radius - 1.5f;
            knobRadius = radius - 7.5f;
        }

        juce::Rectangle<float> knobBox() const
        {
            // The 7.5 is the same margin that knobRadius takes off the radius. Change both
            // together, or the body is no longer centred on the point the pointer turns about.
            return { left + 7.5f, top + 7.5f, 2.0f * knobRadius, 2.0f * knobRadius };
        }

        juce::Path arc (float arcRadius, float fromAngle, float toAngle) const
        {
            juce::Path path;
            // Angles are in radians, clockwise from twelve o'clock, the same convention as the
            // slider's rotary angles. The final true starts a new sub-path, so no line is drawn to
            // the arc from elsewhere.
            path.addCentredArc (centreX, centreY, arcRadius, arcRadius, 0.0f, fromAngle, toAngle, true);
            return path;
        }

        static constexpr int areaInset = 6;

        float position, startAngle, endAngle;
        float side = 0.0f, left = 0.0f, top = 0.0f, radius = 0.0f, centreX = 0.0f, centreY = 0.0f;
        float angle = 0.0f, trackRadius = 0.0f, knobRadius = 0.0f;
    };

    // Both sizes of an ellipse box, never negative even for tiny knobs.
    juce::Rectangle<float> clampedBox (float x, float y, float size)
    {
        const auto clamped = juce::jmax (size, 0.0f);
        return { x, y, clamped, clamped };
    }

    void drawKnobShadow (juce::Graphics& g, const KnobGeometry& knob)
    {
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        // One unit in from the left and two off the size keep the shadow centred sideways, while
        // the larger top offset drops it 2.5 units. It shows 1.5 units below the knob's square.
        g.fillEllipse (clampedBox (knob.left + 1.0f, knob.top + 3.5f, knob.side - 2.0f));
    }

    void drawTrack (juce::Graphics& g, const KnobGeometry& knob)
    {
        const auto track = knob.arc (knob.trackRadius, 0.0f, twoPi);

        // The wide dark stroke goes first; the narrower one over it leaves a dark rim of 1.25 on
        // both sides.
        g.setColour (juce::Colour (Palette::ink).darker (0.55f));
        g.strokePath (track, roundedStroke (5.5f));

        g.setColour (juce::Colour (Palette::knobTrack).darker (0.25f));
        g.strokePath (track, roundedStroke (3.0f));
    }

    // The upper half of the travel is marked dim red; the part the value has entered is
    // drawn brighter and thicker, ending at the pointer.
    void drawDangerZone (juce::Graphics& g, const KnobGeometry& knob)
    {
        // Puts the band in the gap between track and body. Measured inwards from the outer radius,
        // the 2.4 stroke covers 4.5 to 6.9, while the track's rim ends at 4.25 and the body begins
        // at 7.5.
        const auto dangerRadius = knob.trackRadius - 4.2f;
        const auto middleAngle = knob.startAngle + (knob.endAngle - knob.startAngle) * 0.5f;

        g.setColour (paletteColour (Palette::dangerRed, 0.42f));
        g.strokePath (knob.arc (dangerRadius, middleAngle, knob.endAngle), roundedStroke (2.4f));

        // At exactly half the bright arc would have no length, so it is left out until the value
        // has passed the middle.
        if (knob.position > 0.5f)
        {
            // Rescales the upper half of the position to 0 to 1. At 0.75 the factor is 0.5, so the
            // arc ends halfway between the middle and the end, which is the pointer's own angle.
            const auto enteredEnd = middleAngle + 2.0f * (knob.position - 0.5f) * (knob.endAngle - middleAngle);
            g.setColour (paletteColour (Palette::dangerRed, 0.88f));
            g.strokePath (knob.arc (dangerRadius, middleAngle, enteredEnd), roundedStroke (2.8f));
        }
    }

    // Layers the body from the bottom up: base gradient, shade, highlight ring, gold rim, grey
    // outline. The two opaque or shaded fills must come before the rings, or they would cover
    // them.
    void drawKnobBody (juce::Graphics& g, const KnobGeometry& knob)
    {
        const auto box = knob.knobBox();
        const auto diameter = box.getWidth();

        g.setGradientFill ({ juce::Colour (Palette::knobBodyHigh), knob.centreX, box.getY(),
                             juce::Colour (Palette::knobBodyLow), knob.centreX, box.getY() + diameter,
                             false });
        g.fillEllipse (box);

        // Darkens the upper half only. The gradient reaches transparent at the middle and stays so
        // below it, so the whole ellipse can be filled without changing its lower half.
        g.setGradientFill ({ juce::Colours::black.withAlpha (0.30f), knob.centreX, box.getY(),
                             juce::Colours::transparentBlack, knob.centreX, box.getY() + diameter * 0.5f,
                             false });
        g.fillEllipse (box);

        g.setColour (juce::Colours::white.withAlpha (0.05f));
        // Half a unit in on both sides but 1.3 down, so this faint ring sits slightly low, as a
        // highlight under the top edge.
        g.drawEllipse (clampedBox (box.getX() + 0.5f, box.getY() + 1.3f, diameter - 1.0f), 1.0f);

        g.setColour (paletteColour (Palette::gold, 0.22f));
        // Growing the size by 1.5 while moving the corner out by 0.75 keeps the rim centred around
        // the body.
        g.drawEllipse (clampedBox (box.getX() - 0.75f, box.getY() - 0.75f, diameter + 1.5f), 1.25f);

        g.setColour (paletteColour (Palette::outlineGrey, 0.55f));
        g.drawEllipse (box, 0.85f);
    }

    void drawValueArc (juce::Graphics& g, const KnobGeometry& knob)
    {
        // The gradient spans the whole knob square rather than the arc, so a given point on the
        // ring keeps its colour whatever the value.
        g.setGradientFill ({ juce::Colour (Palette::gold), knob.centreX, knob.top,
                             juce::Colour (Palette::deepAmber), knob.centreX, knob.top + knob.side,
                             false });
        // At this radius and thickness the inner edge lies 4.25 inside the outer radius, level
        // with the inner edge of the track's dark rim.
        g.strokePath (knob.arc (knob.trackRadius - 1.0f, knob.startAngle, knob.angle), roundedStroke (3.5f));
    }

    // Builds the pointer upright around the origin, then turns it and moves it to the centre. The
    // rotation has to come first, since it turns about the origin. For a knob radius of 40 the bar
    // is 3.6 wide and runs from 36 to 7.2 units out from the centre.
    void drawKnobPointer (juce::Graphics& g, const KnobGeometry& knob)
    {
        const auto rk = knob.knobRadius;
        // The floor of 2.4 takes over below a knob radius of about 27, so small knobs keep a
        // visible pointer.
        const auto pointerWidth = juce::jmax (0.09f * rk, 2.4f);

        juce::Path pointer;
        pointer.addRoundedRectangle (-pointerWidth * 0.5f, 4.0f - rk, pointerWidth, 0.72f * rk, 1.2f);
        pointer.applyTransform (juce::AffineTransform::rotation (knob.angle).translated (knob.centreX, knob.centreY));

        g.setColour (juce::Colour (Palette::cream));
        g.fillPath (pointer);

        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.strokePath (pointer, juce::PathStrokeType (0.6f));
    }

    void drawCentredText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
    {
        // The area is rounded to whole pixels, and the final false means text that is too long
        // gets no ellipsis.
        g.drawText (text, area.toNearestInt(), juce::Justification::centred, false);
    }
}

ProceduralDarkLookAndFeel::ProceduralDarkLookAndFeel()
{
    for (const auto& entry : colourTable)
        setColour (entry.colourId, juce::Colour (entry.argb));
}

// Only the toggle state changes the colours; the hover and pressed flags are ignored. The label
// turns dark when on because the body behind it is then bright amber.
void ProceduralDarkLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto area = button.getLocalBounds().toFloat().reduced (1.0f);
    const auto on = button.getToggleState();

    g.setColour (juce::Colour (on ? Palette::amber : Palette::toggleOffBody));
    g.fillRoundedRectangle (area, toggleCornerSize);

    g.setColour (juce::Colour (on ? Palette::deepAmber : Palette::outlineGrey));
    g.drawRoundedRectangle (area, toggleCornerSize, 1.0f);

    g.setColour (juce::Colour (on ? Palette::ink : Palette::mutedText));
    g.setFont (juce::Font (toggleFontHeight, juce::Font::bold));
    drawCentredText (g, button.getButtonText(), area);
}

void ProceduralDarkLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                              juce::ComboBox& box)
{
    // The half-pixel offset puts the centre of the one-pixel outline on pixel centres, so it is
    // drawn sharp. The limits at zero keep a collapsed box from getting a negative size.
    const juce::Rectangle<float> area { 0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0) };

    g.setColour (juce::Colour (Palette::panel));
    g.fillRoundedRectangle (area, comboCornerSize);
    g.setColour (juce::Colour (Palette::outlineGrey));
    g.drawRoundedRectangle (area, comboCornerSize, 1.0f);

    // A box narrower than the arrow zone gives the zone its whole width. At 100 wide the area ends
    // at 99.5, so the arrow starts at 86.5 and is 8 wide, which leaves 5 on its right.
    const auto zoneWidth = juce::jmin (area.getWidth(), comboArrowZoneWidth);
    const auto arrowLeft = area.getRight() - zoneWidth + comboArrowInset;
    const auto arrowWidth = juce::jmax (zoneWidth - 2.0f * comboArrowInset, 0.0f);
    const auto arrowTop = 0.5f + comboArrowVerticalInset * (float) height;
    // The inset is a share of the height, taken off at top and bottom: a box 24 high gives an
    // arrow 6.2 high starting at 8.9.
    const auto arrowHeight = juce::jmax (area.getHeight() - 2.0f * comboArrowVerticalInset * (float) height, 0.0f);

    juce::Path arrow;
    arrow.addTriangle (arrowLeft, arrowTop,
                       arrowLeft + arrowWidth, arrowTop,
                       arrowLeft + arrowWidth * 0.5f, arrowTop + arrowHeight);
    g.setColour (juce::Colour (Palette::amber));
    g.fillPath (arrow);

    const auto textArea = juce::Rectangle<float> (area.getX() + comboTextInset,
                                                  area.getY(),
                                                  juce::jmax (area.getWidth() - zoneWidth - 2.0f * comboTextInset, 0.0f),
                                                  area.getHeight())
                              .toNearestInt();
    g.setColour (box.findColour (juce::ComboBox::textColourId));
    g.setFont (juce::Font (comboFontHeight));
    g.drawFittedText (box.getText(), textArea, juce::Justification::centredLeft, 1);
}

void ProceduralDarkLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Looks the colour up through the label, so one set on the label itself wins over the table's.
    g.setColour (label.findColour (juce::Label::textColourId));
    g.setFont (getLabelFont (label));
    g.drawText (label.getText(), label.getLocalBounds(), label.getJustificationType(), true);
}

juce::Font ProceduralDarkLookAndFeel::getLabelFont (juce::Label& label)
{
    // A label with no height yet has not been laid out, so it falls through to its own font
    // instead of being taken for a value box.
    if (label.getHeight() > 0 && label.getHeight() <= smallLabelMaximumHeight)
        return juce::Font (smallLabelFontHeight, juce::Font::plain);

    return juce::LookAndFeel_V4::getLabelFont (label);
}

// Paints back to front. The danger band goes after the track and before the body and value arc, so
// these stay on top where they meet it. A slider without the property counts as having no danger
// zone.
void ProceduralDarkLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                  float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                                  juce::Slider& slider)
{
    const KnobGeometry knob (x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle);

    drawKnobShadow (g, knob);
    drawTrack (g, knob);

    if (static_cast<bool> (slider.getProperties().getWithDefault (dangerZoneProperty, false)))
        drawDangerZone (g, knob);

    drawKnobBody (g, knob);
    drawValueArc (g, knob);
    drawKnobPointer (g, knob);
}
