/*
 * Checks the diffuser as a single stage, as a chain of four and inside a stereo engine. Stage and
 * chain tests push samples through one at a time; the reset, bypass, freeze and stereo tests then
 * compare the stored state with sameState. Comparisons are exact where two runs must do the same
 * arithmetic, and tolerances appear where a moving delay, rounding or an approximated sine comes
 * in.
 */
#include "EngineTestSupport.h"
#include "dsp/Diffuser.h"
#include "StageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    constexpr float sampleRate = 48000.0f;

    // Running the stage changes its state, so this is a true impulse response only for a stage
    // that has not run yet.
    std::vector<float> impulseResponse (DiffuserStage& stage, float gain, int length)
    {
        std::vector<float> response;

        for (int n = 0; n < length; ++n)
            response.push_back (StageTestSupport::process (stage, n == 0 ? 1.0f : 0.0f, gain, sampleRate));

        return response;
    }

    // Energy-weighted centre of a stretch of the response.
    float centreOfEnergy (const std::vector<float>& response, int start, int end)
    {
        double weighted = 0.0, total = 0.0;

        for (int n = start; n < end; ++n)
        {
            const double energy = (double) response[(size_t) n] * response[(size_t) n];
            weighted += energy * n;
            total += energy;
        }

        // A stretch of pure silence gives 0 / 0, a NaN, which fails the EXPECT_NEAR it is handed
        // to.
        return (float) (weighted / total);
    }

    // Length and rate are not compared directly, though buffers of different sizes count as
    // unequal.
    bool sameState (const DiffuserChain& a, const DiffuserChain& b)
    {
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].buffer != b[i].buffer || a[i].writeIndex != b[i].writeIndex || a[i].phase != b[i].phase)
                return false;

        return true;
    }
}

TEST (Diffuser, PreparesFourStagesOfFixedLengthAndRate)
{
    DiffuserChain chain;

    const std::pair<int, float> settings[] { { 557, 0.35f }, { 893, 0.57f }, { 1123, 0.79f }, { 1399, 1.11f } };

    for (size_t i = 0; i < chain.size(); ++i)
    {
        EXPECT_EQ (chain[i].length, settings[i].first);
        EXPECT_EQ (chain[i].buffer, std::vector<float> ((size_t) settings[i].first, 0.0f));
        EXPECT_FLOAT_EQ (chain[i].rate, settings[i].second);
        EXPECT_EQ (chain[i].writeIndex, 0);
        EXPECT_EQ (chain[i].phase, 0.0f);
    }
}

TEST (Diffuser, StageAnswersAnImpulseWithMinusGainThenEchoesHalfItsLengthApart)
{
    DiffuserStage stage;
    stage.prepare (557, 0.35f);
    const auto response = impulseResponse (stage, 0.62f, 1200);

    EXPECT_EQ (response[0], -0.62f);
    // Half of 557 is 278.5, so echoes fall near 278.5, 557 and 835.5. The windows split roughly
    // midway between them, and the tolerance grows by one sample per echo because the sweep shifts
    // the delay on every pass.
    EXPECT_NEAR (centreOfEnergy (response, 1, 420), 278.5f, 1.0f);
    EXPECT_NEAR (centreOfEnergy (response, 420, 700), 557.0f, 2.0f);
    EXPECT_NEAR (centreOfEnergy (response, 700, 980), 835.5f, 3.0f);

    // Between the echoes the stage is silent.
    for (int n = 1; n < 270; ++n)
        ASSERT_EQ (response[(size_t) n], 0.0f) << n;
}

TEST (Diffuser, StageWithoutMemoryPassesItsInput)
{
    // Without a call to prepare the stage has no delay line, and its phase must then stand still
    // too.
    DiffuserStage stage;
    EXPECT_EQ (StageTestSupport::process (stage, 0.3f, 0.62f, sampleRate), 0.3f);
    EXPECT_EQ (stage.phase, 0.0f);
}

TEST (Diffuser, ResetReturnsTheChainToItsFreshState)
{
    DiffuserChain chain;
    const DiffuserChain fresh;

    for (int n = 0; n < 2000; ++n)
        StageTestSupport::process (chain, 0.5f, 0.9f, sampleRate);

    // Shows that the run really changed the chain; otherwise the check after reset would prove
    // nothing.
    EXPECT_FALSE (sameState (chain, fresh));
    chain.reset();
    EXPECT_TRUE (sameState (chain, fresh));
}

TEST (Diffuser, ChainGainFollowsDiffusion)
{
    for (const float diffusion : { 1.0f, 0.5f })
    {
        DiffuserChain chain;
        const float g = diffusion * 0.62f;
        // An impulse leaves each fresh stage times -g at once, and four minus signs cancel:
        // diffusion 0.5 gives g = 0.31 and an output of about 0.00924.
        EXPECT_NEAR (StageTestSupport::process (chain, 1.0f, diffusion, sampleRate), g * g * g * g, 1.0e-7f) << diffusion;
    }
}

