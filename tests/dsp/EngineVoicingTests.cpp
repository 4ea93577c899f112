/*
 * Plays known signals through a freshly prepared engine and checks how its moving parts behave:
 * ducking, the tone envelope and the cutoffs it drives, the tap's position, the loop stages as
 * repeats pass through them, and the output. A test processes buffers in place, then measures the
 * rendered samples or reads the engine's inner state through Access. That state carries over from
 * one process call to the next, so the tests that play something loud and then silence depend on
 * that order. Where no sample rate is passed, the frame counts are reckoned at 48 kHz.
 */
#include "EngineTestSupport.h"
#include "dsp/Engine.h"
#include "dsp/LoopFilters.h"
#include "dsp/MixAndLimit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace AudioTestSupport;
using namespace EngineTestSupport;
using Access = EngineTestAccess;

namespace
{
    const float minusTenDecibels = juce::Decibels::decibelsToGain (-10.0f);

    // Only the wet signal reaches the output, read straight from the line without feedback.
    Settings plainTap (float delayMs)
    {
        return combine (transparentLoop(), { { "feedback", 0.0f }, { "delayTime", delayMs } });
    }

    juce::AudioBuffer<float> slowlyRising (int numChannels, int numSamples, float start, float slopePerFrame)
    {
        // The slope has to survive float rounding to make each frame larger than the last. Near
        // 0.3 neighbouring floats lie about 3e-8 apart, so a step of 1e-6 does.
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int c = 0; c < numChannels; ++c)
            for (int n = 0; n < numSamples; ++n)
                buffer.setSample (c, n, start + slopePerFrame * (float) n);

        return buffer;
    }

    // A steady 750 Hz tone, 64 samples a cycle at 48 kHz, whose peaks fall on samples: the wet
    // signal's high-pass passes it untouched, where it takes a constant level away.
    constexpr int toneCycle = 64;

    juce::AudioBuffer<float> steadyTone (int numChannels, int numSamples, float amplitude)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        // Taking n modulo the cycle before the sine gives every cycle the same bits, with the
        // peaks at frames 16 and 48 of each.
        for (int c = 0; c < numChannels; ++c)
            for (int n = 0; n < numSamples; ++n)
                buffer.setSample (c, n, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * (n % toneCycle) / toneCycle));

        return buffer;
    }

    // A tone's amplitude from its level over one whole cycle from start on.
    float toneAmplitude (const juce::AudioBuffer<float>& buffer, int channel, int start)
    {
        // A sine's RMS is its amplitude over the square root of two, but only across whole cycles.
        // The window may start at any phase, as long as the level holds steady within it.
        return rms (buffer, channel, start, toneCycle) * juce::MathConstants<float>::sqrt2;
    }

    // How far the tap wavers, frame by frame: its distance behind the write position against the
    // distance the delay time asks for, less the frames grit and the shaper hand it on late by. (The wet
    // signal cannot show it: its high-pass takes a slowly rising probe away.)
    std::pair<float, float> readDisplacementRange (const Settings& settings, double sampleRate, float delayMs)
    {
        const int numSamples = (int) sampleRate;
        auto engine = makePreparedEngine (1, combine (plainTap (delayMs), settings), sampleRate);
        // At 100 ms and 48 kHz this is 4800 frames less the loop's latency.
        const float tapDistance = delayMs * 0.001f * (float) sampleRate - (float) Engine::loopLatencyFrames;
        auto frame = silence (1, 1);
        // Starting each extreme at the opposite end of the float range lets the first measured
        // frame set both.
        float lowest = std::numeric_limits<float>::max(), highest = std::numeric_limits<float>::lowest();

        for (int n = 0; n < numSamples; ++n)
        {
            process (*engine, frame, 1);

            // Leaves the first eighth of a second out of the range, so that start-up does not
            // count. The remaining seven eighths still hold about five cycles of a 6 Hz wow,
            // enough to visit both extremes.
            if (n < numSamples / 8)
                continue;

            // Positive when the tap is closer to the write position than the delay time asks for,
            // negative when it lags further behind.
            const float displacement = tapDistance - Access::tapLag (*engine);
            lowest = juce::jmin (lowest, displacement);
            highest = juce::jmax (highest, displacement);
        }

        return { lowest, highest };
    }
}

//==============================================================================
class EngineSuppression : public ::testing::TestWithParam<std::pair<float, float>>
{};

