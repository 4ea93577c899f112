#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// How a knob's value box turns the value into text and typed text back into a value.
enum class KnobReadoutKind
{
    percent,
    decimal6,
    seconds,
    milliseconds
};

// Gives the knob its read-only value box below it and installs the conversions of the
// kind, followed by the suffix when there is one. Calling it again replaces everything
// it set, including an earlier suffix.
void applyKnobReadout (juce::Slider& slider, KnobReadoutKind kind, const juce::String& suffix);

// Below a second in milliseconds with one decimal ("20.0 ms"), from there on in seconds
// with three ("1.500 s").
juce::String millisecondsToReadoutText (double milliseconds);

// Reads "250 ms", "1.5s" or a bare number (taken as milliseconds); the unit is matched
// without regard to case.
double readoutTextToMilliseconds (const juce::String& text);
