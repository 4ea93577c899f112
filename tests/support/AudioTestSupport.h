/*
 * These helpers build a processor, feed it generated signals and measure what comes out. The usual
 * path is to choose settings, make and prepare a processor, stream a buffer through it in place,
 * then compare windows of that buffer. Bus layout and settings are applied before preparation, and
 * the generators give the same samples on every run. The fake play head supplies the host's side
 * of tempo and must be attached to the processor separately.
 */
#pragma once

#include "PluginProcessor.h"
#include "ProcessorTestAccess.h"

#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Small helpers for tests that drive the processor the way a host does: set parameters in
// their own units, prepare, and stream a long signal through it block by block.
namespace AudioTestSupport
{
    constexpr double defaultSampleRate = 48000.0;

    // The value is in the parameter's own units, such as 20000 for the cutoff, and is converted to
    // the 0 to 1 range that hosts use. The id must name an existing parameter, because the pointer
    // is used directly.
    inline void setParameter (BrackwaterAudioProcessor& processor, const char* id, float plainValue)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    using Settings = std::vector<std::pair<const char*, float>>;

    // Settings are applied from front to back, which is what makes the last value for an id the
    // one that stays.
    inline void setParameters (BrackwaterAudioProcessor& processor, const Settings& settings)
    {
        for (const auto& [id, value] : settings)
            setParameter (processor, id, value);
    }

    // Later settings of the same parameter win.
    inline Settings combine (Settings base, const Settings& overrides)
    {
        // Both entries are kept: a cutoff of 20000 followed by an override of 500 is set twice and
        // ends at 500.
        base.insert (base.end(), overrides.begin(), overrides.end());
        return base;
    }

    // A clean loop: no grit, no wow, the filters wide open, only the wet signal at the output.
    inline Settings transparentLoop()
    {
        return { { "grit", 0.0f }, { "wowDepth", 0.0f }, { "cutoff", 20000.0f }, { "hpCutoff", 20.0f }, { "dryWet", 1.0f }, { "diffusion", 0.0f } };
    }

    inline std::unique_ptr<BrackwaterAudioProcessor> makeProcessor (int numChannels, const Settings& settings = {})
    {
        auto processor = std::make_unique<BrackwaterAudioProcessor>();
        // Any count other than 1 gives stereo.
        const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        processor->setBusesLayout ({ { set }, { set } });
        setParameters (*processor, settings);
        return processor;
    }

    inline std::unique_ptr<BrackwaterAudioProcessor> makePreparedProcessor (int numChannels, const Settings& settings = {},
                                                                            double sampleRate = defaultSampleRate,
                                                                            int blockSize = 512)
    {
        auto processor = makeProcessor (numChannels, settings);
        // The block size given here is the largest the processor is told to expect, so a test that
        // streams bigger blocks must prepare with that size.
        processor->prepareToPlay (sampleRate, blockSize);
        return processor;
    }

    // Processes the whole signal in place, in blocks of blockSize frames (the last one shorter).
    inline void process (BrackwaterAudioProcessor& processor, juce::AudioBuffer<float>& signal, int blockSize = 512)
    {
        juce::MidiBuffer midi;

        // With 1200 frames and blocks of 512, the lengths are 512, 512 and 176. An empty signal
        // makes no call, and the block size must be above zero for the loop to advance.
        for (int start = 0; start < signal.getNumSamples(); start += blockSize)
        {
            const int length = juce::jmin (blockSize, signal.getNumSamples() - start);
            // This buffer refers to the signal's own memory without copying, so the output
            // replaces the input.
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
            processor.processBlock (block, midi);
        }
    }

    inline juce::AudioBuffer<float> silence (int numChannels, int numSamples)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        // A new AudioBuffer does not start out zeroed.
        buffer.clear();
        return buffer;
    }

    // Only the first sample of one channel is set, so whatever shows up in another channel must
    // have come from the processing.
    inline juce::AudioBuffer<float> impulse (int numChannels, int numSamples, int channel = 0, float amplitude = 0.5f)
    {
        auto buffer = silence (numChannels, numSamples);
        buffer.setSample (channel, 0, amplitude);
        return buffer;
    }

    inline juce::AudioBuffer<float> constant (int numChannels, int numSamples, float value)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, numSamples);

        return buffer;
    }

    inline juce::AudioBuffer<float> noise (int numChannels, int numSamples, juce::int64 seed, float amplitude = 1.0f)
    {
        juce::Random random (seed);
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int c = 0; c < numChannels; ++c)
            for (int n = 0; n < numSamples; ++n)
                buffer.setSample (c, n, (random.nextFloat() * 2.0f - 1.0f) * amplitude);

        return buffer;
    }

    inline float rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
    {
        return buffer.getRMSLevel (channel, start, length);
    }

    // The magnitude ignores sign: a lowest sample of -0.8 counts as 0.8.
    inline float peak (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
    {
        return buffer.getMagnitude (channel, start, length);
    }

    inline bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;

        // Bytes are compared rather than values, so 0.0 and -0.0 count as different. The sizes
        // were matched first, which keeps the reads inside both buffers.
        for (int c = 0; c < a.getNumChannels(); ++c)
            if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;

        return true;
    }

    // Relative RMS difference of two signals over a window of one channel.
    inline float relativeDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b,
                                     int channel, int start, int length)
    {
        double difference = 0.0, reference = 0.0;

        for (int n = start; n < start + length; ++n)
        {
            const double x = a.getSample (channel, n), y = b.getSample (channel, n);
            difference += (x - y) * (x - y);
            reference += x * x;
        }

        // The first signal is the reference, so swapping the two can change the result. If it is
        // 1.0 throughout and the other 0.9, the answer is about 0.1. The floor avoids dividing by
        // zero: two silent windows give 0, while a silent reference against sound gives a huge
        // number.
        return (float) std::sqrt (difference / juce::jmax (reference, 1.0e-30));
    }

    // A host transport: absent, without a position, with a position but no tempo, or with a tempo.
    enum class HostReport
    {
        noPlayHead,
        noPosition,
        noTempo,
        tempo
    };

    class FakePlayHead : public juce::AudioPlayHead
    {
    public:
        explicit FakePlayHead (HostReport whatToReport, double tempoToReport = 120.0)
            : report (whatToReport),
              tempo (tempoToReport)
        {}

        // An empty result means the host has no position. For noTempo the position exists but its
        // tempo stays unset, which is a separate case for the processor to handle.
        juce::Optional<PositionInfo> getPosition() const override
        {
            if (report == HostReport::noPosition)
                return {};

            PositionInfo info;

            if (report == HostReport::tempo)
                info.setBpm (tempo);

            return info;
        }

        void attachTo (BrackwaterAudioProcessor& processor)
        {
            // The case without a play head is made here by passing null, not in getPosition. The
            // processor does not own the pointer, so this object must outlive its use there.
            processor.setPlayHead (report == HostReport::noPlayHead ? nullptr : this);
        }

    private:
        HostReport report;
        // Reported only when the report is HostReport::tempo.
        double tempo;
    };
}
