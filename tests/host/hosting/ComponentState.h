#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The VST3 component state of a hosted plug-in: the bytes the plug-in itself writes
// and reads, without the host's own wrapping around them.
namespace ComponentState
{
    // Throws HostError when the host state carries no component state.
    juce::MemoryBlock read (juce::AudioPluginInstance& plugin);

    // Gives the plug-in these bytes as its component state, exactly as a host restoring
    // a project would.
    void write (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& componentState);

    // The XML document inside a component state written in JUCE's binary XML layout,
    // or nullptr when the state is not such a document.
    std::unique_ptr<juce::XmlElement> documentIn (const juce::MemoryBlock& componentState);
}