TEST_P (EngineSuppression, SteadyMinusTenDecibelsSettlesAtItsGain)
{
    const auto [depth, expectedGain] = GetParam();
    auto engine = makePreparedEngine (2, combine (plainTap (10.0f), { { "duckDepth", depth } }));

    // One second lets the envelope settle on the tone's peak, about 0.316. Peaks come every 32
    // frames, far inside the 2400-frame hold, so the envelope does not sag between them.
    auto signal = steadyTone (2, 48000, minusTenDecibels);
    process (*engine, signal);

    // Measures the last whole cycle only, after settling, and allows an error of a thousandth of
    // the expected gain.
    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR (toneAmplitude (signal, c, 48000 - toneCycle) / minusTenDecibels, expectedGain, expectedGain * 1.0e-3f) << depth;
}

// The gains follow from a -30 dB threshold and a ratio of 19 * depth^2 + 1. At depth 1 the 20 dB
// above the threshold shrink to 1 dB, so -10 dB becomes -29 dB: a gain of -19 dB, or 0.1122. At
// depth 0.5 the ratio is 5.75, which leaves 3.48 dB and a gain of -16.52 dB, or 0.1493. At depth 0
// the ratio is 1 and nothing changes.
INSTANTIATE_TEST_SUITE_P (EngineSuppressionDepths, EngineSuppression,
                          ::testing::Values (std::pair { 1.0f, 0.112202f }, std::pair { 0.5f, 0.149250f },
                                             std::pair { 0.25f, 0.286512f }, std::pair { 0.0f, 1.0f }));

TEST (EngineSuppression, EnvelopeHoldsFiftyMillisecondsThenReleases)
{
    auto engine = makePreparedEngine (1, combine (plainTap (10.0f), { { "duckDepth", 1.0f }, { "release", 0.001f } }));

    // A rising level keeps every frame above the envelope, so the hold restarts up to the last one.
    auto playing = slowlyRising (1, 9600, 0.3f, 1.0e-6f);
    process (*engine, playing);
    const float heldEnvelope = Access::duckingEnvelope (*engine);
    // 50 ms at 48 kHz. The counter is still full because the last frame played was also the
    // highest.
    ASSERT_EQ (Access::duckingHoldCounter (*engine), 2400);

    auto frame = silence (1, 1);

    for (int n = 0; n < 2400; ++n)
    {
        process (*engine, frame);
        ASSERT_EQ (Access::duckingEnvelope (*engine), heldEnvelope) << n;
    }

    // The 2400 frames above used up the hold, so this is the first one in which the envelope may
    // fall.
    process (*engine, frame);
    EXPECT_LT (Access::duckingEnvelope (*engine), heldEnvelope);

    // With "release" at 1 ms, 5 ms are five time constants.
    auto fiveMilliseconds = silence (1, 240);
    process (*engine, fiveMilliseconds);
    // Five time constants leave e^-5, about 0.0067 of the held value.
    EXPECT_LT (Access::duckingEnvelope (*engine), heldEnvelope * 0.01f);
}

TEST (EngineSuppression, RepeatsComeBackUpOnlyAfterTheHold)
{
    auto engine = makePreparedEngine (1, combine (plainTap (200.0f), { { "duckDepth", 1.0f }, { "release", 0.001f } }));

    // The delay is 9600 frames, exactly the length of the cleared tail, so the line goes on
    // delivering the steady tone until the buffer ends and any change in its level comes from the
    // ducking.
    constexpr int inputEnd = 24000;
    auto signal = steadyTone (1, 33600, 0.3f);
    signal.clear (0, inputEnd, 33600 - inputEnd);
    process (*engine, signal);

    const float early = toneAmplitude (signal, 0, inputEnd + 100);
    // Both windows lie inside the 2400-frame hold, so the gain must not have moved between them.
    EXPECT_NEAR (toneAmplitude (signal, 0, inputEnd + 2300 - toneCycle) / early, 1.0f, 0.02f);
    // Some 200 frames past the hold, at 48 frames per time constant, the envelope has dropped
    // below the -30 dB threshold and the gain is back at 1. Held at 0.3 the gain was about 0.118,
    // so the tone grows roughly 8.5 times.
    EXPECT_GT (toneAmplitude (signal, 0, inputEnd + 2600) / early, 8.0f);
}

