#pragma once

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

    juce::String textFor (const juce::AudioProcessorParameter& parameter, float normalisedValue);

    // "0.10 .. 8000.00" for a numeric range, "Off | On" for a list of value texts.
    juce::String describeRange (const juce::AudioProcessorParameter& parameter);

    // A whole, finite number in the C locale's notation, and nothing else.
    std::optional<double> parseNumber (const juce::String& text);
}
