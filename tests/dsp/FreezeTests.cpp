#include "EngineTestSupport.h"
#include "PluckedPhrase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace EngineTestSupport;

namespace
{
    namespace P = ParameterIndex;

    constexpr double sampleRate = AudioTestSupport::defaultSampleRate;
    constexpr int blockSize = 512;
    constexpr float delayMs = 500.0f;
    constexpr int tripFrames = (int) (sampleRate * delayMs / 1000.0f);

    float decibels (double energy, int frames) { return 10.0f * (float) std::log10 (std::max (energy / frames, 1.0e-30)); }

    // Streams a signal through the engine block by block and measures each trip round the loop:
    // its level over both channels and the largest sample.
    struct Trips
    {
        std::vector<float> levelsDb;
        float peak = 0.0f;
    };

    Trips run (EngineRig& rig, const std::vector<std::vector<float>>& input, int startFrame, int numTrips, bool looped = true)
    {
        Trips trips;
        juce::AudioBuffer<float> block (2, blockSize);
        double energy = 0.0;
        int inTrip = 0;
        const auto inputLength = (int) input.front().size();

        for (int frame = 0; (int) trips.levelsDb.size() < numTrips; frame += blockSize)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                {
                    const int n = startFrame + frame + i;
                    block.setSample (channel, i, looped || n < inputLength ? input[(size_t) channel][(size_t) (n % inputLength)] : 0.0f);
                }

            rig.process (block.getArrayOfWritePointers(), 2, blockSize, rig.settings);

            for (int i = 0; i < blockSize; ++i)
            {
                for (int channel = 0; channel < 2; ++channel)
                {
                    const auto sample = block.getSample (channel, i);
                    energy += (double) sample * sample;
                    trips.peak = std::max (trips.peak, std::abs (sample));
                }

                if (++inTrip == tripFrames)
                {
                    trips.levelsDb.push_back (decibels (energy, tripFrames));
                    energy = 0.0;
                    inTrip = 0;
                }
            }
        }

        return trips;
    }

    std::unique_ptr<EngineRig> wetOnlyEngine (float drive, float feedback, float width)
    {
        return makePreparedEngine (2, { { ParameterIds::delayTime, delayMs }, { ParameterIds::dryWet, 1.0f }, { ParameterIds::grit, drive }, { ParameterIds::feedback, feedback }, { ParameterIds::width, width } }, sampleRate);
    }

    // The phrase plays for a second and a half, then freeze holds what the loop has: the last
    // trip's worth of the phrase and its repeats.
    constexpr int framesBeforeFreezing = (int) (sampleRate * 1.5);

    struct HoldCase
    {
        float drive, feedback, width;
    };

    class FrozenPhrase : public ::testing::TestWithParam<HoldCase>
    {};
}

// The player goes on playing the phrase over the frozen loop for a minute; none of it goes in,
// and the loop neither grows nor fades.
TEST_P (FrozenPhrase, HoldsItsLevelForAMinuteBelowFullScale)
{
    const auto [drive, feedback, width] = GetParam();
    auto rig = wetOnlyEngine (drive, feedback, width);
    const auto phrase = pluckedPhrase (sampleRate, 4.0, 2);

    run (*rig, phrase, 0, framesBeforeFreezing / tripFrames);
    rig->settings.values[P::freeze] = 1.0f;

    // A trip for the fade and for the last of the phrase's own repeats to go by.
    run (*rig, phrase, framesBeforeFreezing, 1);
    const auto held = run (*rig, phrase, framesBeforeFreezing + tripFrames, 120);

    const auto reference = held.levelsDb.front();
    ASSERT_GT (reference, -40.0f) << "the loop held nothing";

    const auto [quietest, loudest] = std::minmax_element (held.levelsDb.begin(), held.levelsDb.end());
    std::printf ("[ frozen   ] %.1f dB, from %+.3f to %+.3f dB over a minute, peak %.3f\n", (double) reference,
                 (double) (*quietest - reference), (double) (*loudest - reference), (double) held.peak);

    for (size_t trip = 0; trip < held.levelsDb.size(); ++trip)
        ASSERT_NEAR (held.levelsDb[trip], reference, 0.2f) << "trip " << trip << " of the frozen phrase";

    EXPECT_LT (held.peak, 1.0f);
}