TEST (EngineSuppression, StereoKeysOnTheLouderChannel)
{
    auto engine = makePreparedEngine (2, plainTap (10.0f));
    auto signal = constant (2, 9600, 0.1f);
    juce::FloatVectorOperations::fill (signal.getWritePointer (1), -0.3f, 9600);
    process (*engine, signal);

    // The louder channel is the negative one, so this also shows that the key is a magnitude, and
    // neither the mean nor the sum of the channels.
    EXPECT_NEAR (Access::duckingEnvelope (*engine), 0.3f, 1.0e-4f);
}

//==============================================================================
TEST (EngineToneEnvelope, FullScaleOpensTheLowPassBy5600HertzTimesTheDelayFactor)
{
    for (const float delayMs : { 0.1f, 4000.0f })
    {
        auto engine = makePreparedEngine (2, combine (plainTap (delayMs), { { "cutoff", 1000.0f } }));
        auto signal = constant (2, 24000, 1.0f);
        process (*engine, signal);

        const float kD = LoopFilters::delayFactor (delayMs);
        // The delay factor scales the whole sum of 6600 Hz, the static cutoff as well as the
        // envelope's share.
        EXPECT_NEAR (Access::lowPassCutoff (*engine), (1000.0f + 5600.0f) * kD, 0.5f) << delayMs;
    }
}

TEST (EngineToneEnvelope, DecaysWithAQuarterSecondTimeConstantBackToTheStaticCutoff)
{
    // The repeat of the loud part comes back only after the envelope has been measured.
    constexpr float delayMs = 1000.0f;
    auto engine = makePreparedEngine (1, combine (plainTap (delayMs), { { "cutoff", 1000.0f } }));
    auto loud = constant (1, 4800, 1.0f);
    process (*engine, loud);

    const float start = Access::toneEnvelope (*engine);
    // 12000 frames are a quarter of a second, one time constant, so e^-1 or about 0.368 of the
    // envelope should remain. Only 16800 frames have passed by then, well short of the 48000-frame
    // delay.
    auto quiet = silence (1, 12000);
    process (*engine, quiet);
    EXPECT_NEAR (Access::toneEnvelope (*engine) / start, std::exp (-1.0f), 2.0e-3f);

    // The repeat passes during this stretch and lifts the envelope again, but without feedback it
    // comes only once. About 17 time constants follow it, which bring the remainder far below the
    // 0.01 Hz allowed.
    auto longQuiet = silence (1, 240000);
    process (*engine, longQuiet);
    EXPECT_NEAR (Access::lowPassCutoff (*engine), 1000.0f * LoopFilters::delayFactor (delayMs), 0.01f);
}

TEST (EngineToneEnvelope, CutoffsStayInsideTheirClamps)
{
    // The low-pass is held between 20 Hz and the lower of 20 kHz and 0.45 times the sample rate:
    // 0.45 * 22050 = 9922.5. The high-pass obeys the same rate limit, which bites only at 16 kHz,
    // where 7200 is below the 8000 asked for. Level 1 pushes the envelope's share on top of the
    // cutoff; level 0 adds none.
    const struct
    {
        const char* what;
        double sampleRate;
        Settings settings;
        float level, expectedLowPass, expectedHighPass;
    } cases[] {
        { "floor", 48000.0, { { "cutoff", 20.0f }, { "grit", 1.0f }, { "delayTime", 8000.0f }, { "hpCutoff", 20.0f } }, 0.0f, 20.0f, 20.0f },
        { "ceiling", 48000.0, { { "cutoff", 20000.0f }, { "hpCutoff", 8000.0f } }, 1.0f, 20000.0f, 8000.0f },
        { "low rate", 22050.0, { { "cutoff", 20000.0f }, { "hpCutoff", 8000.0f } }, 1.0f, 9922.5f, 8000.0f },
        { "very low rate", 16000.0, { { "cutoff", 20000.0f }, { "hpCutoff", 8000.0f } }, 1.0f, 7200.0f, 7200.0f },
    };

    for (const auto& c : cases)
    {
        auto engine = makePreparedEngine (1, combine (plainTap (10.0f), c.settings), c.sampleRate);
        auto signal = constant (1, 9600, c.level);
        process (*engine, signal);

        EXPECT_FLOAT_EQ (Access::lowPassCutoff (*engine), c.expectedLowPass) << c.what;
        EXPECT_FLOAT_EQ (Access::highPassCutoff (*engine), c.expectedHighPass) << c.what;
    }
}

