/*
 * Pins the arithmetic of a delay effect's signal stages to known numbers: the grit and shaper
 * curves, filter cutoffs, feedback damping, output mix and limiter, ducking, wow and drift, and
 * reads from the delay line. The functions are called directly with plain values, so no audio
 * processor is set up. The grit tests climb from the drive settings and the bare curve, through
 * its average between two samples, to the finished stage reached through StageTestSupport. Exact
 * comparisons stand where a value must pass unchanged or two routes must agree; near ones leave
 * room for single-precision rounding.
 */
#include "dsp/DelayLine.h"
#include "dsp/Ducking.h"
#include "dsp/FeedbackDamping.h"
#include "dsp/GritCurve.h"
#include "dsp/LoopFilters.h"
#include "dsp/MixAndLimit.h"
#include "dsp/Phase.h"
#include "dsp/ShaperCurve.h"
#include "dsp/WowAndDrift.h"
#include "StageTestSupport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

//==============================================================================
TEST (SignalStageGrit, FullAmountDrivesBlendsAndTrims)
{
    // These are the two ends of the amount range. ShapesTheTapByAmount relies on a straight line
    // between them: half the amount means a drive of 3.75, a blend of 0.635 and a make-up of 0.94.
    const auto shape = GritCurve::shape (1.0f);
    EXPECT_FLOAT_EQ (shape.drive, 6.5f);
    EXPECT_FLOAT_EQ (shape.blend, 0.82f);
    EXPECT_FLOAT_EQ (shape.makeUp, 0.88f);

    // Zero amount still leaves a blend of 0.45, so these settings alone would not make the stage
    // transparent; IsTransparentUpToATenthOfAPercent covers the bypass that does.
    const auto none = GritCurve::shape (0.0f);
    EXPECT_FLOAT_EQ (none.drive, 1.0f);
    EXPECT_FLOAT_EQ (none.blend, 0.45f);
    EXPECT_FLOAT_EQ (none.makeUp, 1.0f);
}

TEST (SignalStageGrit, CurveIsAsymmetricAndBounded)
{
    // The negative half is atan (t) * 2 / pi, which gives -0.5 at -1; the positive half is tanh
    // (t), which gives 0.761594 at 1.
    EXPECT_NEAR (GritCurve::curve (-1.0f), -0.5f, 1.0e-6f);
    EXPECT_NEAR (GritCurve::curve (1.0f), 0.761594f, 1.0e-6f);

    // The negative half starts with slope 2/pi, the positive half with slope 1.
    EXPECT_NEAR (GritCurve::curve (-1.0e-4f) / -1.0e-4f, 0.63662f, 1.0e-4f);
    EXPECT_NEAR (GritCurve::curve (1.0e-4f) / 1.0e-4f, 1.0f, 1.0e-4f);

    // Both halves approach 1 in size, so rounding may land on the bound itself, and the checks
    // allow equality. The largest finite float shows that huge input does not overflow into
    // something else.
    for (const float t : { 1.0e3f, 1.0e30f, std::numeric_limits<float>::max() })
    {
        EXPECT_LE (GritCurve::curve (t), 1.0f);
        EXPECT_GE (GritCurve::curve (-t), -1.0f);
    }
}

