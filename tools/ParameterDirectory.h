#pragma once

#include "ControlNames.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// The hosted parameters of a plug-in under the IDs a user knows them by.
//
// A JUCE-built VST3 publishes each parameter under a number hashed from its string ID,
// and its state document names the string IDs; together they give back the string
// ID of every parameter. A parameter the document does not name keeps the host's ID,
// shown as its four characters when it is a VST3 four-character code ("byps").
class ParameterDirectory
{
public:
    struct Entry
    {
        juce::String id;
        juce::String hostName;
        ControlNames::Facts facts; // no editor label and no unit for a parameter the table lacks
        juce::HostedAudioProcessorParameter* parameter = nullptr;
    };

    explicit ParameterDirectory (juce::AudioPluginInstance& plugin);

    // nullptr when no parameter has exactly this ID.
    juce::HostedAudioProcessorParameter* find (const juce::String& id) const;

    // The parameter a user names by its ID, its host name or its editor label, in any
    // letter case. Throws HostError when no parameter, or more than one, has that name.
    const Entry& lookUp (const juce::String& name) const;

    // In the plug-in's own parameter order.
    const std::vector<Entry>& getEntries() const noexcept { return entries; }

private:
    std::vector<Entry> entries;
};
