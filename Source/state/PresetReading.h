#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>

// How every part of Brackwater reads a settings document (a preset file, a factory preset, the
// state a host hands back), so that one file gives one sound and one account of it wherever it
// is opened:
//  - a document that cannot be read, is not XML, or is not this plug-in's is refused, and
//    nothing changes;
//  - a setting this version does not know is not applied; it stays in the document, so that a
//    newer version finds it again when the settings are saved;
//  - a value beyond its setting's range is set to the nearest end of the range;
//  - a setting the document does not name, or names with no usable number, takes its default,
//    so a preset sounds the same whatever was loaded before it.
// Each of the last three is named in the reading's message.
namespace PresetReading
{
    enum class Verdict
    {
        clean,    // applied as written
        adjusted, // applied, with the changes the message names
        refused   // not applied; the message says why
    };

    struct Result
    {
        Verdict verdict = Verdict::refused;
        juce::ValueTree state; // the parameter tree to apply; invalid when refused
        juce::String message;  // one line for the musician; empty when clean
        juce::String reason;   // for a refusal, where the document stops making sense

        bool isRefused() const noexcept { return verdict == Verdict::refused; }
    };

    // The file's preset is named after the file.
    Result readFile (const juce::File& file, const juce::AudioProcessorValueTreeState& state);

    // Text held in memory: a factory preset, say.
    Result readText (const void* text, std::size_t numBytes, const juce::String& presetName,
                     const juce::AudioProcessorValueTreeState& state);

    // A document already parsed; null with a problem for one that could not be.
    Result readDocument (const juce::XmlElement* document, const juce::String& problem,
                         const juce::String& presetName, const juce::AudioProcessorValueTreeState& state);

    // Makes the reading's tree the live parameter state. False, changing nothing, for a refusal.
    bool apply (const Result& reading, juce::AudioProcessorValueTreeState& state);
}
