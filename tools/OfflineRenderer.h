#pragma once

#include "FixedTempoPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// Runs audio through a prepared plug-in block by block, as a host's offline export does.
class OfflineRenderer
{
public:
    // The plug-in must already have its buses, parameters and play head set.
    OfflineRenderer (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize);

    using ProgressCallback = std::function<void (double fractionDone)>;

    // The input followed by tailSamples of silence, processed; as many channels as the
    // input. The play head may be null (no host tempo); progress is told after every block.
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int tailSamples,
                                     FixedTempoPlayHead* playHead, const ProgressCallback& progress = {});

private:
    juce::AudioPluginInstance& plugin;
    const double sampleRate;
    const int blockSize;
};
