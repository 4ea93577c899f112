#pragma once

#include "FixedTempoPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

// Runs audio through a processor block by block, as a host's offline export does,
// holding no more than one block however long the input is.
class OfflineRenderer
{
public:
    // Asks the processor (the plug-in's own, or one hosted) for the same channel set on its main
    // input and output (1 = mono, 2 = stereo). Returns false when it refuses that layout.
    static bool useMatchingMainBuses (juce::AudioProcessor& processor, int numChannels);

    // The processor must already have its buses and parameters set.
    OfflineRenderer (juce::AudioProcessor& plugin, double sampleRate, int blockSize);

    // How long the render goes on after the input: exactly so long, or until the output has
    // stayed below a level for a while, but never longer than a limit.
    struct Tail
    {
        std::optional<juce::int64> exactSamples;
        float quietLevel = 0.0f; // linear
        juce::int64 quietSamples = 0;
        juce::int64 longestSamples = 0;
    };

    // Fills the first channels of a cleared block with the next input from its start and
    // returns how many samples it gave: fewer than the block holds once the input has ended.
    using Source = std::function<int (juce::AudioBuffer<float>& block)>;

    // Takes the first numSamples of a processed block; nothing that was processed is left out.
    using Sink = std::function<void (const juce::AudioBuffer<float>& block, int numSamples)>;

    using ProgressCallback = std::function<void (juce::int64 samplesDone)>;

    struct Summary
    {
        juce::int64 length = 0;    // samples given to the sink
        bool cutAtLongest = false; // the output still sounded when the limit ended the tail
    };

    // The source's input followed by its tail, processed block by block; the play head may
    // be null (no host tempo); progress is told after every block.
    Summary render (const Source& source, const Tail& tail, FixedTempoPlayHead* playHead, const Sink& sink,
                    const ProgressCallback& progress = {});

    // The input followed by exactly tailSamples of silence, processed.
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int tailSamples,
                                     FixedTempoPlayHead* playHead);

private:
    juce::AudioProcessor& plugin;
    const double sampleRate;
    const int blockSize;
};