TEST (Diffuser, IsBypassedExactlyAtOneThousandthAndBelow)
{
    DiffuserChain chain;
    const auto untouched = chain;

    for (const float diffusion : { 0.0f, 0.0005f, 0.001f })
    {
        EXPECT_EQ (StageTestSupport::process (chain, 0.25f, diffusion, sampleRate), 0.25f);
        EXPECT_TRUE (sameState (chain, untouched)) << diffusion;
    }

    // Just above the threshold a fresh chain's first output is 0.25 times g to the fourth,
    // practically zero, so it cannot be mistaken for the input.
    EXPECT_NE (StageTestSupport::process (chain, 0.25f, 0.0011f, sampleRate), 0.25f);
    EXPECT_FALSE (sameState (chain, untouched));
}

TEST (Diffuser, TurnedDownItFreezesAndTurnedUpItContinues)
{
    DiffuserChain paused, continuous;
    const auto input = AudioTestSupport::noise (1, 6000, 21);

    for (int n = 0; n < 3000; ++n)
    {
        StageTestSupport::process (paused, input.getSample (0, n), 0.8f, sampleRate);
        StageTestSupport::process (continuous, input.getSample (0, n), 0.8f, sampleRate);
    }

    const auto frozen = paused;

    // The constant 0.5 differs from the noise, so any of it written into the buffers would show up
    // here or in the output later.
    for (int n = 0; n < 5000; ++n)
        StageTestSupport::process (paused, 0.5f, 0.0f, sampleRate);

    EXPECT_TRUE (sameState (paused, frozen));

    // The continuous chain got nothing during the pause, so both resume at frame 3000 and must
    // agree to the bit.
    for (int n = 3000; n < 6000; ++n)
        ASSERT_EQ (StageTestSupport::process (paused, input.getSample (0, n), 0.8f, sampleRate),
                   StageTestSupport::process (continuous, input.getSample (0, n), 0.8f, sampleRate))
            << n;
}

TEST (Diffuser, StereoEngineDiffusesBothChannelsAlike)
{
    using namespace AudioTestSupport;
    using namespace EngineTestSupport;
    auto engine = makePreparedEngine (2, { { "diffusion", 1.0f }, { "feedback", 0.6f } });

    // The same signal on both sides stays the same on both sides.
    auto signal = noise (1, 9600, 4);
    juce::AudioBuffer<float> stereo (2, 9600);
    stereo.copyFrom (0, 0, signal, 0, 0, 9600);
    stereo.copyFrom (1, 0, signal, 0, 0, 9600);
    process (*engine, stereo);

    EXPECT_TRUE (sameState (EngineTestAccess::firstChannelDiffuser (*engine),
                            EngineTestAccess::otherChannelsDiffuser (*engine)));
    EXPECT_EQ (stereo.getMagnitude (0, 0, 9600), stereo.getMagnitude (1, 0, 9600));
    // Two chains that never ran would also be equal; a phase above zero proves the diffuser was at
    // work.
    EXPECT_GT (EngineTestAccess::firstChannelDiffuser (*engine)[3].phase, 0.0f);
}

// Between its exact sines a chain's sweep follows the straight line; against the sine of each
// stage's own phase it may stray by the bound the chain states, and taken in pieces of any
// length the frames get the same sweeps as taken one by one.
TEST (Diffuser, SweepsStayWithinTheirBoundOfTheSineWhateverTheFramesPieces)
{
    const struct
    {
        float rate, bound;
    } cases[] { { 22050.0f, 2.7e-5f }, { 48000.0f, 6.5e-6f }, { 192000.0f, 1.5e-6f } };

    for (const auto& c : cases)
    {
        DiffuserChain oneByOne, inPieces;
        const auto increments = oneByOne.phaseIncrements (c.rate);
        std::vector<DiffuserChain::Sweep> pieces (30000);

        // Piece lengths run 1 to 37 and start over, 703 frames a round. After 42 rounds and pieces
        // 1 to 30, 29991 frames are done, so the next piece of 31 is cut to the 9 that remain.
        for (size_t done = 0, piece = 1; done < pieces.size(); done += piece, piece = piece % 37 + 1)
            inPieces.advanceSweeps (increments, &pieces[done], (int) std::min (piece, pieces.size() - done));

        double worst = 0.0;

        for (size_t n = 0; n < pieces.size(); ++n)
        {
            const auto sweep = StageTestSupport::advanceSweep (oneByOne, increments);
            ASSERT_EQ (sweep, pieces[n]) << c.rate << " Hz, frame " << n;

            // The phase is read after the frame's advance, so each sweep is held against the sine
            // of the phase it ends on.
            for (size_t i = 0; i < oneByOne.size(); ++i)
                worst = std::max (worst, std::abs ((double) sweep[i] - std::sin (2.0 * M_PI * (double) oneByOne[i].phase) * DiffuserStage::sweepSamples));
        }

        EXPECT_LT (worst, c.bound) << c.rate << " Hz";
    }
}
