#include "OfflineRenderer.h"

OfflineRenderer::OfflineRenderer (juce::AudioPluginInstance& pluginToRun, double rate, int samplesPerBlock)
    : plugin (pluginToRun), sampleRate (rate), blockSize (samplesPerBlock)
{
}

juce::AudioBuffer<float> OfflineRenderer::render (const juce::AudioBuffer<float>& input, int tailSamples,
                                                  FixedTempoPlayHead* playHead, const ProgressCallback& progress)
{
    const auto totalSamples = input.getNumSamples() + tailSamples;
    const auto numChannels = juce::jmax (input.getNumChannels(),
                                         plugin.getTotalNumInputChannels(),
                                         plugin.getTotalNumOutputChannels());

    // The whole render in one buffer: the input, then silence, processed in place.
    juce::AudioBuffer<float> audio (numChannels, totalSamples);
    audio.clear();

    for (int channel = 0; channel < input.getNumChannels(); ++channel)
        audio.copyFrom (channel, 0, input, channel, 0, input.getNumSamples());

    plugin.setPlayHead (playHead);
    plugin.setNonRealtime (true);
    plugin.prepareToPlay (sampleRate, blockSize);

    juce::MidiBuffer noMidi;

    for (int start = 0; start < totalSamples; start += blockSize)
    {
        const auto length = juce::jmin (blockSize, totalSamples - start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), numChannels, start, length);

        if (playHead != nullptr)
            playHead->setTimeInSamples (start);

        plugin.processBlock (block, noMidi);
        noMidi.clear();

        if (progress != nullptr)
            progress ((double) (start + length) / (double) totalSamples);
    }

    plugin.releaseResources();
    plugin.setPlayHead (nullptr);

    audio.setSize (input.getNumChannels(), totalSamples, true);
    return audio;
}