//==============================================================================
TEST (EngineReadPosition, WowDepthIsItsSmallestLimitInSamples)
{
    // The limit is 150 samples times the depth, whatever the sample rate, so a depth of 0.15 gives
    // 22.5. A short tap is limited to 80 % of its own distance instead, which keeps it behind the
    // write position.
    const Settings fullWow { { "wowDepth", 1.0f }, { "wowSpeed", 6.0f } };
    const struct
    {
        const char* what;
        Settings settings;
        double sampleRate;
        float delayMs, limit;
    } cases[] {
        { "full depth", fullWow, 48000.0, 100.0f, 150.0f },
        { "same samples at 96 kHz", fullWow, 96000.0, 100.0f, 150.0f },
        { "default depth", { { "wowDepth", 0.15f }, { "wowSpeed", 6.0f } }, 48000.0, 100.0f, 22.5f },
        { "short tap", fullWow, 48000.0, 1.0f, (1.0f * 48.0f - (float) Engine::loopLatencyFrames) * 0.8f },
    };

    for (const auto& c : cases)
    {
        const auto [lowest, highest] = readDisplacementRange (c.settings, c.sampleRate, c.delayMs);
        // The swing must stay within half a sample of the limit and also come within 5 % of it on
        // both sides, so a wow that is too shallow fails as well.
        EXPECT_LE (highest, c.limit + 0.5f) << c.what;
        EXPECT_GE (lowest, -c.limit - 0.5f) << c.what;
        EXPECT_GT (highest, c.limit * 0.95f) << c.what;
        EXPECT_LT (lowest, -c.limit * 0.95f) << c.what;
    }
}

TEST (EngineReadPosition, WithoutWowOrGritTheTapIsExact)
{
    const auto [lowest, highest] = readDisplacementRange ({ { "wowDepth", 0.0f } }, 48000.0, 100.0f);
    EXPECT_NEAR (lowest, highest, 0.05f) << "only rounding of the read position";
}

TEST (EngineReadPosition, WowPhasesAdvanceAtTheSpeedAndItsSway)
{
    auto engine = makePreparedEngine (2, { { "wowSpeed", 6.0f } });
    auto signal = silence (2, 4000);
    process (*engine, signal);

    const auto phases = Access::wowPhases (*engine);
    // Phases count in cycles: 4000 frames at 6 Hz are half of one. The sway runs at 0.163 times
    // the speed, 0.978 Hz, and reaches 0.0815.
    EXPECT_NEAR (phases[0], 0.5f, 5.0e-4f);
    EXPECT_NEAR (phases[1], 4000.0f * 6.0f * 0.163f / 48000.0f, 1.0e-4f);
}

TEST (EngineReadPosition, DriftStaysBoundedAndFollowsTheSeed)
{
    auto first = makePreparedEngine (1);
    auto second = makePreparedEngine (1);
    auto reseeded = makePreparedEngine (1);
    // Every instance starts from the same drift; only a test can give one another seed.
    EngineTestAccess::seedDrift (*reseeded, 99);

    float largest = 0.0f;

    for (int block = 0; block < 400; ++block)
    {
        auto a = silence (1, 512), b = silence (1, 512), c = silence (1, 512);
        process (*first, a);
        process (*second, b);
        process (*reseeded, c);
        // Samples the drift at block ends only, 400 times over about 4.3 seconds.
        largest = juce::jmax (largest, std::abs (Access::driftValue (*first)));
    }

    EXPECT_LT (largest, 1.0f);
    EXPECT_GT (largest, 0.0f);
    EXPECT_EQ (Access::driftValue (*first), Access::driftValue (*second));
    EXPECT_NE (Access::driftValue (*first), Access::driftValue (*reseeded));
}

//==============================================================================
// Loop stages after the low-pass reach the first repeat only through the tone envelope.
struct RepeatShapingCase
{
    const char* what;
    // Two settings for the same stage, each laid over the test's common base, so that the renders
    // differ in nothing else.
    Settings plain, shaped;
};

class EngineRepeatShaping : public ::testing::TestWithParam<RepeatShapingCase>
{};

