/*
 * Builds the knob panels over a real processor, without an editor window, and checks layout,
 * parameter binding, painting and mouse hits. Expected positions come from cutting the panels' own
 * bounds with EditorFrame, so placement is compared with the frame's columns rather than fixed
 * coordinates. Binding is tested in both directions: a control is moved and the parameter read,
 * then the parameter is set, pending messages are dispatched and the control read.
 */
#include "EditorTestSupport.h"
#include "PixelTestSupport.h"

using namespace EditorTestSupport;

namespace
{
    using Bounds = juce::Rectangle<int>;
}

// The panels alone, bound to a processor's parameters, at the window's design size.
class EditorKnobPanels : public ::testing::Test
{
protected:
    // The size change runs the layout, so it has to come before a test reads any child's bounds.
    void SetUp() override { panels.setBounds (0, 0, 1080, 322); }

    bool tempoWanted = false;

    // Members are built in this order and destroyed in reverse: the fresh home exists before the
    // processor and outlives it, and the panels go before the processor, look and feel and tempo
    // entry they were given.
    StateTestSupport::ScopedFreshHome home { StateTestSupport::ScopedFreshHome::PresetFolder::empty };
    BrackwaterAudioProcessor processor;
    ProceduralDarkLookAndFeel lookAndFeel;
    // The lambda reads the flag at each call, so a test can change the answer after construction.
    TempoEntry tempoEntry { *processor.apvts.getParameter (ParameterIds::bpm), [this] { return tempoWanted; } };
    KnobPanels panels { processor.apvts, lookAndFeel, tempoEntry };
};

TEST_F (EditorKnobPanels, EveryKnobOfTheTableSitsInItsColumnWithItsLabel)
{
    const auto regions = EditorFrame::cut (panels.getLocalBounds());

    for (const auto& spec : KnobTable::knobs)
    {
        SCOPED_TRACE (spec.parameterId);
        auto& knob = panels.knob (spec.parameterId);
        // The mix column's marker is compared first because it is not used as an index into the
        // columns array.
        const auto column = spec.column == KnobTable::mixColumn ? regions.mixColumn : regions.columns[(size_t) spec.column];

        EXPECT_TRUE (column.contains (knob.getBounds()));
        EXPECT_EQ (knob.getBounds().getCentreX(), column.getCentreX());
        EXPECT_EQ (knob.getParentComponent(), &panels);
        EXPECT_EQ (&knob.getLookAndFeel(), &lookAndFeel);
        EXPECT_EQ ((bool) knob.getProperties()[ProceduralDarkLookAndFeel::dangerZoneProperty], spec.dangerZone);

        if (spec.column != KnobTable::mixColumn)
        {
            // Y grows downwards, so a smaller centre is higher. Comparing two booleans also makes
            // a knob not marked upper fail if it sits above the middle.
            EXPECT_EQ (knob.getBounds().getCentreY() < column.getCentreY(), spec.place == KnobTable::Place::upper);
        }

        // The label names the parameter, just above its knob, and lets clicks through.
        const auto labelText = juce::String (Parameters::spec (spec.parameterId).editorLabel);
        const juce::Label* label = nullptr;

        for (auto* child : panels.getChildren())
            if (auto* candidate = dynamic_cast<juce::Label*> (child); candidate != nullptr && candidate->getText() == labelText)
                label = candidate;

        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->getBottom(), knob.getY());
        EXPECT_EQ (label->getX(), column.getX());
        auto clicksOnLabel = true, clicksOnChildren = true;
        label->getInterceptsMouseClicks (clicksOnLabel, clicksOnChildren);
        EXPECT_FALSE (clicksOnLabel);
    }
}

TEST_F (EditorKnobPanels, EveryKnobIsBoundToItsParameter)
{
    for (const auto& spec : KnobTable::knobs)
    {
        // Which parameter the delay knob drives depends on sync, so it is left to the sync test
        // below.
        if (juce::String (spec.parameterId) == ParameterIds::delayTime)
            continue;

        SCOPED_TRACE (spec.parameterId);
        auto& knob = panels.knob (spec.parameterId);
        auto* parameter = processor.apvts.getParameter (spec.parameterId);
        const auto range = processor.apvts.getParameterRange (spec.parameterId);

        // The synchronous notification reaches listeners before setValue returns, so the parameter
        // can be read at once. The tolerance leaves room for stepped ranges: a value snapped to
        // 0.74 still passes.
        knob.setValue (range.convertFrom0to1 (0.75f), juce::sendNotificationSync);
        EXPECT_NEAR (parameter->getValue(), 0.75f, 0.02f);

        // A quarter differs from the 0.75 set above, so a knob that failed to follow would be
        // noticed.
        parameter->setValueNotifyingHost (0.25f);
        dispatchPendingMessages();
        EXPECT_NEAR (range.convertTo0to1 ((float) knob.getValue()), 0.25f, 0.02f);
    }
}

