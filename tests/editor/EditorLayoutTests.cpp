/*
 * Opens the real editor and checks it in two groups. The layout tests pin exact bounds, stacking
 * order, styling and button texts at the 1080 by 322 window size, with a table of column knobs
 * driving the repeated checks. The knob tests move values between parameters and sliders in both
 * directions and read the text shown under the knobs. Both groups share the fixture's processor,
 * which can be given settings before the editor exists.
 */
#include "EditorTestSupport.h"

#include <gmock/gmock.h>

using namespace EditorTestSupport;

namespace
{
    enum class Place
    {
        upper,
        lower
    };

    // One row of the table: the parameter that finds the knob and its label, the expected label
    // text, and the column and row they sit in.
    struct KnobPlacement
    {
        const char* parameterId;
        const char* labelText;
        int columnX;
        Place place;
    };

    // Six columns start 156 pixels apart, which is the label width of 150 plus a gap of 6. The mix
    // knob is missing because it has its own size and place, so tests check it separately.
    const std::vector<KnobPlacement> columnKnobs {
        { ParameterIds::delayTime, "Delay Time", 10, Place::upper },
        { ParameterIds::feedback, "Feedback", 10, Place::lower },
        { ParameterIds::cutoff, "Low Pass", 166, Place::upper },
        { ParameterIds::hpCutoff, "High Pass", 166, Place::lower },
        { ParameterIds::grit, "Drive", 322, Place::upper },
        { ParameterIds::width, "Stereo Width", 322, Place::lower },
        { ParameterIds::diffusion, "Diffusion", 478, Place::upper },
        { ParameterIds::damping, "Feedback Damp", 478, Place::lower },
        { ParameterIds::wowSpeed, "Drift Rate", 634, Place::upper },
        { ParameterIds::wowDepth, "Drift Depth", 634, Place::lower },
        { ParameterIds::duckDepth, "Suppress Depth", 790, Place::upper },
        { ParameterIds::release, "Suppress Release", 790, Place::lower },
    };

    using Bounds = juce::Rectangle<int>;
}

class EditorLayout : public EditorTest
{};

TEST_F (EditorLayout, EveryControlHasItsPlaceAtTheWindowSize)
{
    auto& e = openEditor();
    // The positions below hold for this size alone, so a mismatch stops the test here instead of
    // failing at each control.
    ASSERT_EQ (e.getLocalBounds(), Bounds (0, 0, 1080, 322));
    EXPECT_TRUE (e.isResizable());

    for (const auto& knob : columnKnobs)
    {
        SCOPED_TRACE (knob.parameterId);
        const auto labelY = knob.place == Place::upper ? 92 : 195;
        EXPECT_EQ (Access::label (e, knob.parameterId).getBounds(), Bounds (knob.columnX, labelY, 150, 14));
        // The knob is centred under its label: (150 - 72) / 2 = 39. For the delay knob that gives
        // x 10 + 39 = 49 and y 92 + 14 = 106.
        EXPECT_EQ (Access::knob (e, knob.parameterId).getBounds(), Bounds (knob.columnX + 39, labelY + 14, 72, 76));
    }

    EXPECT_EQ (Access::label (e, ParameterIds::dryWet).getBounds(), Bounds (946, 131, 124, 14));
    EXPECT_EQ (Access::knob (e, ParameterIds::dryWet).getBounds(), Bounds (962, 145, 92, 101));

    // Header controls are measured in layout coordinates, since getBounds would give positions
    // relative to their direct parent.
    EXPECT_EQ (Access::boundsInLayout (e, Access::prevPresetButton (e)), Bounds (450, 21, 26, 22));
    EXPECT_EQ (Access::boundsInLayout (e, Access::presetNameLabel (e)), Bounds (480, 12, 120, 40));
    EXPECT_EQ (Access::boundsInLayout (e, Access::nextPresetButton (e)), Bounds (604, 21, 26, 22));
    EXPECT_EQ (Access::boundsInLayout (e, Access::savePresetButton (e)), Bounds (982, 21, 52, 22));
    EXPECT_EQ (Access::boundsInLayout (e, Access::presetFolderButton (e)), Bounds (1042, 21, 30, 22));
    EXPECT_EQ (Access::syncButton (e).getBounds(), Bounds (119, 128, 18, 18));
}

