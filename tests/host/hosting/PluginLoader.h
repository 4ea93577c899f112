#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace PluginLoader
{
    // Loads the first plug-in class of a .vst3 module through JUCE's VST3 hosting, as a
    // host does. Throws HostError when the module cannot be loaded or instantiated.
    std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::File& module,
                                                         double sampleRate, int blockSize);

    // Loads the plug-in with this URI from an LV2 bundle through JUCE's LV2 hosting, as a host
    // does. Throws HostError when the bundle does not hold it or it cannot be instantiated.
    std::unique_ptr<juce::AudioPluginInstance> loadLv2 (const juce::File& bundle, const juce::String& uri,
                                                        double sampleRate, int blockSize);

}