// Each curve averaged between consecutive samples against the same average in double precision,
// from its antiderivative: pairs of every sign and spacing, from a step too small to divide by up
// to the full swing, at magnitudes from tiny to far beyond the curve's knee; and lanes of every
// kind at once (on either side, across zero, a pair too close to divide), each as it is alone;
// one float gives every pair the bits the lanes give it.
TEST (SignalStageCurves, AverageBetweenSamplesWithinTheirBound)
{
    using Average = Lanes::Float4 (*) (Lanes::Float4, Lanes::Float4);
    using AverageOfOne = float (*) (float, float);
    constexpr double pi = 3.141592653589793;
    // The logarithm of cosh, written without forming cosh, which grows as fast as e^|t|. It is 0
    // at t = 0, as is the antiderivative of the atan half, so the two join there and a pair across
    // zero can be subtracted like any other.
    const auto logCosh = [] (double t) { return std::abs (t) + std::log1p (std::exp (-2.0 * std::abs (t))) - std::log (2.0); };

    const struct
    {
        const char* name;
        std::function<double (double)> curve, antiderivative;
        Average averaged;
        AverageOfOne averagedOne;
    } curves[] {
        { "grit", [] (double t) { return t >= 0.0 ? std::tanh (t) : std::atan (t) * 2.0 / pi; },
          [&] (double t) { return t >= 0.0 ? logCosh (t) : (t * std::atan (t) - 0.5 * std::log1p (t * t)) * 2.0 / pi; },
          GritCurve::averaged<Lanes::Float4>, GritCurve::averaged<float> },
        { "shaper", [] (double t) { return std::tanh (t); }, logCosh, ShaperCurve::tanhAveraged<Lanes::Float4>, ShaperCurve::tanhAveraged<float> },
    };

    // Each entry is one sample and the distances at which its partner is placed, on both sides of
    // it.
    std::vector<std::pair<double, std::vector<double>>> pairs;

    for (double b = -40.0; b <= 40.0; b += 0.0173)
        pairs.push_back ({ b, { 0.0, 1.0e-7, 1.0e-6, 3.0e-6, 1.0e-5, 1.0e-4, 1.0e-3, 0.01, 0.1, 0.5, 2.0, 13.0 } });

    // Near zero, where the halves meet and the antiderivative is nearly flat.
    for (double b = -1.0e-3; b <= 1.0e-3; b += 1.3e-6)
        pairs.push_back ({ b, { 1.0e-6, 1.0e-5, 1.0e-4, 1.0e-3 } });

    for (const auto& c : curves)
    {
        double worst = 0.0;

        for (const auto& [b, steps] : pairs)
            for (const double step : steps)
                for (const double sign : { 1.0, -1.0 })
                {
                    const auto a = (float) (b + sign * step), bFloat = (float) b;
                    // The mean of a curve between two points is the difference of its
                    // antiderivative divided by the distance. It is taken from the values after
                    // rounding to float, since those are what the tested code receives. Near 40
                    // floats lie about 3.8e-6 apart, so a step of 1e-6 can vanish; the mean is
                    // then the curve's own value, and dividing would give 0 / 0.
                    const double exact = (double) a == (double) bFloat ? c.curve ((double) a)
                                                                       : (c.antiderivative ((double) a) - c.antiderivative ((double) bFloat)) / ((double) a - (double) bFloat);
                    const float got = c.averaged (Lanes::splat<Lanes::Float4> (a), Lanes::splat<Lanes::Float4> (bFloat))[0];
                    worst = std::max (worst, std::abs (got - exact));
                    ASSERT_NEAR (got, exact, 1.0e-6) << c.name << " between " << a << " and " << bFloat;
                    // Compares bit patterns, not values, so that even zeros of opposite sign would
                    // count as a difference between the one-float and the four-lane route.
                    ASSERT_EQ (Lanes::bitsOf (c.averagedOne (a, bFloat)), Lanes::bitsOf (got)) << c.name << " of one float between " << a << " and " << bFloat;
                }

        // Reached only when the whole sweep for this curve has passed, as a failed ASSERT leaves
        // the test at once.
        std::printf ("[ curves   ] %s: averaged curve within %.3g of the exact average\n", c.name, worst);

        // From the first lane to the last: both positive, both negative, across zero, and equal.
        // Each result must match that of the same pair filling all four lanes, so no lane may be
        // affected by its neighbours' route.
        const Lanes::Float4 a { 0.5f, -0.5f, 0.25f, 0.3f }, b { 0.7f, -2.2f, -0.25f, 0.3f };
        const auto mixed = c.averaged (a, b);

        for (int lane = 0; lane < Lanes::width; ++lane)
            EXPECT_EQ (mixed[lane], c.averaged (Lanes::splat<Lanes::Float4> (a[lane]), Lanes::splat<Lanes::Float4> (b[lane]))[0]) << c.name << ", lane " << lane;
    }
}