TEST_F (EditorLayout, SyncToggleLiesAboveTheDelayKnobItOverlaps)
{
    auto& e = openEditor();
    // getComponentAt finds nothing in an invisible component, so the editor must be visible for
    // the hit check at the end.
    e.setVisible (true);
    auto& sync = Access::syncButton (e);
    auto& delayKnob = Access::delayTimeKnob (e);

    // The delay knob covers x 49 to 120 and the toggle starts at 119, so they share columns 119
    // and 120.
    EXPECT_EQ (sync.getBounds().getIntersection (delayKnob.getBounds()).getWidth(), 2);
    ASSERT_EQ (sync.getParentComponent(), delayKnob.getParentComponent());
    // Among siblings a higher child index lies further to the front. That comparison means
    // something only under one parent, hence the assertion before it.
    EXPECT_GT (sync.getParentComponent()->getIndexOfChildComponent (&sync), delayKnob.getParentComponent()->getIndexOfChildComponent (&delayKnob));
    EXPECT_EQ (e.getComponentAt (120, 137), &sync);
}

TEST_F (EditorLayout, LayoutDoesNotDependOnTheSyncState)
{
    auto& e = openEditor();
    // The bounds are copied by value, so they keep the positions from before sync is switched on.
    const auto syncBounds = Access::syncButton (e).getBounds();
    const auto knobBounds = Access::delayTimeKnob (e).getBounds();

    setParameter (ParameterIds::sync, 1.0f);

    EXPECT_EQ (Access::syncButton (e).getBounds(), syncBounds);
    EXPECT_EQ (Access::delayTimeKnob (e).getBounds(), knobBounds);
}

TEST_F (EditorLayout, KnobLabelsAreStyledAndLetClicksThrough)
{
    auto& e = openEditor();

    for (const auto& knob : columnKnobs)
    {
        SCOPED_TRACE (knob.parameterId);
        auto& label = Access::label (e, knob.parameterId);
        EXPECT_EQ (label.getText(), knob.labelText);
        EXPECT_EQ (label.getJustificationType(), juce::Justification (juce::Justification::centred));
        EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (0xff9a948c));
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), 10.5f);
        EXPECT_TRUE (label.getFont().isBold());
        // A minimum scale of 1 keeps the label from squeezing its text to fit, so a longer caption
        // needs room in the 150 pixels.
        EXPECT_FLOAT_EQ (label.getMinimumHorizontalScale(), 1.0f);

        // Both flags start as true, so the checks pass only if the label really reports false.
        bool interceptsSelf = true, interceptsChildren = true;
        label.getInterceptsMouseClicks (interceptsSelf, interceptsChildren);
        EXPECT_FALSE (interceptsSelf);
        EXPECT_FALSE (interceptsChildren);
    }

    EXPECT_EQ (Access::label (e, ParameterIds::dryWet).getText(), "Mix");
}

// Compares look-and-feel objects by address. A component without one of its own takes its
// parent's, so setting it on the editor would spread it to the labels and buttons. That is why the
// editor itself is among the components checked.
TEST_F (EditorLayout, OnlyTheKnobsUseTheEditorsLookAndFeel)
{
    auto& e = openEditor();
    auto& lookAndFeel = Access::lookAndFeel (e);
    EXPECT_NE (dynamic_cast<ProceduralDarkLookAndFeel*> (&lookAndFeel), nullptr);

    for (const auto& id : allKnobIds())
    {
        SCOPED_TRACE (id);
        auto& knob = Access::knob (e, id);
        EXPECT_EQ (&knob.getLookAndFeel(), &lookAndFeel);
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_NE (&Access::label (e, id).getLookAndFeel(), &lookAndFeel);
    }

    for (auto* other : std::initializer_list<juce::Component*> { &e, &Access::syncButton (e), &Access::prevPresetButton (e),
                                                                 &Access::presetNameLabel (e) })
        EXPECT_NE (&other->getLookAndFeel(), &lookAndFeel);
}

TEST_F (EditorLayout, OnlyFeedbackAndDriveAreDangerZoneKnobs)
{
    auto& e = openEditor();

    for (const auto& id : allKnobIds())
    {
        SCOPED_TRACE (id);
        const auto expected = id == ParameterIds::feedback || id == ParameterIds::grit;
        // A property that was never set reads as an empty var, which converts to false, so
        // ordinary knobs need no entry.
        EXPECT_EQ ((bool) Access::knob (e, id).getProperties()["dangerZoneKnob"], expected);
    }
}