// Freeze above the mix knob and Trails below it, inside the mix column, named as their
// parameters' editor labels, each bound both ways to its switch.
TEST_F (EditorKnobPanels, TheMixColumnsSwitchesSitAboveAndBelowTheMixKnobAndFollowTheirParameters)
{
    const auto mixColumn = EditorFrame::cut (panels.getLocalBounds()).mixColumn;
    // The knob and its label count as one block, so a switch must clear both.
    const auto mixBlock = panels.knob (ParameterIds::dryWet).getBounds().getUnion (Access::label (panels, ParameterIds::dryWet).getBounds());

    struct SwitchCase
    {
        const char* parameterId;
        juce::ToggleButton& button;
        bool above;
    };

    for (const auto& [parameterId, button, above] : { SwitchCase { ParameterIds::freeze, Access::freezeButton (panels), true },
                                                      SwitchCase { ParameterIds::trails, Access::trailsButton (panels), false } })
    {
        SCOPED_TRACE (parameterId);
        EXPECT_EQ (button.getButtonText(), Parameters::spec (parameterId).editorLabel);
        EXPECT_TRUE (button.isShowing() || button.isVisible());
        EXPECT_TRUE (mixColumn.contains (button.getBounds()));
        EXPECT_FALSE (button.getBounds().intersects (mixBlock));
        // For Trails, above is false, so its bottom must be lower than the block's top; with no
        // overlap allowed, it cannot sit above the block.
        EXPECT_EQ (above, button.getBottom() <= mixBlock.getY());
        // Starting off matters: setting a toggle to the state it already has sends no
        // notification, and the next step would prove nothing.
        EXPECT_FALSE (button.getToggleState());

        button.setToggleState (true, juce::sendNotificationSync);
        EXPECT_EQ (StateTestSupport::plainValue (processor, parameterId), 1.0f);

        StateTestSupport::setPlainValue (processor, parameterId, 0.0f);
        dispatchPendingMessages();
        EXPECT_FALSE (button.getToggleState());
    }
}

TEST_F (EditorKnobPanels, TheSyncToggleRebindsTheDelayKnobAndShowsTheTempoEntryWhenWanted)
{
    auto& delay = panels.knob (ParameterIds::delayTime);
    EXPECT_EQ (delay.getMaximum(), processor.apvts.getParameterRange (ParameterIds::delayTime).end);
    EXPECT_FALSE (tempoEntry.isVisible());

    // Set before sync changes, so the tempo entry's question is already answered with true when
    // the panels react.
    tempoWanted = true;
    StateTestSupport::setPlainValue (processor, ParameterIds::sync, 1.0f);
    dispatchPendingMessages();

    // The slider's maximum shows which parameter it is bound to, as long as the two ranges end at
    // different values.
    EXPECT_EQ (delay.getMaximum(), processor.apvts.getParameterRange (ParameterIds::subdivision).end);
    EXPECT_TRUE (tempoEntry.isVisible());
    EXPECT_EQ (tempoEntry.getParentComponent(), &panels);
    EXPECT_FALSE (tempoEntry.getBounds().intersects (delay.getBounds()));
}

TEST_F (EditorKnobPanels, PaintsAPanelBehindEveryColumnAndLetsClicksBetweenThemThrough)
{
    const auto picture = PixelTestSupport::paintComponent (panels, juce::Colour (0xff0a0908));
    const auto regions = EditorFrame::cut (panels.getLocalBounds());
    auto columns = std::vector<Bounds> (regions.columns.begin(), regions.columns.end());
    columns.push_back (regions.mixColumn);

    for (const auto& column : columns)
    {
        SCOPED_TRACE (column.toString());
        // Samples the column's left edge at half height. An unpainted column would show the
        // background, whose red is 10 against the expected 63, far beyond the tolerance of 6.
        EXPECT_TRUE (PixelTestSupport::pixelMatches (picture, column.getX(), column.getCentreY(), juce::Colour (0xff3f3a34), 6));
        EXPECT_FALSE (panels.hitTest (column.getX() + 3, column.getBottom() - 3));
    }

    EXPECT_FALSE (panels.hitTest (5, 30));
    EXPECT_TRUE (panels.hitTest (panels.knob (ParameterIds::feedback).getBounds().getCentreX(), panels.knob (ParameterIds::feedback).getBounds().getCentreY()));
}
