#pragma once

#include "state/PresetReading.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// The document that host state and preset files both carry: the parameter tree plus
// the name of the preset that was loaded or saved last.
namespace StateDocument
{
    inline const juce::Identifier rootType { "PARAMETERS" };
    inline const juce::Identifier presetNameProperty { "metaLoadedPresetName" };

    // A copy of the live parameter tree with the preset name set on it, as XML.
    std::unique_ptr<juce::XmlElement> createXml (juce::AudioProcessorValueTreeState& state,
                                                 const juce::String& presetName);

    // Makes the document the live parameter tree, read as every preset is read (see
    // PresetReading), under the preset name it carries. A refusal changes nothing; the result
    // says what the reading did.
    PresetReading::Result restore (juce::AudioProcessorValueTreeState& state, const juce::XmlElement& document);

    // The document inside a host state blob (magic, text length, UTF-8 text, terminating zero),
    // or nothing when the blob does not hold a readable one. The text is read only as far as
    // both its length field and the data reach.
    std::unique_ptr<juce::XmlElement> readHostBlob (const void* data, int sizeInBytes);

    // The document in a preset file, or nothing when the file does not hold a readable one.
    std::unique_ptr<juce::XmlElement> readFile (const juce::File& file);

    // The preset name a document carries, if it carries one.
    std::optional<juce::String> presetNameIn (const juce::XmlElement& document);
}
