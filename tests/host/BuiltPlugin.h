#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The Brackwater.vst3 bundle of this build, or the one BRACKWATER_VST3_BUNDLE names, loaded the
// way a host loads it; and this build's Brackwater.lv2 bundle.
namespace BuiltPlugin
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    juce::File bundle();

    // A fresh instance with the same channel count (1 or 2) on its input and output.
    std::unique_ptr<juce::AudioPluginInstance> load (int numChannels = 2);

    // A fresh stereo instance of this build's LV2, prepared to play.
    std::unique_ptr<juce::AudioPluginInstance> loadLv2();
}
