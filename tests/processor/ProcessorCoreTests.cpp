/*
 * Checks the processor's audio path: the size and reset of its delay line, how it behaves without
 * a usable rate or block size, its bus layouts, the tempo-synced delay time, the bound on the
 * feedback and where repeats land in stereo. A test sets up a processor, runs noise, silence or an
 * impulse through it in place, then judges the output or the internals that ProcessorTestAccess
 * exposes. Settings made before preparation are where the smoothers start, while later changes
 * glide, so the order of setup matters. Expected frames assume a default rate of 48 kHz, where 10
 * ms is 480 frames.
 */
#include "AudioTestSupport.h"
#include "dsp/Engine.h"

#include <gtest/gtest.h>

using namespace AudioTestSupport;
using Access = ProcessorTestAccess;

namespace
{
    // The frame at which the largest magnitude of a channel occurs within a window.
    int peakFrame (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
    {
        // The first frame is the one to beat, so a silent window gives its own start. The window
        // must lie inside the buffer.
        int best = start;

        // The strict comparison keeps the earliest of several equal peaks.
        for (int n = start; n < start + length; ++n)
            if (std::abs (buffer.getSample (channel, n)) > std::abs (buffer.getSample (channel, best)))
                best = n;

        return best;
    }

    // The dry sample a frame of the line holds: the input as it was the shaper's latency before.
    float dryIntoLine (const juce::AudioBuffer<float>& input, int channel, int frame)
    {
        // The first dryDelayFrames frames of the line come before any input has got through, so
        // they count as zero instead of reading before the buffer.
        const int from = frame - Engine::dryDelayFrames;
        return from >= 0 ? input.getSample (channel, from) : 0.0f;
    }
}

//==============================================================================
struct DelayLineSize
{
    double sampleRate;
    int numChannels;
    // Nine seconds of frames at the rate, for one channel: 9 * 44100 = 396900.
    int expectedLength;
};

class ProcessorDelayLine : public ::testing::TestWithParam<DelayLineSize>
{};

// The length follows the rate alone; the channel count only decides how many such lines there are,
// so the mono case expects the same 432000 frames as stereo at 48 kHz.
TEST_P (ProcessorDelayLine, HoldsNineSecondsPerProcessedChannel)
{
    const auto [sampleRate, numChannels, expectedLength] = GetParam();
    const auto processor = makePreparedProcessor (numChannels, {}, sampleRate);

    const auto& line = Access::delayLine (*processor);
    EXPECT_EQ (line.getNumSamples(), expectedLength);
    EXPECT_EQ (line.getNumChannels(), numChannels);
}

INSTANTIATE_TEST_SUITE_P (ProcessorDelayLineSizes, ProcessorDelayLine,
                          ::testing::Values (DelayLineSize { 48000.0, 2, 432000 },
                                             DelayLineSize { 44100.0, 2, 396900 },
                                             DelayLineSize { 96000.0, 2, 864000 },
                                             DelayLineSize { 48000.0, 1, 432000 }));

//==============================================================================
TEST (ProcessorPreparation, SecondPreparationKeepsTheLineButRestartsEveryState)
{
    // Turns on the stages that carry state from block to block, so that anything surviving the
    // second preparation would show in the output. The 30 ms delay is 1440 frames, short enough
    // for many repeats within the 24000 frames compared at the end.
    const Settings busy { { "grit", 1.0f }, { "diffusion", 1.0f }, { "wowDepth", 1.0f }, { "duckDepth", 1.0f }, { "feedback", 0.9f }, { "delayTime", 30.0f }, { "width", 0.7f } };

    auto fresh = makePreparedProcessor (2, busy);
    auto reused = makePreparedProcessor (2, busy);
    // Kept to show below that the second preparation clears the buffer where it is instead of
    // allocating another.
    const float* lineBefore = Access::delayLine (*reused).getReadPointer (0);

    auto dirt = noise (2, 48000, 7);
    process (*reused, dirt);
    // Both guards make sure the run really left something behind; without them the zeros expected
    // later would prove nothing.
    ASSERT_GT (Access::duckingEnvelope (*reused), 0.0f);
    ASSERT_GT (Access::delayLine (*reused).getMagnitude (0, 0, 48000), 0.0f);

    reused->prepareToPlay (defaultSampleRate, 512);

    const auto& line = Access::delayLine (*reused);
    EXPECT_EQ (line.getReadPointer (0), lineBefore);
    // This overload of getMagnitude covers all channels, so no old repeat is left on either side.
    EXPECT_EQ (line.getMagnitude (0, line.getNumSamples()), 0.0f);
    EXPECT_EQ (Access::writePosition (*reused), 0);
    EXPECT_EQ (Access::toneEnvelope (*reused), 0.0f);
    EXPECT_EQ (Access::duckingHoldCounter (*reused), 0);
    EXPECT_EQ (Access::wowPhases (*reused), (std::array<float, 2> {}));
    EXPECT_EQ (Access::firstChannelDiffuser (*reused)[0].writeIndex, 0);

    // Whatever state the first preparation left behind, the drift included, the output now
    // matches a processor that was never run.
    auto a = noise (2, 24000, 11, 0.5f);
    // Copied before processing, since process overwrites the buffer it is given.
    auto b = a;
    process (*fresh, a);
    process (*reused, b);
    EXPECT_TRUE (bitIdentical (a, b));
}

TEST (ProcessorPreparation, BlockSizeOfZeroPreparesAndProcesses)
{
    auto processor = makeProcessor (2, combine (transparentLoop(), { { "delayTime", 10.0f }, { "feedback", 0.0f } }));
    processor->prepareToPlay (defaultSampleRate, 0);

    // Changed after preparation, so only a processed block can carry it to the smoother. The empty
    // block must do so although it has no frames to render.
    setParameter (*processor, "feedback", 0.7f);
    auto empty = silence (2, 0);
    juce::MidiBuffer midi;
    processor->processBlock (empty, midi);
    EXPECT_FLOAT_EQ (Access::smoother (*processor, "feedback").getTarget(), 0.7f);

    auto signal = impulse (2, 2000);
    process (*processor, signal, 256);
    // The search starts at frame 1 to leave out the impulse itself. 10 ms is 480 frames, and the
    // later repeats from 960 on are weaker because the feedback is below one.
    EXPECT_EQ (peakFrame (signal, 0, 1, 1999), 480);
}

TEST (ProcessorPreparation, UnpreparedProcessorPassesAudioThrough)
{
    const auto input = noise (2, 1024, 3);

    auto neverPrepared = makeProcessor (2);
    auto output = input;
    process (*neverPrepared, output);
    EXPECT_TRUE (bitIdentical (input, output));

    // A sample rate of zero counts as no preparation at all: the audio must come out bit for bit
    // as it went in, as with a processor that was never prepared.
    auto preparedWithoutRate = makeProcessor (2);
    preparedWithoutRate->prepareToPlay (0.0, 512);
    output = input;
    process (*preparedWithoutRate, output);
    EXPECT_TRUE (bitIdentical (input, output));
}

TEST (ProcessorShell, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    BrackwaterAudioProcessor processor;
    const auto mono = juce::AudioChannelSet::mono(), stereo = juce::AudioChannelSet::stereo();

    EXPECT_TRUE (processor.checkBusesLayoutSupported ({ { mono }, { mono } }));
    EXPECT_TRUE (processor.checkBusesLayoutSupported ({ { stereo }, { stereo } }));
    EXPECT_FALSE (processor.checkBusesLayoutSupported ({ { mono }, { stereo } }));
    EXPECT_FALSE (processor.checkBusesLayoutSupported ({ { stereo }, { mono } }));
    // Equal input and output are not enough: 5.1 on both sides is still refused.
    EXPECT_FALSE (processor.checkBusesLayoutSupported ({ { juce::AudioChannelSet::create5point1() },
                                                         { juce::AudioChannelSet::create5point1() } }));
}

// The processor is only constructed here, so none of these answers may depend on prepareToPlay
// having run.
TEST (ProcessorShell, ReportsItsFixedProperties)
{
    BrackwaterAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Brackwater");
    EXPECT_EQ (processor.getTailLengthSeconds(), 2.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

//==============================================================================
struct SyncCase
{
    const char* description;
    // Used when the host gives no finite tempo. Where the host does give one, the rows set a
    // different value here, so that reading the wrong source shows: 1/4 at 90 would give 666.667
    // ms instead of 500.
    float bpmParameter;
    // Index into the note names, from 0 for 8/1 to 13 for 1/64 and on to the dotted notes.
    int subdivision;
    HostReport host;
    double hostTempo;
    float expectedMs;
};

class ProcessorTempoSync : public ::testing::TestWithParam<SyncCase>
{};

// The time is 60000 / BPM times the length in quarter notes: 1/8T at 120 is 500 * 1/2 * 2/3 =
// 166.667 ms.
TEST_P (ProcessorTempoSync, DerivesTheDelayTimeFromTempoAndNoteValue)
{
    const auto& c = GetParam();
    auto processor = makePreparedProcessor (2, { { "sync", 1.0f }, { "bpm", c.bpmParameter }, { "subdivision", (float) c.subdivision } });

    FakePlayHead playHead (c.host, c.hostTempo);
    playHead.attachTo (*processor);

    auto block = silence (2, 64);
    process (*processor, block);
    // Reads the target and not the gliding value, so one short block is enough.
    EXPECT_NEAR (Access::delayTimeTarget (*processor), c.expectedMs, 0.005f) << c.description;
}

// The rows pin three limits. A host tempo has a floor of 1 BPM, so 1/64 at 0 gives 60000 / 16 =
// 3750 ms. It is not held to the parameter's maximum of 260, so 300 gives 200 ms. The result stops
// at 8000 ms, where 8/1 at 120 would be 16000. NaN and infinity fall back to the parameter.
INSTANTIATE_TEST_SUITE_P (
    ProcessorTempoSyncTable, ProcessorTempoSync,
    ::testing::Values (SyncCase { "1/4 at 120", 90.0f, 6, HostReport::tempo, 120.0, 500.0f },
                       SyncCase { "1/8T at 120", 90.0f, 9, HostReport::tempo, 120.0, 166.667f },
                       SyncCase { "1/1 at 120", 90.0f, 3, HostReport::tempo, 120.0, 2000.0f },
                       SyncCase { "8/1 at 120 is clamped", 90.0f, 0, HostReport::tempo, 120.0, 8000.0f },
                       SyncCase { "1/64 at 260", 90.0f, 13, HostReport::tempo, 260.0, 14.4231f },
                       SyncCase { "host tempo is not clamped", 90.0f, 6, HostReport::tempo, 300.0, 200.0f },
                       SyncCase { "host tempo 0 counts as 1 BPM", 120.0f, 13, HostReport::tempo, 0.0, 3750.0f },
                       SyncCase { "host tempo 0 with 1/4 is clamped", 120.0f, 6, HostReport::tempo, 0.0, 8000.0f },
                       SyncCase { "parameter 40 with 2/1 is clamped", 40.0f, 2, HostReport::noPlayHead, 0.0, 8000.0f },
                       SyncCase { "no play head", 150.0f, 8, HostReport::noPlayHead, 0.0, 200.0f },
                       SyncCase { "no position", 120.0f, 4, HostReport::noPosition, 0.0, 1000.0f },
                       SyncCase { "no tempo from the host", 90.0f, 6, HostReport::noTempo, 0.0, 666.667f },
                       SyncCase { "NaN host tempo", 100.0f, 6, HostReport::tempo, std::numeric_limits<double>::quiet_NaN(), 600.0f },
                       SyncCase { "infinite host tempo", 100.0f, 6, HostReport::tempo, std::numeric_limits<double>::infinity(), 600.0f }));

// At 60 BPM the default quarter note would be 1000 ms, so a tempo that leaked through could not
// pass for 350.
TEST (ProcessorTempoSync, SyncOffUsesTheDelayTimeWhateverTheHostTempo)
{
    auto processor = makePreparedProcessor (2, { { "sync", 0.0f }, { "delayTime", 350.0f } });
    FakePlayHead playHead (HostReport::tempo, 60.0);
    playHead.attachTo (*processor);

    auto block = silence (2, 64);
    process (*processor, block);
    EXPECT_FLOAT_EQ (Access::delayTimeTarget (*processor), 350.0f);
}

TEST (ProcessorTempoSync, FirstBlockGlidesFromTheFreeTimeToTheSyncedTime)
{
    auto processor = makeProcessor (2, combine (transparentLoop(), { { "sync", 1.0f }, { "subdivision", 10.0f }, { "delayTime", 300.0f }, { "feedback", 0.0f } }));
    FakePlayHead playHead (HostReport::tempo, 120.0);
    playHead.attachTo (*processor);
    // Prepared with the play head already attached, yet the smoother must start from the free
    // time: the synced time becomes its target only in the first block.
    processor->prepareToPlay (defaultSampleRate, 512);

    EXPECT_FLOAT_EQ (Access::smoother (*processor, "delayTime").getCurrent(), 300.0f);

    // After the 40 ms glide a 1/16 at 120 BPM (125 ms, 6000 frames) is what comes back.
    auto signal = silence (2, 20000);
    // Frame 4800 is 100 ms in, well after the glide of 1920 frames, so the delay has settled when
    // the impulse enters.
    signal.setSample (0, 4800, 0.5f);
    process (*processor, signal);
    // The search begins just after the impulse, and with no feedback there is only one repeat to
    // find.
    EXPECT_EQ (peakFrame (signal, 0, 4801, 15000), 4800 + 6000);
}

//==============================================================================
TEST (ProcessorFeedback, DelayLineSampleNeverExceedsItsInputByMoreThanTheShapedFeedback)
{
    for (const int numChannels : { 1, 2 })
    {
        // Nearly full feedback, a short delay and an open low-pass drive the loop as hard as it
        // goes; the width of 0.5 brings in the mix between the sides for stereo.
        auto processor = makePreparedProcessor (numChannels, { { "feedback", 0.99f }, { "grit", 0.0f }, { "delayTime", 5.0f }, { "width", 0.5f }, { "cutoff", 20000.0f } });
        const auto input = noise (numChannels, 96000, 5);
        auto signal = input;
        process (*processor, signal);

        // The input of 96000 frames is shorter than the nine-second line, and writing starts at 0,
        // so the line has not wrapped and frame n of it belongs to frame n of the run.
        const auto& line = Access::delayLine (*processor);
        float largestExcess = 0.0f;

        for (int c = 0; c < numChannels; ++c)
            for (int n = 0; n < input.getNumSamples(); ++n)
                largestExcess = juce::jmax (largestExcess, std::abs (line.getSample (c, n)) - std::abs (dryIntoLine (input, c, n)));

        // Whatever a line sample has beyond its dry part came from the feedback, which may add at
        // most 0.98; the small margin is for rounding.
        EXPECT_LE (largestExcess, 0.98f + 1.0e-6f) << numChannels << " channels";
        // Without this lower limit a loop with hardly any feedback would pass as well.
        EXPECT_GT (largestExcess, 0.8f) << "the loop should run close to its bound";
    }
}

//==============================================================================
struct CrossFeedCase
{
    float width;
    // Channel in which the repeat of the repeat is expected, for an impulse fed to channel 0.
    int secondRepeatChannel;
};

class ProcessorCrossFeed : public ::testing::TestWithParam<CrossFeedCase>
{};

TEST_P (ProcessorCrossFeed, FirstRepeatStaysOnItsSideAndWidthDecidesWhereTheSecondGoes)
{
    const auto [width, secondRepeatChannel] = GetParam();
    auto processor = makePreparedProcessor (2, combine (transparentLoop(), { { "delayTime", 10.0f }, { "feedback", 0.5f }, { "width", width } }));

    // Only the left channel gets the impulse, so anything on the right has crossed over in the
    // loop.
    auto signal = impulse (2, 2000, 0);
    process (*processor, signal);

    const int quietChannel = 1 - secondRepeatChannel;
    // The repeats fall at 480 and 960. The windows 400 to 799 and 880 to 1279 hold one each and
    // leave out the third at 1440.
    const float firstLeft = peak (signal, 0, 400, 400), firstRight = peak (signal, 1, 400, 400);
    const float secondLoud = peak (signal, secondRepeatChannel, 880, 400);

    // A repeat is a click; the wet signal's high-pass leaves a slow tail of a thousandth of the
    // first repeat behind it, which is none. The quiet side is judged by its steepest step.
    float secondQuiet = 0.0f;

    // Starts one frame into the window because each step looks back at the frame before.
    for (int n = 881; n < 1280; ++n)
        secondQuiet = juce::jmax (secondQuiet, std::abs (signal.getSample (quietChannel, n) - signal.getSample (quietChannel, n - 1)));

    EXPECT_EQ (peakFrame (signal, 0, 400, 400), 480);
    EXPECT_GT (firstLeft, 0.1f);
    EXPECT_LT (firstRight, firstLeft * 1.0e-3f);
    EXPECT_NEAR (peakFrame (signal, secondRepeatChannel, 880, 400), 960, 1) << "twice through the low-pass";
    EXPECT_GT (secondLoud, 0.01f);
    EXPECT_LT (secondQuiet, secondLoud * 1.0e-3f);
}

// At width 0 the second repeat stays left; at width 1 it moves entirely to the right.
INSTANTIATE_TEST_SUITE_P (ProcessorCrossFeedWidths, ProcessorCrossFeed,
                          ::testing::Values (CrossFeedCase { 0.0f, 0 }, CrossFeedCase { 1.0f, 1 }));

TEST (ProcessorCrossFeed, MonoIgnoresWidth)
{
    const Settings settings { { "delayTime", 7.0f }, { "feedback", 0.8f }, { "diffusion", 0.5f } };
    auto narrow = makePreparedProcessor (1, combine (settings, { { "width", 0.0f } }));
    auto wide = makePreparedProcessor (1, combine (settings, { { "width", 1.0f } }));

    auto a = noise (1, 4800, 9);
    // Fades the noise to zero so that its end does not add a click of its own to the repeats.
    a.applyGainRamp (0, 4800, 1.0f, 0.0f);
    auto b = a;
    // The silent run continues from the state the noise left, so the tails hold nothing but
    // repeats still going round the loop.
    auto tail = silence (1, 24000), tailB = silence (1, 24000);
    process (*narrow, a);
    process (*wide, b);
    process (*narrow, tail);
    process (*wide, tailB);

    EXPECT_TRUE (bitIdentical (a, b));
    EXPECT_TRUE (bitIdentical (tail, tailB));
    EXPECT_GT (peak (tail, 0, 0, 24000), 0.01f) << "the repeats should still be sounding";
}
