#pragma once

#include "AudioTestSupport.h"
#include "EngineTestAccess.h"
#include "dsp/Engine.h"

#include <memory>

// The engine driven as the processor drives it, without one: settings by parameter id in
// their own units, a preparation, and a long signal streamed through in blocks.
namespace EngineTestSupport
{
    using AudioTestSupport::Settings;

    // An engine with the settings it is handed every block and the channels it runs.
    struct EngineRig : Engine
    {
        EngineSettings settings = EngineSettings::defaults();
        int numChannels = 2;
    };

    inline std::unique_ptr<EngineRig> makePreparedEngine (int numChannels, const Settings& settings = {},
                                                          double sampleRate = AudioTestSupport::defaultSampleRate)
    {
        auto rig = std::make_unique<EngineRig>();
        rig->numChannels = numChannels;

        for (const auto& [id, value] : settings)
            rig->settings.values[Parameters::indexOf (id)] = Parameters::spec (id).clamp (value);

        rig->prepare (sampleRate, numChannels, rig->settings);
        return rig;
    }

    // Processes the whole signal in place, in blocks of blockSize frames (the last one shorter).
    inline void process (EngineRig& rig, juce::AudioBuffer<float>& signal, int blockSize = 512)
    {
        for (int start = 0; start < signal.getNumSamples(); start += blockSize)
        {
            const int length = juce::jmin (blockSize, signal.getNumSamples() - start);
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
            rig.process (block.getArrayOfWritePointers(), rig.numChannels, length, rig.settings);
        }
    }
}
