#pragma once

#include "FixedTempoPlayHead.h"
#include "ProgressBar.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Runs audio through a prepared plug-in block by block, as a host's offline export does.
class OfflineRenderer
{
public:
    // The plug-in must already have its buses, parameters and play head set.
    OfflineRenderer (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize);

    // The input followed by tailSamples of silence, processed; as many channels as the input.
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int tailSamples,
                                     FixedTempoPlayHead* playHead, ProgressBar& progress);

private:
    juce::AudioPluginInstance& plugin;
    const double sampleRate;
    const int blockSize;
};