TEST_F (EditorLayout, ButtonsCarryTheirTexts)
{
    auto& e = openEditor();
    EXPECT_EQ (Access::syncButton (e).getButtonText(), "s");
    EXPECT_EQ (Access::syncButton (e).getTooltip(), "Tempo Sync");
    EXPECT_EQ (Access::prevPresetButton (e).getButtonText(), "<");
    EXPECT_EQ (Access::nextPresetButton (e).getButtonText(), ">");
    EXPECT_EQ (Access::savePresetButton (e).getButtonText(), "SAVE");
    EXPECT_EQ (Access::presetFolderButton (e).getButtonText(), "...");
    EXPECT_EQ (Access::presetNameLabel (e).findColour (juce::Label::textColourId), juce::Colour (0xffffc24d));
}

//==============================================================================
class EditorKnobs : public EditorTest
{};

// The parameter first goes to 70% of its range and the knob must follow, then the knob goes to 20%
// and the parameter must follow. Two different targets keep the second check from passing on a
// leftover value.
TEST_F (EditorKnobs, EachKnobFollowsItsParameterBothWays)
{
    auto& e = openEditor();

    for (const auto* id : fixedKnobIds)
    {
        SCOPED_TRACE (id);
        auto& knob = Access::knob (e, id);
        ASSERT_NE (Access::attachment (e, id), nullptr);

        const auto range = processor.apvts.getParameterRange (id);
        const auto target = range.convertFrom0to1 (0.7f);
        setParameter (id, target);
        // The tolerance is a thousandth of the range's span, so it suits parameters of very
        // different size. A span of 1 allows 0.001.
        EXPECT_NEAR (knob.getValue(), target, 1.0e-3 * (range.end - range.start));

        const auto moved = range.convertFrom0to1 (0.2f);
        // Synchronous notification runs the listeners before setValue returns, so the parameter
        // can be read on the next line.
        knob.setValue (moved, juce::sendNotificationSync);
        EXPECT_NEAR (parameter (id), moved, 1.0e-3 * (range.end - range.start));
    }
}

// Percentages and times show their readout; the hertz knobs show the parameter's own
// text, whose decimals follow the parameter's step.
TEST_F (EditorKnobs, ValueBoxesShowReadableTextsAtTheDefaults)
{
    auto& e = openEditor();

    const std::vector<std::pair<const char*, const char*>> expected {
        { ParameterIds::delayTime, "20.0 ms" },
        { ParameterIds::feedback, "25%" },
        { ParameterIds::duckDepth, "0%" },
        { ParameterIds::release, "500 ms" },
        { ParameterIds::cutoff, "1380 Hz" },
        { ParameterIds::hpCutoff, "35 Hz" },
        { ParameterIds::diffusion, "0%" },
        { ParameterIds::damping, "12000 Hz" },
        { ParameterIds::wowSpeed, "1.00 Hz" },
        { ParameterIds::wowDepth, "15%" },
        { ParameterIds::grit, "41%" },
        { ParameterIds::width, "0%" },
        { ParameterIds::dryWet, "26%" },
    };

    for (const auto& [id, text] : expected)
        EXPECT_EQ (shownText (Access::knob (e, id)), text) << id;
}

TEST_F (EditorKnobs, ValueBoxesFollowParameterChanges)
{
    auto& e = openEditor();

    setParameter (ParameterIds::feedback, 0.9f);
    // Release is held in seconds and delay time in milliseconds. Release therefore reads 1.250 s
    // for 1.25 here, while a delay of 1500 reads 1.500 s in the last test.
    setParameter (ParameterIds::release, 1.25f);
    setParameter (ParameterIds::cutoff, 4200.0f);

    EXPECT_EQ (shownText (Access::knob (e, ParameterIds::feedback)), "90%");
    EXPECT_EQ (shownText (Access::knob (e, ParameterIds::release)), "1.250 s");
    EXPECT_EQ (shownText (Access::knob (e, ParameterIds::cutoff)), "4200 Hz");
}

TEST_F (EditorKnobs, ValueBoxesSitBelowTheKnobsReadOnly)
{
    auto& e = openEditor();

    for (const auto& id : allKnobIds())
    {
        SCOPED_TRACE (id);
        auto& knob = Access::knob (e, id);
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_FALSE (knob.isTextBoxEditable());
    }
}

// The values are set before the editor exists, so the knobs can't learn them from a change message
// and must read them while the window is being built.
TEST_F (EditorKnobs, WindowOpensShowingTheCurrentSettings)
{
    setParameter (ParameterIds::grit, 0.8f);
    setParameter (ParameterIds::delayTime, 1500.0f);

    auto& e = openEditor();

    EXPECT_EQ (shownText (Access::knob (e, ParameterIds::grit)), "80%");
    EXPECT_EQ (shownText (Access::delayTimeKnob (e)), "1.500 s");
}