INSTANTIATE_TEST_SUITE_P (DriveFeedbackAndWidth, FrozenPhrase,
                          ::testing::Values (HoldCase { 0.0f, 0.0f, 0.0f }, HoldCase { 0.0f, 0.99f, 0.0f }, HoldCase { 1.0f, 0.0f, 0.0f },
                                             HoldCase { 1.0f, 0.99f, 0.0f }, HoldCase { 0.0f, 0.99f, 1.0f }, HoldCase { 1.0f, 0.0f, 1.0f }),
                          [] (const auto& testInfo) {
                              const auto& c = testInfo.param;
                              return "Drive" + std::to_string ((int) (c.drive * 100)) + "Feedback" + std::to_string ((int) (c.feedback * 100))
                                     + "Width" + std::to_string ((int) (c.width * 100));
                          });

// Let go, the loop takes its stages back: each trip then comes back quieter by the loop's gain,
// Feedback times the shaper's 0.98, in a loop that colours nothing else.
TEST (FreezeRelease, TheHeldPhraseDiesAwayAsFeedbackSays)
{
    for (const auto feedback : { 0.0f, 0.3f, 0.7f })
    {
        SCOPED_TRACE (feedback);
        auto rig = makePreparedEngine (2, AudioTestSupport::combine (AudioTestSupport::transparentLoop(), { { ParameterIds::delayTime, delayMs }, { ParameterIds::feedback, feedback } }), sampleRate);
        const auto phrase = pluckedPhrase (sampleRate, 3.0, 2);

        run (*rig, phrase, 0, framesBeforeFreezing / tripFrames, false);
        rig->settings.values[P::freeze] = 1.0f;
        const auto held = run (*rig, phrase, framesBeforeFreezing, 6, false);
        rig->settings.values[P::freeze] = 0.0f;

        // The first trip after letting go still plays what was held; the next are its repeats.
        const auto released = run (*rig, phrase, framesBeforeFreezing + 6 * tripFrames, 5, false);
        const auto expectedStepDb = 20.0f * std::log10 (std::max (feedback * 0.98f, 1.0e-6f));

        EXPECT_NEAR (released.levelsDb[0], held.levelsDb.back(), 0.5f);

        for (size_t trip = 2; trip < released.levelsDb.size(); ++trip)
        {
            if (feedback == 0.0f)
                EXPECT_LT (released.levelsDb[trip], held.levelsDb.back() - 80.0f) << "trip " << trip;
            else
                EXPECT_NEAR (released.levelsDb[trip] - released.levelsDb[trip - 1], expectedStepDb, 0.5f) << "trip " << trip;
        }
    }
}

// Freeze fades in and out over its ramp: around either switch the output moves no faster than
// the sine in the loop does.
TEST (FreezeSwitch, FadesInAndOutWithoutAClick)
{
    auto rig = makePreparedEngine (1, AudioTestSupport::combine (AudioTestSupport::transparentLoop(), { { ParameterIds::delayTime, 100.0f }, { ParameterIds::feedback, 0.3f } }), sampleRate);
    // Not a whole number of cycles in the delay, so that the held loop and the playing differ.
    const auto hertz = 227.3;
    const float sineStep = (float) (juce::MathConstants<double>::twoPi * hertz / sampleRate);
    std::vector<float> block ((size_t) blockSize);
    float* channels[] { block.data() };
    float previous = 0.0f, largestStep = 0.0f, loudest = 0.0f;
    int frame = 0;

    for (int blockIndex = 0; blockIndex < 400; ++blockIndex)
    {
        // Held from block 100 to block 200, and again from 300.
        rig->settings.values[P::freeze] = (blockIndex >= 100 && blockIndex < 200) || blockIndex >= 300 ? 1.0f : 0.0f;

        for (auto& sample : block)
            sample = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * hertz * frame++ / sampleRate);

        rig->process (channels, 1, blockSize, rig->settings);

        for (const auto sample : block)
        {
            if (blockIndex > 20)
            {
                largestStep = std::max (largestStep, std::abs (sample - previous));
                loudest = std::max (loudest, std::abs (sample));
            }

            previous = sample;
        }
    }

    ASSERT_GT (loudest, 0.1f);
    EXPECT_LE (largestStep, loudest * sineStep * 1.05f);
}
