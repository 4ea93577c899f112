#include "dsp/Diffuser.h"
#include "dsp/FastMath.h"
#include "EngineTestSupport.h"
#include "dsp/Ducking.h"
#include "dsp/LastResult.h"
#include "StageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// The shortcuts of the signal path against the plain formulas they stand in for: each must
// give the very same bits, not merely close numbers.

namespace
{
    bool sameBits (float a, float b)
    {
        return std::memcmp (&a, &b, sizeof (float)) == 0;
    }

    // The ducking curve evaluated in full, with no early exits, on the same logarithm and power.
    float plainDuckingGain (float envelope, float depth)
    {
        const float level = 20.0f * FastMath::log10 (std::max (envelope, 0.0001f));
        float curved = level;

        if (level > -30.0f)
            curved = (level + 30.0f) / (depth * depth * 19.0f + 1.0f) - 30.0f;

        return FastMath::exp10 ((curved - level) * 0.05f);
    }

    std::vector<float> envelopesAcrossTheRange()
    {
        std::vector<float> envelopes { 0.0f, 0.0001f, 2.0f };

        for (float e = 1.0e-5f; e < 2.0f; e *= 1.0007f)
            envelopes.push_back (e);

        // Either side of the quiet shortcut, and of the curve's threshold near 0.0316.
        for (const float edge : { Ducking::envelopeBelowThreshold, 0.031622777f })
        {
            float below = edge, above = edge;

            for (int step = 0; step < 64; ++step)
            {
                envelopes.push_back (below = std::nextafter (below, 0.0f));
                envelopes.push_back (above = std::nextafter (above, 1.0f));
            }
        }

        return envelopes;
    }

    struct CountingSquare
    {
        int calls = 0;

        float operator() (float x, float y)
        {
            ++calls;
            return x * x + y;
        }
    };

    void processSilence (EngineTestSupport::EngineRig& engine, int numChannels, int numSamples)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        buffer.clear();
        engine.process (buffer.getArrayOfWritePointers(), numChannels, numSamples, engine.settings);
    }

    // Phases of a fresh chain after the given number of active frames.
    std::array<float, 4> phasesAfter (int frames)
    {
        DiffuserChain chain;

        for (int n = 0; n < frames; ++n)
            StageTestSupport::process (chain, 0.0f, 1.0f, 48000.0f);

        return { chain[0].phase, chain[1].phase, chain[2].phase, chain[3].phase };
    }

    std::array<float, 4> phasesOf (const DiffuserChain& chain)
    {
        return { chain[0].phase, chain[1].phase, chain[2].phase, chain[3].phase };
    }
}

TEST (FastPath, DuckingGainShortcutsGiveTheFullCurvesBits)
{
    for (const float depth : { 0.001f, 0.25f, 0.5f, 1.0f })
        for (const float envelope : envelopesAcrossTheRange())
            ASSERT_TRUE (sameBits (Ducking::curveGain (envelope, depth), plainDuckingGain (envelope, depth)))
                << "envelope " << envelope << ", depth " << depth;
}

// Without depth the full curve is 1 but for the rounding of its logarithm; the shortcut gives 1.
TEST (FastPath, DuckingWithoutDepthIsExactlyUnity)
{
    for (const float envelope : envelopesAcrossTheRange())
    {
        ASSERT_EQ (Ducking::curveGain (envelope, 0.0f), 1.0f) << envelope;
        ASSERT_NEAR (plainDuckingGain (envelope, 0.0f), 1.0f, 3.0e-7f) << envelope;
    }
}

