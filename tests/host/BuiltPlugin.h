#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The Brackwater.vst3 bundle of this build, or the one BRACKWATER_VST3_BUNDLE names, loaded the
// way a host loads it.
namespace BuiltPlugin
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    juce::File bundle();

    // A fresh instance with the same channel count (1 or 2) on its input and output.
    std::unique_ptr<juce::AudioPluginInstance> load (int numChannels = 2);
}
