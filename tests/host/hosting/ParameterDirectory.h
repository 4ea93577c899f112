#pragma once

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
        juce::HostedAudioProcessorParameter* parameter = nullptr;
    };

    explicit ParameterDirectory (juce::AudioPluginInstance& plugin);

    // nullptr when no parameter has exactly this ID.
    juce::HostedAudioProcessorParameter* find (const juce::String& id) const;

    // In the plug-in's own parameter order.
    const std::vector<Entry>& getEntries() const noexcept { return entries; }

private:
    std::vector<Entry> entries;
};
