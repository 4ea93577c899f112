#pragma once

#include "ControlNames.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// Plain values (in a parameter's own units, as its text shows them) of hosted
// parameters, which a host otherwise only sees normalised.
namespace ParameterValues
{
    // The normalised value for a plain value written as text: a number inside the
    // parameter's range, or for a switch or a choice one of its value texts or its step
    // index. Throws HostError naming the accepted values when the text is none of these.
    float normalisedFromPlainText (const juce::AudioProcessorParameter& parameter, const juce::String& text);

    // As normalisedFromPlainText, also taking a value written the way the editor shows it:
    // with a unit ("350 ms", "1.2 s", "1.2 kHz", "800 Hz", "120 BPM") or, for a value from 0 to 1
    // that the editor shows as a percentage, as one ("40%").
    float normalisedFromUserText (const juce::AudioProcessorParameter& parameter, ControlNames::Unit unit,
                                  const juce::String& text);

    juce::String textFor (const juce::AudioProcessorParameter& parameter, float normalisedValue);

    // "0.10 .. 8000.00" for a numeric range, "Off | On" for a list of value texts.
    juce::String describeRange (const juce::AudioProcessorParameter& parameter);

    // A whole, finite number in the C locale's notation, and nothing else.
    std::optional<double> parseNumber (const juce::String& text);
}
