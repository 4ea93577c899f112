/*
 * Fixes how a knob's value turns into readout text and how typed text turns back into a value, for
 * each KnobReadoutKind, and how the value box under the knob looks. The tests set up a plain
 * juce::Slider with applyKnobReadout and then mostly ask the slider itself, so the installed
 * conversions and the suffix are checked together. Two tables hold the rules for rounding, units
 * and parsing. The later tests call applyKnobReadout twice on one slider to show what a second
 * call replaces and what it leaves.
 */
#include "editor/KnobReadout.h"

#include <gtest/gtest.h>

namespace
{
    // The slider makes its value box itself and has no getter for it, so it is looked up by type.
    // The result is null for a slider without a box, so check it before use.
    juce::Label* valueBoxOf (juce::Slider& slider)
    {
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;

        return nullptr;
    }

    // Prints the number behind the kind, which also works for a value that has no enumerator.
    juce::String describe (KnobReadoutKind kind)
    {
        return "kind " + juce::String (static_cast<int> (kind));
    }
}

TEST (KnobReadout, ValuesBecomeTextPerKind)
{
    struct Case
    {
        KnobReadoutKind kind;
        double value;
        const char* suffix;
        const char* text;
    };

    // The unit is picked from the value before rounding. 0.9996 s is still below one second, so it
    // rounds to "1000 ms", while 1.0 gives "1.000 s"; in the same way 999.96 ms stays "1000.0 ms"
    // and 1000.0 becomes "1.000 s".
    const std::vector<Case> cases {
        { KnobReadoutKind::percent, 0.257, "", "26%" },
        { KnobReadoutKind::percent, 0.0, "", "0%" },
        { KnobReadoutKind::decimal6, 1380.0, " Hz", "1380.000000 Hz" },
        { KnobReadoutKind::seconds, 0.25, "", "250 ms" },
        { KnobReadoutKind::seconds, 0.0004, "", "0 ms" },
        { KnobReadoutKind::seconds, 0.9996, "", "1000 ms" },
        { KnobReadoutKind::seconds, 1.0, "", "1.000 s" },
        { KnobReadoutKind::seconds, 2.0, "", "2.000 s" },
        { KnobReadoutKind::milliseconds, 20.0, "", "20.0 ms" },
        { KnobReadoutKind::milliseconds, 999.96, "", "1000.0 ms" },
        { KnobReadoutKind::milliseconds, 1000.0, "", "1.000 s" },
        { KnobReadoutKind::milliseconds, 1500.0, "", "1.500 s" },
    };

    for (const auto& c : cases)
    {
        juce::Slider slider;
        applyKnobReadout (slider, c.kind, c.suffix);
        EXPECT_EQ (slider.getTextFromValue (c.value), c.text) << describe (c.kind) << ", value " << c.value;
    }

    // The free function follows the same rule without a slider.
    EXPECT_EQ (millisecondsToReadoutText (999.96), "1000.0 ms");
    EXPECT_EQ (millisecondsToReadoutText (1500.0), "1.500 s");
}

TEST (KnobReadout, TypedTextBecomesValuesPerKind)
{
    struct Case
    {
        KnobReadoutKind kind;
        const char* text;
        const char* suffix;
        double value;
    };

    // The number is picked out of the text around it, and text without one gives 0. Units match in
    // either case and are converted to the kind's own unit, so "1.5s" is 1500 for milliseconds. A
    // bare "1.5" is already in that unit: 1.5 s for one kind, 1.5 ms for the other. Nothing is
    // clamped, as "-5%" shows.
    const std::vector<Case> cases {
        { KnobReadoutKind::decimal6, "1380 Hz", " Hz", 1380.0 },
        { KnobReadoutKind::percent, "26 %", "", 0.26 },
        { KnobReadoutKind::percent, "x50y", "", 0.5 },
        { KnobReadoutKind::percent, "-5%", "", -0.05 },
        { KnobReadoutKind::percent, "abc", "", 0.0 },
        { KnobReadoutKind::seconds, "250ms", "", 0.25 },
        { KnobReadoutKind::seconds, "250 MS", "", 0.25 },
        { KnobReadoutKind::seconds, "0.25 s", "", 0.25 },
        { KnobReadoutKind::seconds, "1.5", "", 1.5 },
        { KnobReadoutKind::seconds, "junk", "", 0.0 },
        { KnobReadoutKind::milliseconds, "1.5s", "", 1500.0 },
        { KnobReadoutKind::milliseconds, " 2 S ", "", 2000.0 },
        { KnobReadoutKind::milliseconds, "250 ms", "", 250.0 },
        { KnobReadoutKind::milliseconds, "1.5", "", 1.5 },
    };

    for (const auto& c : cases)
    {
        juce::Slider slider;
        applyKnobReadout (slider, c.kind, c.suffix);
        EXPECT_DOUBLE_EQ (slider.getValueFromText (c.text), c.value) << describe (c.kind) << ", text \"" << c.text << "\"";
    }

    EXPECT_DOUBLE_EQ (readoutTextToMilliseconds ("250 MS"), 250.0);
    EXPECT_DOUBLE_EQ (readoutTextToMilliseconds ("0.25s"), 250.0);
}

