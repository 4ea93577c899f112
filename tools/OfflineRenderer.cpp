/*
 * Pulls input from a source, runs it through the plug-in in place and hands each processed block
 * to a sink, until the input and its tail are done. RenderLength tracks where that end lies: it is
 * unknown while the source still fills whole blocks, and afterwards may move later with each loud
 * block. The overload that takes a buffer wraps it in a source and a sink and runs the same loop
 * with an exact tail.
 */
#include "OfflineRenderer.h"

namespace
{
    // One past the last sample of the block that rises above the level, or 0 when none does.
    int endOfLoudSamples (const juce::AudioBuffer<float>& block, int numSamples, float level)
    {
        int end = 0;

        for (int channel = 0; channel < block.getNumChannels(); ++channel)
        {
            const auto* samples = block.getReadPointer (channel);

            // Scans backwards and stops at the end already found, so a further channel can only
            // move it later: with end at 300, samples 1 to 300 of the next channel are not looked
            // at.
            for (int i = numSamples; i > end; --i)
                if (std::abs (samples[i - 1]) > level)
                {
                    end = i;
                    break;
                }
        }

        return end;
    }

    // Where the render ends, as far as is known: once the input has ended, the tail's end
    // only moves later as more sound comes out.
    class RenderLength
    {
    public:
        explicit RenderLength (const OfflineRenderer::Tail& tailToFollow)
            : tail (tailToFollow)
        {}

        void inputEndsAt (juce::int64 samples) { inputLength = samples; }
        void soundUntil (juce::int64 sample) { endOfSound = juce::jmax (endOfSound, sample); }

        bool knownToEnd() const { return inputLength >= 0; }

        // Means something only once the input has ended; until then inputLength is the -1 marker.
        juce::int64 longest() const { return inputLength + tail.exactSamples.value_or (tail.longestSamples); }

        juce::int64 current() const
        {
            if (tail.exactSamples.has_value())
                return longest();

            // The quiet stretch counts from the input's end or the last loud sample, whichever is
            // later. Input of 1000 samples, sound until 1500 and 200 quiet samples end the render
            // at 1700, unless the limit comes first.
            return juce::jmin (longest(), juce::jmax (inputLength, endOfSound) + tail.quietSamples);
        }

        bool cutAtLongest() const
        {
            return ! tail.exactSamples.has_value() && endOfSound + tail.quietSamples > longest();
        }

    private:
        // Held by reference, so the Tail must outlive this object.
        const OfflineRenderer::Tail& tail;
        juce::int64 inputLength = -1; // until the input has ended
        juce::int64 endOfSound = 0;
    };
}

OfflineRenderer::OfflineRenderer (juce::AudioProcessor& pluginToRun, double rate, int samplesPerBlock)
    : plugin (pluginToRun),
      sampleRate (rate),
      blockSize (samplesPerBlock)
{
}

bool OfflineRenderer::useMatchingMainBuses (juce::AudioProcessor& processor, int numChannels)
{
    const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (numChannels);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);

    return processor.setBusesLayout (layout);
}

OfflineRenderer::Summary OfflineRenderer::render (const Source& source, const Tail& tail, FixedTempoPlayHead* playHead,
                                                  const Sink& sink, const ProgressCallback& progress)
{
    // Processing is in place, so the buffer needs room for whichever side has more channels.
    const auto numChannels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer noMidi;

    plugin.setPlayHead (playHead);
    plugin.setNonRealtime (true);
    plugin.setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);

    RenderLength length (tail);
    juce::int64 position = 0;

    for (;;)
    {
        buffer.clear();
        auto blockLength = blockSize;

        // A short block marks the end of the input. When the input fills its last block exactly,
        // the source is asked once more and gives 0, which puts the end at the current position.
        if (! length.knownToEnd())
            if (const auto given = source (buffer); given < blockSize)
                length.inputEndsAt (position + given);

        // The end is worked out afresh for each block, since the previous one may have moved it.
        // With 512-sample blocks, an end at 1700 and position 1536, the last block has 164
        // samples.
        if (length.knownToEnd())
            blockLength = (int) juce::jmin ((juce::int64) blockSize, length.current() - position);

        if (blockLength <= 0)
            break;

        // Refers to the buffer's own memory without copying, so the plug-in sees exactly the
        // samples that count.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), numChannels, blockLength);

        if (playHead != nullptr)
            playHead->setTimeInSamples (position);

        plugin.processBlock (block, noMidi);
        // Any MIDI the plug-in put out would otherwise be its input for the next block.
        noMidi.clear();

        if (const auto loudEnd = endOfLoudSamples (block, blockLength, tail.quietLevel); loudEnd > 0)
            length.soundUntil (position + loudEnd);

        sink (block, blockLength);
        position += blockLength;

        if (progress != nullptr)
            progress (position);
    }

    plugin.releaseResources();
    plugin.setPlayHead (nullptr);

    return { position, length.cutAtLongest() };
}

juce::AudioBuffer<float> OfflineRenderer::render (const juce::AudioBuffer<float>& input, int tailSamples,
                                                  FixedTempoPlayHead* playHead)
{
    Tail exactly;
    exactly.exactSamples = tailSamples;

    // Sized to input plus tail, which is exactly what the sink receives with an exact tail. The
    // input must not have more channels than the plug-in's larger side, as both lambdas copy
    // channel by channel.
    juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples() + tailSamples);
    int read = 0, written = 0;

    const auto source = [&] (juce::AudioBuffer<float>& block) {
        const auto count = juce::jmin (block.getNumSamples(), input.getNumSamples() - read);

        for (int channel = 0; channel < input.getNumChannels(); ++channel)
            block.copyFrom (channel, 0, input, channel, read, count);

        read += count;
        return count;
    };

    const auto sink = [&] (const juce::AudioBuffer<float>& block, int numSamples) {
        for (int channel = 0; channel < output.getNumChannels(); ++channel)
            output.copyFrom (channel, written, block, channel, 0, numSamples);

        written += numSamples;
    };

    render (source, exactly, playHead, sink);
    return output;
}
