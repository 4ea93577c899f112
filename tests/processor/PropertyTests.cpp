/*
 * Throws random settings, automation, host tempos and input signals at the processor and requires
 * that each output sample is finite and below full scale. Each trial builds and prepares a fresh
 * processor, then repeats the same cycle: fill a block, move some parameters, perhaps change the
 * tempo, process in place and scan the result. One random generator with a fixed seed drives all
 * the choices, so an added or removed draw changes what comes after it.
 */
#include "AudioTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace AudioTestSupport;

namespace
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();

    // kindCount has to stay last, because it is the exclusive upper bound when a kind is drawn.
    enum class InputKind
    {
        noise,
        positiveDc,
        negativeDc,
        nyquist,
        silence,
        impulses,
        kindCount
    };

    // Overwrites the whole block. The NaN and infinity replacement applies to all kinds, silence
    // included: at one sample in 500, a full stereo block of 4096 frames gets about 16 of them.
    void fillInput (juce::AudioBuffer<float>& block, InputKind kind, juce::Random& random)
    {
        for (int c = 0; c < block.getNumChannels(); ++c)
        {
            for (int n = 0; n < block.getNumSamples(); ++n)
            {
                float x = 0.0f;

                switch (kind)
                {
                    case InputKind::noise: x = random.nextFloat() * 2.0f - 1.0f; break;
                    case InputKind::positiveDc: x = 1.0f; break;
                    case InputKind::negativeDc: x = -1.0f; break;
                    // The sign follows the index within the block, so after a block of odd length
                    // two samples of +1 meet at the boundary.
                    case InputKind::nyquist: x = n % 2 == 0 ? 1.0f : -1.0f; break;
                    case InputKind::impulses: x = random.nextInt (200) == 0 ? 1.0f : 0.0f; break;
                    case InputKind::silence:
                    case InputKind::kindCount: break;
                }

                // Now and then a sample that is not a number at all.
                if (random.nextInt (500) == 0)
                    x = std::array<float, 3> { nan, infinity, -infinity }[(size_t) random.nextInt (3)];

                block.setSample (c, n, x);
            }
        }
    }

    double hostileTempo (juce::Random& random)
    {
        const double tempos[] { 0.0, -120.0, 1.0e30, std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() };
        // Half of the draws are plausible tempos from 30 up to 300 BPM, the other half come from
        // the list above.
        return random.nextBool() ? 30.0 + random.nextDouble() * 270.0 : tempos[random.nextInt (6)];
    }

    // Host automation moves a few parameters; now and then a raw value is not a number or far out of range.
    void automate (BrackwaterAudioProcessor& processor, juce::Random& random)
    {
        const auto& parameters = processor.getParameters();

        // Makes 0 to 3 changes; the count is lowered before the test, so a draw of 0 changes
        // nothing.
        for (int changes = random.nextInt (4); --changes >= 0;)
        {
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[random.nextInt (parameters.size())]);
            // 0 stores a raw value past the range checks, 1 goes to one of the two ends of the
            // range, and 2 to 9 pick a random position.
            const int roll = random.nextInt (10);

            if (roll == 0)
                processor.apvts.getRawParameterValue (parameter->paramID)->store (std::array<float, 5> { nan, infinity, -infinity, 1.0e9f, -1.0e9f }[(size_t) random.nextInt (5)]);
            else
                parameter->setValueNotifyingHost (roll == 1 ? (float) random.nextInt (2) : random.nextFloat());
        }
    }

    // A frame of -1 means that no violation was found.
    struct Violation
    {
        int channel = -1, frame = -1;
        float value = 0.0f;
    };

    Violation firstOutOfBounds (const juce::AudioBuffer<float>& block)
    {
        for (int c = 0; c < block.getNumChannels(); ++c)
            for (int n = 0; n < block.getNumSamples(); ++n)
                if (const float v = block.getSample (c, n); ! (std::abs (v) < 1.0f))
                    return { c, n, v };

        return {};
    }
}

TEST (ProcessorProperties, OutputIsFiniteAndBelowFullScaleWhateverTheSettingsAndInput)
{
    juce::Random random (20240917);
    constexpr int trials = 40;
    constexpr int largestBlock = 4096;

    for (int trial = 0; trial < trials; ++trial)
    {
        // The first trial runs long enough at a low rate for the write position to wrap around the line.
        const bool wrapsTheLine = trial == 0;
        // The first trial processes 110 * 2048 = 225280 frames, about 10.2 seconds at 22050 Hz and
        // so more than the longest delay time of 8 seconds.
        const int numChannels = random.nextBool() ? 2 : 1;
        const double sampleRate = wrapsTheLine ? 22050.0 : 22050.0 + random.nextDouble() * (192000.0 - 22050.0);
        const int numBlocks = wrapsTheLine ? 110 : 8 + random.nextInt (40);

        auto processor = makeProcessor (numChannels);

        for (auto* parameter : processor->getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());

        FakePlayHead playHead (static_cast<HostReport> (random.nextInt (4)), hostileTempo (random));
        playHead.attachTo (*processor);
        // The announced block size is drawn independently of the sizes processed below, so blocks
        // can be larger than announced, and the announcement can be 0.
        processor->prepareToPlay (sampleRate, random.nextInt (largestBlock + 1));

        juce::AudioBuffer<float> audio (numChannels, largestBlock);
        juce::MidiBuffer midi;
        auto kind = InputKind::noise;

        for (int blockIndex = 0; blockIndex < numBlocks; ++blockIndex)
        {
            const int blockSize = wrapsTheLine ? 2048 : random.nextInt (largestBlock + 1);
            // A view onto the first blockSize frames of the large buffer; the output replaces the
            // input there, and fillInput writes new input before the next call.
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), numChannels, 0, blockSize);

            // A kind stays for four blocks on average, long enough for DC or silence to act on the
            // processor's state.
            if (random.nextInt (4) == 0)
                kind = static_cast<InputKind> (random.nextInt ((int) InputKind::kindCount));

            fillInput (block, kind, random);
            automate (*processor, random);

            if (random.nextInt (3) == 0)
                playHead = FakePlayHead (HostReport::tempo, hostileTempo (random));

            processor->processBlock (block, midi);

            const auto violation = firstOutOfBounds (block);
            // The assertion ends the test at the first bad sample, and its message names the
            // trial, block, channel and frame needed to find it again.
            ASSERT_EQ (violation.frame, -1) << "trial " << trial << " (" << numChannels << " channels at " << sampleRate
                                            << " Hz), block " << blockIndex << ": " << violation.value
                                            << " on channel " << violation.channel << " at frame " << violation.frame;
        }
    }
}
