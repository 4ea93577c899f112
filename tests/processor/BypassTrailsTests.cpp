#include "AudioTestSupport.h"
#include "state/StateDocument.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace AudioTestSupport;

// The host's bypass, with Trails off and on: what passes, what rings out and what goes into the loop.
namespace
{
    constexpr int blockSize = 256;
    constexpr int bypassFrom = 2400;              // 50 ms in: the first echo has not come yet
    constexpr int lateImpulseAt = 14400;          // 300 ms in, while bypassed
    constexpr int renderFrames = 188 * blockSize; // about a second, in whole blocks

    enum class BypassBy
    {
        parameter,
        call // the host calls processBlockBypassed
    };

    // An impulse, then the bypass from bypassFrom on; with a second impulse while bypassed, or not.
    juce::AudioBuffer<float> render (bool trails, bool lateImpulse, BypassBy bypassBy = BypassBy::parameter)
    {
        auto processor = makePreparedProcessor (1, { { "delayTime", 100.0f }, { "feedback", 0.5f }, { "dryWet", 0.5f }, { "trails", trails ? 1.0f : 0.0f } },
                                                defaultSampleRate, blockSize);
        auto audio = impulse (1, renderFrames);

        if (lateImpulse)
            audio.setSample (0, lateImpulseAt, 0.25f);

        juce::MidiBuffer midi;

        for (int start = 0; start < renderFrames; start += blockSize)
        {
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 1, start, blockSize);
            const bool bypassed = start >= bypassFrom;

            if (bypassed && bypassBy == BypassBy::call)
            {
                processor->processBlockBypassed (block, midi);
                continue;
            }

            processor->getBypassParameter()->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
            processor->processBlock (block, midi);
        }

        return audio;
    }

    float peakAround (const juce::AudioBuffer<float>& audio, int frame)
    {
        return peak (audio, 0, frame - 200, 400);
    }
}

TEST (Bypass, WithoutTrailsThePlayingPassesAsItCameAndTheEchoesStop)
{
    const auto withLate = render (false, true);
    const auto input = [] {
        auto audio = impulse (1, renderFrames);
        audio.setSample (0, lateImpulseAt, 0.25f);
        return audio;
    }();

    for (int n = bypassFrom; n < renderFrames; ++n)
        ASSERT_EQ (withLate.getSample (0, n), input.getSample (0, n)) << "frame " << n;
}

// With Trails, the echoes already in the loop go on while bypassed, and a note played during
// the bypass passes dry: the only difference it makes is the note itself, and no echo of it.
// (It still opens the loop's low-pass a little, as playing does, by far less than -80 dB.)
TEST (Bypass, WithTrailsTheEchoesRingOutAndNothingNewGoesIn)
{
    const auto withLate = render (true, true);
    const auto withoutLate = render (true, false);

    for (const auto echo : { 4800, 9600, 19200 })
        EXPECT_GT (peakAround (withoutLate, echo), 0.005f) << "no echo rang out at frame " << echo;

    for (int n = 0; n < renderFrames; ++n)
    {
        const auto difference = withLate.getSample (0, n) - withoutLate.getSample (0, n);
        ASSERT_NEAR (difference, n == lateImpulseAt ? 0.25f : 0.0f, 1.0e-4f) << "frame " << n;
    }
}

TEST (Bypass, TheHostsCallSoundsAsTheParameterDoes)
{
    for (const auto trails : { false, true })
    {
        SCOPED_TRACE (trails);
        EXPECT_TRUE (bitIdentical (render (trails, true, BypassBy::call), render (trails, true, BypassBy::parameter)));
    }
}

// Into and out of a bypass with Trails, under a steady sine: the dry share moves from the mix's to
// the whole of it over the fade, so no sample jumps further than the sine itself moves.
TEST (Bypass, WithTrailsGoingInAndOutFadesWithoutAClick)
{
    // No grit and no wow, so that the echo is a sine too and the sum moves as a sine does.
    auto processor = makePreparedProcessor (1, { { "delayTime", 100.0f }, { "feedback", 0.0f }, { "dryWet", 0.5f }, { "trails", 1.0f }, { "grit", 0.0f }, { "wowDepth", 0.0f } },
                                            defaultSampleRate, blockSize);
    const double hertz = 220.0;
    const float sineStep = (float) (juce::MathConstants<double>::twoPi * hertz / defaultSampleRate);
    juce::AudioBuffer<float> block (1, blockSize);
    juce::MidiBuffer midi;
    float previous = 0.0f, largestStep = 0.0f, loudest = 0.0f;
    int frame = 0;

    for (int blockIndex = 0; blockIndex < 200; ++blockIndex)
    {
        processor->getBypassParameter()->setValueNotifyingHost ((blockIndex / 50) % 2 == 1 ? 1.0f : 0.0f);

        for (int i = 0; i < blockSize; ++i)
            block.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * hertz * frame++ / defaultSampleRate));

        processor->processBlock (block, midi);

        for (int i = 0; i < blockSize; ++i)
        {
            if (blockIndex > 20)
            {
                largestStep = std::max (largestStep, std::abs (block.getSample (0, i) - previous));
                loudest = std::max (loudest, std::abs (block.getSample (0, i)));
            }

            previous = block.getSample (0, i);
        }
    }

    ASSERT_GT (loudest, 0.4f);
    EXPECT_LE (largestStep, loudest * sineStep * 1.05f);
}

// The bypass is the host's: the session keeps it, a preset neither saves it nor changes it.
TEST (Bypass, TheSessionKeepsItAndPresetsLeaveItAlone)
{
    BrackwaterAudioProcessor source;
    source.getBypassParameter()->setValueNotifyingHost (1.0f);
    juce::MemoryBlock state;
    source.getStateInformation (state);

    BrackwaterAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_GE (restored.getBypassParameter()->getValue(), 0.5f);

    const auto preset = StateDocument::createXml (source.apvts, "Any");
    EXPECT_FALSE (preset->hasAttribute ("bypassed"));
    EXPECT_EQ (preset->getChildByAttribute ("id", "bypass"), nullptr);

    // A state saved before the plug-in kept its bypass leaves the host's bypass as it is.
    preset->removeAttribute ("bypassed");
    juce::MemoryBlock oldState;
    juce::AudioProcessor::copyXmlToBinary (*preset, oldState);
    restored.setStateInformation (oldState.getData(), (int) oldState.getSize());
    EXPECT_GE (restored.getBypassParameter()->getValue(), 0.5f);
}
