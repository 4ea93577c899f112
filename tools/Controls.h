#pragma once

#include "ControlNames.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// The processor's parameters under every name a user may know them by: the ID, the name a
// host shows, and the label on the editor's face.
class Controls
{
public:
    struct Entry
    {
        juce::String id;
        juce::String hostName;
        ControlNames::Facts facts; // no editor label and no unit for a parameter the table lacks
        juce::AudioProcessorParameter* parameter = nullptr;
    };

    explicit Controls (juce::AudioProcessor& processor);

    // nullptr when no parameter has exactly this ID.
    juce::AudioProcessorParameter* find (const juce::String& id) const;

    // The parameter a user names by its ID, its host name or its editor label, in any
    // letter case. Throws HostError when no parameter, or more than one, has that name.
    const Entry& lookUp (const juce::String& name) const;

    // In the processor's own parameter order.
    const std::vector<Entry>& getEntries() const noexcept { return entries; }

private:
    std::vector<Entry> entries;
};