// Four frames at a time, with the last four's gains taken again while the arguments repeat:
// every frame still gets its own curve's bits, through holds, steps, depths and odd counts.
TEST (FastPath, DuckingGainsFourFramesAtATimeGiveEachFramesOwnCurve)
{
    const auto across = envelopesAcrossTheRange();
    std::vector<float> envelopes, depths;

    for (size_t n = 0; n < across.size(); ++n)
    {
        const size_t repeats = n % 7 == 0 ? 9 : 1; // a hold keeps the envelope still
        envelopes.insert (envelopes.end(), repeats, across[n]);
        depths.insert (depths.end(), repeats, n % 500 < 250 ? 1.0f : (float) (n % 4) * 0.25f);
    }

    envelopes.resize (envelopes.size() + Lanes::width);
    depths.resize (envelopes.size());
    std::vector<float> gains (envelopes.size());
    Ducking ducking;

    for (size_t done = 0, count = 1; done + Lanes::width < envelopes.size(); done += count, count = count % 33 + 1)
        ducking.curveGains ({ nullptr, nullptr, &depths[done], &envelopes[done], &gains[done], (int) std::min (count, envelopes.size() - Lanes::width - done) });

    for (size_t n = 0; n + Lanes::width < envelopes.size(); ++n)
        ASSERT_TRUE (sameBits (gains[n], Ducking::curveGain (envelopes[n], depths[n])))
            << "frame " << n << ", envelope " << envelopes[n] << ", depth " << depths[n];
}

TEST (FastPath, LastResultRecomputesOnlyWhenAnArgumentsBitsChange)
{
    LastResult<2> last;
    CountingSquare square;

    EXPECT_EQ (last (square, 3.0f, 1.0f), 10.0f);
    EXPECT_EQ (last (square, 3.0f, 1.0f), 10.0f);
    EXPECT_EQ (square.calls, 1);

    EXPECT_EQ (last (square, 3.0f, 2.0f), 11.0f);
    EXPECT_EQ (last (square, 2.0f, 2.0f), 6.0f);
    EXPECT_EQ (square.calls, 3);

    // Equal as numbers, different as bits: a function may tell them apart (1 / x does).
    last (square, 0.0f, 1.0f);
    last (square, -0.0f, 1.0f);
    EXPECT_EQ (square.calls, 5);
}

TEST (FastPath, ChainInStepFollowsTheSweepOfItsLeaderToTheBit)
{
    DiffuserChain leader, follower, alone;
    juce::Random random (9);
    const auto increments = leader.phaseIncrements (44100.0f);
    const float gain = Diffuser::allPassGain (0.8f);

    for (int n = 0; n < 5000; ++n)
    {
        const float x = random.nextFloat() * 2.0f - 1.0f;
        ASSERT_TRUE (leader.inStepWith (follower));

        const auto sweep = StageTestSupport::advanceSweep (leader, increments);
        follower.followSweep (leader);

        leader.process (x, gain, sweep);
        const float shared = follower.process (x, gain, sweep);
        const float plain = StageTestSupport::process (alone, x, 0.8f, 44100.0f);

        ASSERT_TRUE (sameBits (shared, plain)) << "frame " << n;
    }

    for (size_t i = 0; i < alone.size(); ++i)
    {
        EXPECT_EQ (follower[i].buffer, alone[i].buffer);
        EXPECT_EQ (follower[i].writeIndex, alone[i].writeIndex);
        EXPECT_TRUE (sameBits (follower[i].phase, alone[i].phase));
    }
}

TEST (FastPath, ChainsOutOfStepEachKeepTheirOwnPhases)
{
    DiffuserChain a, b;
    EXPECT_TRUE (a.inStepWith (b));

    StageTestSupport::process (a, 0.5f, 1.0f, 48000.0f);
    EXPECT_FALSE (a.inStepWith (b));
}

// A host that hands a stereo instance a one-channel buffer runs only the first diffuser;
// afterwards the second must not take over the first one's phases.
TEST (FastPath, SecondDiffuserOnlyAdvancesInFramesThatUseIt)
{
    auto engine = EngineTestSupport::makePreparedEngine (2, { { "diffusion", 1.0f } }, 48000.0);

    processSilence (*engine, 1, 256);
    processSilence (*engine, 2, 300);

    EXPECT_EQ (phasesOf (EngineTestAccess::firstChannelDiffuser (*engine)), phasesAfter (556));
    EXPECT_EQ (phasesOf (EngineTestAccess::otherChannelsDiffuser (*engine)), phasesAfter (300));
}