TEST_P (EngineRepeatShaping, ChangesTheSecondRepeatFarMoreThanTheFirst)
{
    const auto& c = GetParam();
    const Settings base { { "delayTime", 100.0f }, { "feedback", 0.8f }, { "grit", 0.0f }, { "wowDepth", 0.0f }, { "cutoff", 4000.0f }, { "dryWet", 1.0f } };

    const auto render = [&] (const Settings& settings) {
        auto engine = makePreparedEngine (1, combine (base, settings));
        auto signal = noise (1, 16000, 17, 0.5f);
        // Leaves a 10 ms burst, much shorter than the 4800-frame delay, so the repeats at 4800 and
        // 9600 stay apart.
        signal.clear (0, 480, 16000 - 480);
        process (*engine, signal);
        return signal;
    };

    const auto plain = render (c.plain), shaped = render (c.shaped);
    const float first = relativeDifference (plain, shaped, 0, 4800, 600);
    // This window ends at 11200, before the third repeat at 14400.
    const float second = relativeDifference (plain, shaped, 0, 9600, 1600);

    EXPECT_LT (first, 0.1f) << c.what;
    EXPECT_GT (second, 0.3f) << c.what;
    EXPECT_GT (second, first * 5.0f) << c.what;
}

// The damping pair keeps diffusion at 0.3 on both sides, because damping has no effect without it.
INSTANTIATE_TEST_SUITE_P (
    EngineRepeatShapingStages, EngineRepeatShaping,
    ::testing::Values (RepeatShapingCase { "bright", { { "hpCutoff", 35.0f } }, { { "hpCutoff", 3000.0f } } },
                       RepeatShapingCase { "diffusion", { { "diffusion", 0.0f } }, { { "diffusion", 1.0f } } },
                       RepeatShapingCase { "damping", { { "diffusion", 0.3f }, { "damping", 20000.0f } }, { { "diffusion", 0.3f }, { "damping", 300.0f } } }));

TEST (EngineRepeatShaping, DampingIsSilentWithoutDiffusion)
{
    const auto render = [] (float damping) {
        auto engine = makePreparedEngine (2, { { "diffusion", 0.0f }, { "damping", damping }, { "feedback", 0.8f } });
        auto signal = noise (2, 24000, 23);
        process (*engine, signal);
        return signal;
    };

    // Bit equality across such distant damping values rules out even a rounding difference leaking
    // into the loop.
    EXPECT_TRUE (bitIdentical (render (20000.0f), render (200.0f)));
}

//==============================================================================
TEST (EngineOutput, DryOnlyStillSoftLimitsPeaks)
{
    auto engine = makePreparedEngine (2, { { "dryWet", 0.0f }, { "feedback", 0.9f } });
    // Peaks of 1.5 reach past full scale, and the copy keeps the input for comparison, since
    // processing overwrites its buffer.
    const auto input = noise (2, 9600, 31, 1.5f);
    auto output = input;
    process (*engine, output);

    // The comparison starts at frame 0, so a dry-only mix has to hold from the very first sample,
    // without a fade.
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < input.getNumSamples(); ++n)
            ASSERT_EQ (output.getSample (c, n), MixAndLimit::softLimit (input.getSample (c, n))) << c << ", " << n;
}

TEST (EngineOutput, NonFiniteInputSamplesAreTreatedAsSilence)
{
    // Keeps many stages with memory running, and a 144-frame delay with high feedback recirculates
    // whatever gets into the line dozens of times within the buffer.
    const Settings busy { { "grit", 0.7f }, { "diffusion", 0.6f }, { "duckDepth", 0.8f }, { "feedback", 0.9f }, { "delayTime", 3.0f }, { "width", 0.5f } };
    auto hostile = noise (2, 9600, 41);
    auto clean = hostile;
    const float nonFinite[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };

    // The step is odd and leaves remainder 1 when divided by 3, so channel and kind of value
    // change each time: infinity on channel 0 at 100, minus infinity on channel 1 at 1097, NaN on
    // channel 0 at 2094. The ten places cover all six pairings.
    for (int n = 100; n < 9600; n += 997)
    {
        hostile.setSample (n % 2, n, nonFinite[(size_t) n % 3]);
        clean.setSample (n % 2, n, 0.0f);
    }

    auto a = makePreparedEngine (2, busy);
    auto b = makePreparedEngine (2, busy);
    process (*a, hostile);
    process (*b, clean);

    // One bad sample kept in a filter, an envelope or the line would make later frames differ too,
    // so equality over the whole buffer shows that none was.
    EXPECT_TRUE (bitIdentical (hostile, clean));
}
