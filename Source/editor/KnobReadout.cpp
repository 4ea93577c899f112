/*
 * Converts knob values to value-box text and back, and installs a matching pair of conversions on
 * a slider. applyKnobReadout resets the box, picks the pair by kind and then refreshes the text.
 * Both time kinds share one parser for typed text and differ in the unit the slider's value is in,
 * which is also the unit assumed for a bare number.
 */
#include "editor/KnobReadout.h"
#include "editor/ProceduralDarkLookAndFeel.h"

#include <optional>

namespace
{
    constexpr int valueBoxWidth = 88;
    constexpr int valueBoxHeight = 15;
    // Converts between the units and also marks, in milliseconds, where the readout changes to
    // seconds.
    constexpr double millisecondsPerSecond = 1000.0;

    enum class TimeUnit
    {
        milliseconds,
        seconds
    };

    // A typed time: its number and the unit written after it, if any.
    struct TypedTime
    {
        // As typed, not yet converted; text without a leading number gives 0.
        double number;
        std::optional<TimeUnit> unit;
    };

    TypedTime parseTypedTime (const juce::String& text)
    {
        const auto trimmed = text.trim();

        // Must be tested before "s", which "250 ms" also ends with; it would otherwise be read as
        // 250 seconds.
        if (trimmed.endsWithIgnoreCase ("ms"))
            return { trimmed.dropLastCharacters (2).trim().getDoubleValue(), TimeUnit::milliseconds };

        if (trimmed.endsWithIgnoreCase ("s"))
            return { trimmed.dropLastCharacters (1).trim().getDoubleValue(), TimeUnit::seconds };

        return { trimmed.getDoubleValue(), std::nullopt };
    }

    double readoutTextToSeconds (const juce::String& text)
    {
        const auto time = parseTypedTime (text);
        // A bare number counts as seconds here: "250 ms" gives 0.25 and "1.5" gives 1.5.
        return time.unit == TimeUnit::milliseconds ? time.number / millisecondsPerSecond : time.number;
    }

    juce::String secondsToReadoutText (double seconds)
    {
        // Whole milliseconds below one second, three decimals from there on: 0.25 reads "250 ms"
        // and 1.5 reads "1.500 s".
        if (seconds < 1.0)
            return juce::String (juce::roundToInt (seconds * millisecondsPerSecond)) + " ms";

        return juce::String (seconds, 3) + " s";
    }

    juce::String percentText (double fraction)
    {
        // The slider holds a fraction, so 0.256 becomes 25.6 and reads "26%".
        return juce::String (juce::roundToInt (fraction * 100.0)) + "%";
    }

    // Every character that cannot be part of a number is dropped, wherever it stands,
    // so "26 %" and "x26y" both read as 26 %.
    double percentTextToFraction (const juce::String& text)
    {
        return text.retainCharacters ("0123456789.-").getDoubleValue() / 100.0;
    }

    double plainNumber (const juce::String& text)
    {
        // Reads the leading number and ignores what follows it, so "440 Hz" gives 440.
        return text.getDoubleValue();
    }

    void installDecimals (juce::Slider& slider, int decimals)
    {
        slider.setNumDecimalPlacesToDisplay (decimals);
        // The count is copied into the function, which the slider keeps after this call has
        // returned.
        slider.textFromValueFunction = [decimals] (double value) { return juce::String (value, decimals); };
        slider.valueFromTextFunction = plainNumber;
    }

    void installConversions (juce::Slider& slider, KnobReadoutKind kind)
    {
        switch (kind)
        {
            case KnobReadoutKind::decimal6:
                installDecimals (slider, 6);
                break;

            case KnobReadoutKind::percent:
                // Applies to the displayed percentage; the slider's own value stays a fraction.
                slider.setNumDecimalPlacesToDisplay (0);
                slider.textFromValueFunction = percentText;
                slider.valueFromTextFunction = percentTextToFraction;
                break;

            case KnobReadoutKind::seconds:
                slider.textFromValueFunction = secondsToReadoutText;
                slider.valueFromTextFunction = readoutTextToSeconds;
                break;

            case KnobReadoutKind::milliseconds:
                slider.textFromValueFunction = millisecondsToReadoutText;
                slider.valueFromTextFunction = readoutTextToMilliseconds;
                break;
        }
    }
}

void applyKnobReadout (juce::Slider& slider, KnobReadoutKind kind, const juce::String& suffix)
{
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, true, valueBoxWidth, valueBoxHeight);

    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (Palette::mutedText));
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);

    // Clears what an earlier call left before the new kind goes in, so an old suffix can't remain
    // when the new one is empty.
    slider.setTextValueSuffix ({});
    slider.textFromValueFunction = nullptr;
    slider.valueFromTextFunction = nullptr;

    installConversions (slider, kind);

    if (suffix.isNotEmpty())
        slider.setTextValueSuffix (suffix);

    // Assigning the conversion functions doesn't redraw the box, so the text is rebuilt once
    // everything is in place.
    slider.updateText();
}

juce::String millisecondsToReadoutText (double milliseconds)
{
    // Exactly 1000 already takes the seconds form and reads "1.000 s".
    if (milliseconds < millisecondsPerSecond)
        return juce::String (milliseconds, 1) + " ms";

    return juce::String (milliseconds / millisecondsPerSecond, 3) + " s";
}

double readoutTextToMilliseconds (const juce::String& text)
{
    const auto time = parseTypedTime (text);
    // Only an explicit seconds unit is scaled: "1.5s" gives 1500, while "250 ms" and "250" both
    // give 250.
    return time.unit == TimeUnit::seconds ? time.number * millisecondsPerSecond : time.number;
}