TEST (KnobReadout, GivesTheKnobAReadOnlyMutedValueBoxBelowIt)
{
    // Starting with no text box proves that the call creates one.
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    // Set before the readout is applied, so the last check shows that the box's text comes out in
    // the new format without a further change of value.
    slider.setValue (0.25, juce::dontSendNotification);
    applyKnobReadout (slider, KnobReadoutKind::seconds, {});

    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_FALSE (slider.isTextBoxEditable());
    EXPECT_EQ (slider.getTextBoxWidth(), 88);
    EXPECT_EQ (slider.getTextBoxHeight(), 15);
    EXPECT_EQ (slider.findColour (juce::Slider::textBoxTextColourId).getARGB(), 0xff9a948cu);
    EXPECT_EQ (slider.findColour (juce::Slider::textBoxOutlineColourId).getARGB(), 0x00000000u);
    EXPECT_EQ (slider.findColour (juce::Slider::textBoxBackgroundColourId).getARGB(), 0x00000000u);

    auto* valueBox = valueBoxOf (slider);
    ASSERT_NE (valueBox, nullptr);
    // Asks the label as well as the slider, since the label is what draws the text.
    EXPECT_EQ (valueBox->findColour (juce::Label::textColourId).getARGB(), 0xff9a948cu);
    EXPECT_EQ (valueBox->getText(), "250 ms");
}

TEST (KnobReadout, DecimalPlacesAreSetOnlyByTheNumericKinds)
{
    // Each kind is applied on top of decimal6, which has set six places: percent brings them down
    // to 0, and the two time kinds leave them at 6.
    const std::vector<std::pair<KnobReadoutKind, int>> cases {
        { KnobReadoutKind::percent, 0 },
        { KnobReadoutKind::decimal6, 6 },
        { KnobReadoutKind::seconds, 6 },
        { KnobReadoutKind::milliseconds, 6 },
    };

    for (const auto& [kind, decimals] : cases)
    {
        juce::Slider slider;
        applyKnobReadout (slider, KnobReadoutKind::decimal6, " Hz");
        applyKnobReadout (slider, kind, {});
        EXPECT_EQ (slider.getNumDecimalPlacesToDisplay(), decimals) << describe (kind) << " after decimal6";
    }
}

TEST (KnobReadout, SecondCallReplacesConversionsAndSuffix)
{
    juce::Slider slider;
    applyKnobReadout (slider, KnobReadoutKind::decimal6, " Hz");
    ASSERT_EQ (slider.getTextValueSuffix(), " Hz");

    // An empty suffix has to overwrite the old one, or the text would read "250 ms Hz".
    applyKnobReadout (slider, KnobReadoutKind::seconds, {});
    EXPECT_EQ (slider.getTextValueSuffix(), "");
    EXPECT_EQ (slider.getTextFromValue (0.25), "250 ms");

    applyKnobReadout (slider, KnobReadoutKind::percent, " wet");
    // The suffix comes after the percent sign, and parsing must get past both.
    EXPECT_EQ (slider.getTextFromValue (0.5), "50% wet");
    EXPECT_DOUBLE_EQ (slider.getValueFromText ("50% wet"), 0.5);
}

TEST (KnobReadout, UnknownKindLeavesTheSliderWithoutConversions)
{
    juce::Slider slider;
    applyKnobReadout (slider, KnobReadoutKind::percent, {});
    // Applied after percent, so the empty functions below show that the old conversions were
    // removed, not merely never set.
    applyKnobReadout (slider, static_cast<KnobReadoutKind> (9), " dB");

    EXPECT_FALSE (slider.textFromValueFunction);
    EXPECT_FALSE (slider.valueFromTextFunction);
    EXPECT_EQ (slider.getTextValueSuffix(), " dB");
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    // With no conversion the slider formats the number itself. The percent call had set zero
    // decimal places, hence "3 dB" without a fraction.
    EXPECT_EQ (slider.getTextFromValue (3.0), "3 dB");
}
