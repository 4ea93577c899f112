#include "OfflineRenderer.h"

namespace
{
    // One past the last sample of the block that rises above the level, or 0 when none does.
    int endOfLoudSamples (const juce::AudioBuffer<float>& block, float level)
    {
        int end = 0;

        for (int channel = 0; channel < block.getNumChannels(); ++channel)
        {
            const auto* samples = block.getReadPointer (channel);

            for (int i = block.getNumSamples(); i > end; --i)
                if (std::abs (samples[i - 1]) > level)
                {
                    end = i;
                    break;
                }
        }

        return end;
    }
}

OfflineRenderer::OfflineRenderer (juce::AudioPluginInstance& pluginToRun, double rate, int samplesPerBlock)
    : plugin (pluginToRun),
      sampleRate (rate),
      blockSize (samplesPerBlock)
{
}

OfflineRenderer::Result OfflineRenderer::render (const juce::AudioBuffer<float>& input, const Tail& tail,
                                                 FixedTempoPlayHead* playHead, const ProgressCallback& progress)
{
    const auto inputLength = input.getNumSamples();
    const auto longestLength = inputLength + tail.exactSamples.value_or (tail.longestSamples);
    const auto numChannels = juce::jmax (input.getNumChannels(),
                                         plugin.getTotalNumInputChannels(),
                                         plugin.getTotalNumOutputChannels());

    // The whole render in one buffer: the input, then silence, processed in place.
    juce::AudioBuffer<float> audio (numChannels, longestLength);
    audio.clear();

    for (int channel = 0; channel < input.getNumChannels(); ++channel)
        audio.copyFrom (channel, 0, input, channel, 0, inputLength);

    plugin.setPlayHead (playHead);
    plugin.setNonRealtime (true);
    plugin.prepareToPlay (sampleRate, blockSize);

    juce::MidiBuffer noMidi;
    auto length = longestLength;
    auto endOfSound = 0;

    for (int start = 0; start < length; start += blockSize)
    {
        const auto blockLength = juce::jmin (blockSize, length - start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), numChannels, start, blockLength);

        if (playHead != nullptr)
            playHead->setTimeInSamples (start);

        plugin.processBlock (block, noMidi);
        noMidi.clear();

        if (progress != nullptr)
            progress ((double) (start + blockLength) / (double) longestLength);

        if (tail.exactSamples.has_value())
            continue;

        if (const auto loudEnd = endOfLoudSamples (block, tail.quietLevel); loudEnd > 0)
            endOfSound = start + loudEnd;

        length = juce::jmin (longestLength, juce::jmax (inputLength, endOfSound) + tail.quietSamples);
    }

    plugin.releaseResources();
    plugin.setPlayHead (nullptr);

    if (progress != nullptr)
        progress (1.0);

    Result result;
    result.cutAtLongest = ! tail.exactSamples.has_value() && length == longestLength
                          && endOfSound + tail.quietSamples > longestLength;
    audio.setSize (input.getNumChannels(), length, true);
    result.audio = std::move (audio);
    return result;
}

juce::AudioBuffer<float> OfflineRenderer::render (const juce::AudioBuffer<float>& input, int tailSamples,
                                                  FixedTempoPlayHead* playHead, const ProgressCallback& progress)
{
    Tail exactly;
    exactly.exactSamples = tailSamples;
    return render (input, exactly, playHead, progress).audio;
}
