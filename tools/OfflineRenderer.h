#pragma once

#include "FixedTempoPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

// Runs audio through a prepared plug-in block by block, as a host's offline export does.
class OfflineRenderer
{
public:
    // The plug-in must already have its buses, parameters and play head set.
    OfflineRenderer (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize);

    // How long the render goes on after the input: exactly so long, or until the output has
    // stayed below a level for a while, but never longer than a limit.
    struct Tail
    {
        std::optional<int> exactSamples;
        float quietLevel = 0.0f; // linear
        int quietSamples = 0;
        int longestSamples = 0;
    };

    struct Result
    {
        juce::AudioBuffer<float> audio;
        bool cutAtLongest = false; // the output still sounded when the limit ended the tail
    };

    using ProgressCallback = std::function<void (double fractionDone)>;

    // The input followed by its tail, processed; as many channels as the input. The play
    // head may be null (no host tempo); progress is told after every block.
    Result render (const juce::AudioBuffer<float>& input, const Tail& tail,
                   FixedTempoPlayHead* playHead, const ProgressCallback& progress = {});

    // The input followed by exactly tailSamples of silence, processed.
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int tailSamples,
                                     FixedTempoPlayHead* playHead, const ProgressCallback& progress = {});

private:
    juce::AudioPluginInstance& plugin;
    const double sampleRate;
    const int blockSize;
};