// The grit stage sorts the steps of a vector whose lanes take different ways to their average
// and works each out only the way it takes: every step takes exactly one way, and that way alone
// gives it exactly what the curve averaged four lanes at a time gives.
TEST (SignalStageGrit, EachStepTakesOneWayThatGivesItsAverageExactly)
{
    std::array<int, GritCurve::stepWays> taken {};
    // The fixed seed draws the same pairs on each run, so the counts checked at the end do not
    // vary.
    juce::Random random (7);

    for (int i = 0; i < 20000; ++i)
    {
        // One pair in four is drawn from within 0.3 of zero. From the wide range alone, both
        // values would fall there with a chance of (0.3 / 16)^2, or about 5 times in 15000 pairs,
        // too few for the count of 100 asked for below.
        const float scale = i % 4 == 0 ? 0.3f : 16.0f;
        const float a = (random.nextFloat() * 2.0f - 1.0f) * scale, b = (random.nextFloat() * 2.0f - 1.0f) * scale;
        const auto ways = GritCurve::stepWaysOf (Lanes::splat<Lanes::Float4> (a), Lanes::splat<Lanes::Float4> (b));
        int waysTaken = 0;

        for (size_t way = 0; way < ways.size(); ++way)
        {
            // All four lanes hold the same pair, so the mask of the first lane speaks for the
            // vector.
            if (ways[way][0] == 0)
                continue;

            ++waysTaken;
            ++taken[way];
            const auto av = Lanes::splat<Lanes::Float4> (a), bv = Lanes::splat<Lanes::Float4> (b);
            // The caller supplies the difference a - b as well. The comparison is exact, because
            // sorting the steps must not change the sound by even one rounding.
            ASSERT_EQ (GritCurve::averageTaking ((GritCurve::Step) way, av, bv, av - bv)[0], GritCurve::averaged (av, bv)[0]) << a << " " << b;
        }

        ASSERT_EQ (waysTaken, 1) << a << " " << b;
    }

    // Guards the test itself: a way that was seldom drawn would have been compared too rarely for
    // the checks above to mean much.
    for (size_t way = 0; way < taken.size(); ++way)
        EXPECT_GT (taken[way], 100) << "way " << way << " hardly taken: the draw misses it";
}

TEST (SignalStageGrit, ShapesTheTapByAmount)
{
    // The output is makeUp * ((1 - blend) * y + blend * curve (drive * y)). For 0.5 at full amount
    // that is 0.88 * (0.18 * 0.5 + 0.82 * tanh (3.25)) = 0.7986. The same size with a negative
    // sign goes through the atan half and reaches only 0.6637.
    const struct
    {
        float y, amount, expected;
    } cases[] {
        { 0.5f, 1.0f, 0.798633f },
        { -0.5f, 1.0f, -0.663674f },
        { 0.2f, 0.41f, 0.403176f },
        { -1.0f, 0.5f, -0.840972f },
        { 1.0f, 0.5f, 0.939340f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (StageTestSupport::grit (c.y, c.amount), c.expected, 2.0e-6f) << c.y << " at " << c.amount;
}

TEST (SignalStageGrit, IsTransparentUpToATenthOfAPercent)
{
    for (const float y : { -0.7f, 0.3f, 1.5f })
    {
        // Exact equality, since the stage must hand the sample through and not compute it. With
        // the settings for zero amount, 0.3 would come out as 0.55 * 0.3 + 0.45 * tanh (0.3),
        // about 0.296.
        EXPECT_EQ (StageTestSupport::grit (y, 0.0f), y);
        EXPECT_EQ (StageTestSupport::grit (y, 0.001f), y);
        EXPECT_NE (StageTestSupport::grit (y, 0.0011f), y);
    }
}

//==============================================================================
TEST (SignalStageCutoff, DelayFactorRunsFromOneToThirtyFivePercent)
{
    EXPECT_FLOAT_EQ (LoopFilters::delayFactor (0.1f), 1.0f);
    EXPECT_NEAR (LoopFilters::delayFactor (8000.0f), 0.35f, 1.0e-6f);
    // 4000.05 ms is halfway between 0.1 and 8000, and 0.675 is halfway between 1 and 0.35, so the
    // factor falls in a straight line with the delay time.
    EXPECT_NEAR (LoopFilters::delayFactor (4000.05f), 0.675f, 1.0e-6f);
}

TEST (SignalStageCutoff, GritDarkensAndTheEnvelopeOpens)
{
    // Full grit multiplies the cutoff by 0.7. A full envelope adds 5600 Hz to a cutoff of 1000,
    // and the delay factor scales that share too: 5600 * 0.35 = 1960. The last case gives 20 *
    // 0.35 * 0.7 = 4.9, which shows that the result is not held at 20 Hz.
    const struct
    {
        const char* what;
        float delayMs, cutoff, grit, envelope, expected;
    } cases[] {
        { "static", 0.1f, 1000.0f, 0.0f, 0.0f, 1000.0f },
        { "longest delay", 8000.0f, 1000.0f, 0.0f, 0.0f, 350.0f },
        { "full grit", 0.1f, 1000.0f, 1.0f, 0.0f, 700.0f },
        { "full envelope", 0.1f, 1000.0f, 0.0f, 1.0f, 6600.0f },
        { "envelope share follows the delay factor", 8000.0f, 1000.0f, 0.0f, 1.0f, 350.0f + 1960.0f },
        { "everything", 8000.0f, 20.0f, 1.0f, 0.0f, 4.9f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (LoopFilters::lowPassCutoff (c.delayMs, c.cutoff, c.grit, c.envelope), c.expected, c.expected * 1.0e-5f) << c.what;
}

TEST (SignalStageCutoff, StaysBelowHalfTheSampleRateWhereTheFullBandWouldNot)
{
    EXPECT_EQ (LoopFilters::maximumCutoff (44100.0f), 20000.0f);
    EXPECT_EQ (LoopFilters::maximumCutoff (192000.0f), 20000.0f);

    // At 40000 Hz a fixed limit of 20000 would sit exactly on half the sample rate, where the
    // filter's tangent has no finite value; hence the strict comparison.
    for (const float sampleRate : { 22050.0f, 32000.0f, 40000.0f, 44000.0f })
    {
        EXPECT_LT (LoopFilters::maximumCutoff (sampleRate), sampleRate * 0.5f);
        EXPECT_GE (LoopFilters::maximumCutoff (sampleRate), sampleRate * 0.4f) << "the filter should still reach high";
    }
}

//==============================================================================
TEST (SignalStageDamping, CoefficientFollowsTheCornerAndIsClamped)
{
    // The coefficient is exp (-2 pi * dampingHz / sampleRate), held between 0.01 and 0.99. 200 Hz
    // at 192 kHz would give 0.9935 and 20 kHz at 22.05 kHz would give 0.0033, so these two rows
    // show the limits at work.
    const struct
    {
        float dampingHz, sampleRate, expected;
    } cases[] {
        { 20000.0f, 48000.0f, 0.072949f },
        { 200.0f, 48000.0f, 0.974160f },
        { 200.0f, 192000.0f, 0.99f },
        { 20000.0f, 22050.0f, 0.01f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (FeedbackDamping::coefficientFor (c.dampingHz, c.sampleRate), c.expected, 1.0e-5f)
            << c.dampingHz << " Hz at " << c.sampleRate;
}

//==============================================================================
TEST (SignalStageOutput, MixDucksOnlyTheWetPart)
{
    // The arguments are wet, dry, mix and ducking gain. With no wet signal in the mix, even a gain
    // of 0.1 leaves the dry 0.4 alone.
    EXPECT_FLOAT_EQ (MixAndLimit::mix (0.8f, 0.4f, 0.0f, 0.1f), 0.4f);
    EXPECT_FLOAT_EQ (MixAndLimit::mix (0.8f, 0.4f, 1.0f, 0.5f), 0.4f);
    // Wet is 0.8 * 0.25 * 0.5 = 0.1 and dry is 0.4 * 0.75 = 0.3.
    EXPECT_FLOAT_EQ (MixAndLimit::mix (0.8f, 0.4f, 0.25f, 0.5f), 0.1f + 0.3f);
}

TEST (SignalStageOutput, LimiterBendsAboveTheKneeAndKeepsTheSign)
{
    // Above the knee the values follow 0.92 + 0.08 * tanh (3 * (x - 0.92)): an input of 1.5 gives
    // 0.92 + 0.08 * tanh (1.74) = 0.9952.
    const std::pair<float, float> cases[] { { 0.95f, 0.927181f }, { 1.5f, 0.995218f }, { 2.0f, 0.999755f } };

    for (const auto& [input, expected] : cases)
    {
        EXPECT_NEAR (MixAndLimit::softLimit (input), expected, 1.0e-6f) << input;
        EXPECT_NEAR (MixAndLimit::softLimit (-input), -expected, 1.0e-6f) << -input;
    }

    // The knee itself still belongs to the untouched range, and the comparison is exact.
    for (const float untouched : { 0.0f, 0.5f, -0.91f, 0.92f, -0.92f })
        EXPECT_EQ (MixAndLimit::softLimit (untouched), untouched);
}

TEST (SignalStageOutput, LimiterIsContinuousAtTheKneeWithSlopeOfAQuarter)
{
    const float justAbove = std::nextafter (0.92f, 1.0f);
    EXPECT_NEAR (MixAndLimit::softLimit (justAbove), 0.92f, 1.0e-6f);
    // The slope just above the knee is 0.08 * 3 = 0.24, against 1 below it, so the level is
    // continuous there but the slope is not.
    EXPECT_NEAR ((MixAndLimit::softLimit (0.921f) - 0.92f) / 0.001f, 0.24f, 1.0e-3f);
}

TEST (SignalStageOutput, LimiterNeverReachesFullScale)
{
    // From about 3.5 upwards the bend comes within 3e-8 of 1, while floats just below 1 lie 6e-8
    // apart. Rounding alone could therefore give exactly 1, which the strict comparisons forbid,
    // even for infinity.
    for (const float o : { 1.0f, 3.3f, 3.5f, 10.0f, 1.0e30f, std::numeric_limits<float>::infinity() })
    {
        EXPECT_LT (MixAndLimit::softLimit (o), 1.0f) << o;
        EXPECT_GT (MixAndLimit::softLimit (-o), -1.0f) << -o;
    }
}

//==============================================================================
TEST (SignalStageDucking, SteadyMinusTenDecibelsSettlesByDepth)
{
    const float minusTenDecibels = juce::Decibels::decibelsToGain (-10.0f);
    // The expected values fit a threshold of -30 dB and a ratio of 1 + 19 * depth^2. An envelope
    // of -10 dB is 20 dB over; at half depth the ratio is 5.75, so the gain is -20 * (1 - 1 /
    // 5.75) = -16.52 dB.
    const struct
    {
        float depth, expectedGain, expectedDecibels;
    } cases[] {
        { 1.0f, 0.112202f, -19.0f },
        { 0.5f, 0.149250f, -16.5217f },
        { 0.25f, 0.286512f, -10.8571f },
        { 0.0f, 1.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        const float gain = Ducking::curveGain (minusTenDecibels, c.depth);
        EXPECT_NEAR (gain, c.expectedGain, 1.0e-5f) << c.depth;
        EXPECT_NEAR (juce::Decibels::gainToDecibels (gain), c.expectedDecibels, 1.0e-3f) << c.depth;
    }
}

TEST (SignalStageDucking, NothingAtOrBelowTheThresholdAndNothingAtDepthZero)
{
    // 0.0316 lies just under -30 dB, which is a gain of 0.031623. Zero is included because its
    // level in decibels has no finite value, and the gain must still be exactly 1.
    for (const float envelope : { 0.0f, 1.0e-6f, 0.01f, 0.0316f })
        EXPECT_EQ (Ducking::curveGain (envelope, 1.0f), 1.0f) << envelope;

    for (const float envelope : { 0.05f, 0.5f, 1.0f, 4.0f })
        EXPECT_NEAR (Ducking::curveGain (envelope, 0.0f), 1.0f, 1.0e-6f) << envelope;
}

//==============================================================================
TEST (SignalStageDrift, RandomWalkStaysInsideTheUnitInterval)
{
    // The walk is pushed in one direction at every step, its worst case.
    const float largestRandom = std::nextafter (1.0f, 0.0f);

    // juce::Random draws from 0 up to but not including 1, so these two values are the ends of
    // what a step can receive.
    for (const float random : { 0.0f, largestRandom })
    {
        float drift = 0.0f;

        for (int step = 0; step < 100000; ++step)
            drift = WowAndDrift::nextDrift (drift, random);

        EXPECT_LT (std::abs (drift), 1.0f);
        EXPECT_GT (std::abs (drift), 0.99f) << "should settle at its bound of 0.999";
        EXPECT_LE (std::abs (WowAndDrift::driftDisplacement (drift, 1.0f)), 2.5f);
        EXPECT_EQ (WowAndDrift::driftDisplacement (drift, 0.0f), 0.0f);
    }
}

TEST (SignalStageWow, DepthIsTheSmallestOfItsThreeLimits)
{
    // At a quarter of the main cycle with the sway at its peak the displacement is the full limit.
    const struct
    {
        float tapDistance, depthLimit, expected;
    } cases[] {
        { 48000.0f, 150.0f, 150.0f },
        { 48000.0f, 22.5f, 22.5f },
        { 10.0f, 150.0f, 8.0f },
        { 100.0f, 60.0f, 60.0f },
        { 4.8f, 150.0f, 3.84f },
        { 1000.0f, 0.0f, 0.0f },
    };

    // The tolerance scales with the expected value, so the row with no depth demands exactly zero.
    for (const auto& c : cases)
        EXPECT_NEAR (WowAndDrift::wowDisplacement (0.25f, 0.25f, c.tapDistance, c.depthLimit), c.expected, c.expected * 1.0e-5f)
            << c.tapDistance << ", " << c.depthLimit;

    // The sway at its trough leaves 30 % of the depth.
    EXPECT_NEAR (WowAndDrift::wowDisplacement (0.25f, 0.75f, 48000.0f, 150.0f), 45.0f, 1.0e-3f);
    // The main cycle starts at a zero crossing, so there is no displacement even with the sway at
    // its peak.
    EXPECT_NEAR (WowAndDrift::wowDisplacement (0.0f, 0.25f, 48000.0f, 150.0f), 0.0f, 1.0e-4f);
}

TEST (SignalStageWow, PhaseWrapsBelowOne)
{
    EXPECT_FLOAT_EQ (Phase::advance (0.25f, 0.5f), 0.75f);
    // A sum of exactly 1 must become 0, as a phase lies from 0 up to but not including 1.
    EXPECT_FLOAT_EQ (Phase::advance (0.75f, 0.25f), 0.0f);
    EXPECT_FLOAT_EQ (Phase::advance (0.9f, 0.2f), 0.9f + 0.2f - 1.0f);
}

//==============================================================================
TEST (SignalStageDelayLine, ReadPositionIsWrappedIntoTheLine)
{
    // The line is 10 samples long, and positions several lengths away must also come back: -25.5 +
    // 30 = 4.5. For -1e-9, adding 10 rounds to exactly 10 in single precision, one past the last
    // sample, so that case must end at 0.
    const struct
    {
        float position, expected;
    } cases[] {
        { -1.0f, 9.0f },
        { -25.5f, 4.5f },
        { 10.0f, 0.0f },
        { 23.25f, 3.25f },
        { -1.0e-9f, 0.0f },
        { 3.0f, 3.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (LineReading::wrapPosition (c.position, 10), c.expected) << c.position;
}

TEST (SignalStageDelayLine, InterpolatesBetweenNeighboursAndAcrossTheEnd)
{
    const float line[] { 0.0f, 1.0f, 3.0f, -1.0f };

    EXPECT_FLOAT_EQ (LineReading::readInterpolated (line, 4, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ (LineReading::readInterpolated (line, 4, 1.5f), 2.0f);
    // A quarter of the way from 3 to -1 is 3 - 0.25 * 4 = 2.
    EXPECT_FLOAT_EQ (LineReading::readInterpolated (line, 4, 2.25f), 2.0f);
    // Past the last sample the neighbour is the first one, so this is halfway between -1 and 0.
    EXPECT_FLOAT_EQ (LineReading::readInterpolated (line, 4, 3.5f), -0.5f);
}
