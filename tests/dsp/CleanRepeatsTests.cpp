#include "EngineTestSupport.h"
#include "FrequencyAnalysis.h"
#include "PluckedPhrase.h"
#include "StageTestSupport.h"
#include "dsp/OversampledGrit.h"
#include "dsp/OversampledShaper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

// What grit leaves in the repeats besides its own harmonics, and what the wet signal carries
// below the audible band: the figures a listener notices as a metallic fizz and as an offset
// that thumps on bypass. Each table prints its worst figure per case.

using namespace AudioTestSupport;
using namespace EngineTestSupport;

namespace
{
    namespace P = ParameterIndex;

    constexpr float minusSixDbfs = 0.5011872f;

    std::vector<float> sine (double sampleRate, double frequency, double seconds, float amplitude = minusSixDbfs)
    {
        std::vector<float> samples ((size_t) (sampleRate * seconds));

        for (size_t n = 0; n < samples.size(); ++n)
            samples[n] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) n / sampleRate);

        return samples;
    }

    juce::AudioBuffer<float> twoChannelsOf (const std::vector<float>& samples)
    {
        juce::AudioBuffer<float> buffer (2, (int) samples.size());

        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, samples.data(), (int) samples.size());

        return buffer;
    }

    // A stage at twice the rate alone over a whole signal, in the longest runs it takes, with one
    // setting throughout and its latency taken off, so that its output lines up with the input.
    template <typename Stage>
    std::vector<float> throughStage (const std::vector<float>& input, float setting)
    {
        constexpr int run = StageSpec::maximumRunFrames;
        constexpr int latency = Stage::latencyFrames;
        Stage stage;
        stage.prepare ({});
        std::vector<float> padded (input), output (input.size() + (size_t) latency + run + Lanes::width);
        padded.resize (output.size());
        const std::vector<float> settings ((size_t) run + Lanes::width, setting);
        std::array<float, run + Lanes::width> shaped {};

        for (size_t start = 0; start + run + Lanes::width <= padded.size(); start += run)
        {
            stage.process ({ { &padded[start] }, { shaped.data() }, settings.data(), 1, run });
            std::copy (shaped.begin(), shaped.begin() + run, output.begin() + (std::ptrdiff_t) start);
        }

        return { output.begin() + latency, output.begin() + latency + (std::ptrdiff_t) input.size() };
    }

    // The grit stage by amount; and the curve it band-limits, applied sample by sample as it was before.
    std::vector<float> throughGritStage (const std::vector<float>& input, float amount)
    {
        return throughStage<OversampledGrit> (input, amount);
    }

    std::vector<float> throughSampledCurve (std::vector<float> signal, float amount)
    {
        for (auto& sample : signal)
            sample = StageTestSupport::grit (sample, amount);

        return signal;
    }

    double rmsDb (const std::vector<float>& signal, size_t from)
    {
        double energy = 0.0;

        for (size_t n = from; n < signal.size(); ++n)
            energy += (double) signal[n] * signal[n];

        return 10.0 * std::log10 (energy / (double) (signal.size() - from));
    }

    // A sine at -6 dBFS through an engine of the given settings: over one second after it has
    // settled, every component from 20 Hz to 20 kHz more than 100 Hz from a harmonic of the sine
    // lies the required distance below the fundamental, on each channel.
    void expectNothingButHarmonicsAboveTheFloor (const Settings& settings, double sampleRate, double frequency, double settleSeconds, double requiredDb,
                                                 const std::string& what)
    {
        auto engine = makePreparedEngine (2, settings, sampleRate);
        auto signal = twoChannelsOf (sine (sampleRate, frequency, settleSeconds + 1.1));
        process (*engine, signal);

        for (int channel = 0; channel < 2; ++channel)
        {
            const Spectrum spectrum (signal.getReadPointer (channel, (int) (sampleRate * settleSeconds)), (int) sampleRate, sampleRate);
            const auto worst = spectrum.loudestBesideHarmonics (frequency, 20.0, 20000.0, 100.0);
            std::printf ("[ alias    ] %5.0f Hz at %6.0f Hz, %s, channel %d: worst %.1f dB at %.1f Hz\n", frequency, sampleRate, what.c_str(), channel, worst.levelDb,
                         worst.frequency);
            EXPECT_LE (worst.levelDb, -requiredDb) << what << ", at " << worst.frequency << " Hz";
        }
    }
}

//==============================================================================
struct AliasCase
{
    double sampleRate, frequency;
    float grit;
    double requiredDb;
};

class GritAliasing : public ::testing::TestWithParam<AliasCase>
{};

// An 11 kHz sine at full grit, at 44.1 and 48 kHz, has its ninth harmonic fold back inside the
// doubled band itself (99 kHz lands on 3 kHz at 96 kHz), where no filter reaches it and only the
// averaging works: that leaves products 40 dB down there. Four times the rate gives the 50 dB, at
// about twice this stage's cost.
constexpr double elevenKilohertzFloorDb = 38.0;

// Grit on, one repeat only and nothing but the wet signal at the output, after the first half second.
TEST_P (GritAliasing, LeavesNothingButHarmonicsAboveTheFloor)
{
    const auto& c = GetParam();
    char what[32];
    std::snprintf (what, sizeof (what), "grit %.1f", (double) c.grit);
    expectNothingButHarmonicsAboveTheFloor ({ { "grit", c.grit }, { "feedback", 0.0f }, { "dryWet", 1.0f }, { "diffusion", 0.0f }, { "wowDepth", 0.0f } }, c.sampleRate,
                                            c.frequency, 0.5, c.requiredDb, what);
}

INSTANTIATE_TEST_SUITE_P (SinesAtEachRate, GritAliasing,
                          ::testing::ValuesIn ([] {
                              std::vector<AliasCase> cases;

                              for (const double rate : { 44100.0, 48000.0, 96000.0 })
                                  for (const float grit : { 0.5f, 1.0f })
                                  {
                                      cases.push_back ({ rate, 3000.0, grit, 60.0 });
                                      cases.push_back ({ rate, 7000.0, grit, 60.0 });
                                      cases.push_back ({ rate, 11000.0, grit, rate > 50000.0 ? 50.0 : elevenKilohertzFloorDb });
                                  }

                              return cases;
                          }()),
                          [] (const auto& testInfo) {
                              return std::to_string ((int) testInfo.param.frequency) + "HzAt" + std::to_string ((int) testInfo.param.sampleRate) + "Grit"
                                     + std::to_string ((int) (testInfo.param.grit * 10.0f));
                          });

//==============================================================================
// The feedback shaper, driven into its limit: the feedback high enough to build the loop up past
// the knee, no grit and the filters open, after two seconds. The repeats build up to about full
// scale, so the wet signal is mixed at 0.3 with the dry: at full wet the output limiter would bend
// it and fold products of its own, which go round no loop.
struct ShaperAliasCase
{
    double sampleRate, frequency;
    float feedback;
    double requiredDb;
};

class ShaperAliasing : public ::testing::TestWithParam<ShaperAliasCase>
{};

TEST_P (ShaperAliasing, LeavesNothingButHarmonicsAboveTheFloor)
{
    const auto& c = GetParam();
    char what[32];
    std::snprintf (what, sizeof (what), "feedback %.2f", (double) c.feedback);
    expectNothingButHarmonicsAboveTheFloor ({ { "grit", 0.0f }, { "feedback", c.feedback }, { "dryWet", 0.3f }, { "diffusion", 0.0f }, { "wowDepth", 0.0f }, { "cutoff", 20000.0f }, { "hpCutoff", 20.0f } },
                                            c.sampleRate, c.frequency, 2.0, c.requiredDb, what);
}

INSTANTIATE_TEST_SUITE_P (SinesAtEachRate, ShaperAliasing,
                          ::testing::ValuesIn ([] {
                              std::vector<ShaperAliasCase> cases;

                              for (const double rate : { 44100.0, 48000.0, 96000.0 })
                                  for (const float feedback : { 0.5f, 0.9f })
                                      for (const double frequency : { 3000.0, 7000.0, 11000.0 })
                                          cases.push_back ({ rate, frequency, feedback, 60.0 });

                              return cases;
                          }()),
                          [] (const auto& testInfo) {
                              return std::to_string ((int) testInfo.param.frequency) + "HzAt" + std::to_string ((int) testInfo.param.sampleRate) + "Feedback"
                                     + std::to_string ((int) std::lround (testInfo.param.feedback * 100.0f));
                          });

//==============================================================================
// The character stays: a 440 Hz sine through the band-limited stage keeps the 2nd to 5th
// harmonics the curve gives sample by sample within 1 dB (the even ones are the asymmetry),
// and every amount of grit keeps its loudness within half a decibel, on the sine and on music.
TEST (GritCharacter, KeepsTheHarmonicsOfTheSampledCurve)
{
    constexpr double rate = 48000.0;
    const auto input = sine (rate, 440.0, 1.5);

    for (const float grit : { 0.5f, 1.0f })
    {
        const auto half = (size_t) (rate * 0.5);
        const auto banded = throughGritStage (input, grit), sampled = throughSampledCurve (input, grit);
        const Spectrum bandedSpectrum (banded.data() + half, (int) rate, rate), sampledSpectrum (sampled.data() + half, (int) rate, rate);
        const double bandedFundamental = bandedSpectrum.levelDbAt (440.0), sampledFundamental = sampledSpectrum.levelDbAt (440.0);

        for (int harmonic = 2; harmonic <= 5; ++harmonic)
        {
            const double bandedDb = bandedSpectrum.levelDbAt (440.0 * harmonic) - bandedFundamental;
            const double sampledDb = sampledSpectrum.levelDbAt (440.0 * harmonic) - sampledFundamental;
            std::printf ("[ harmonic ] grit %.1f, harmonic %d: %.2f dB (sampled curve %.2f dB)\n", (double) grit, harmonic, bandedDb, sampledDb);
            EXPECT_NEAR (bandedDb, sampledDb, 1.0) << "harmonic " << harmonic << " at grit " << grit;
            EXPECT_GT (bandedDb, -60.0) << "harmonic " << harmonic << " at grit " << grit;
        }
    }
}

TEST (GritCharacter, KeepsTheLoudnessAtEveryAmount)
{
    constexpr double rate = 48000.0;
    const std::vector<std::pair<const char*, std::vector<float>>> signals { { "440 Hz sine", sine (rate, 440.0, 1.0) },
                                                                            { "plucked phrase", pluckedPhrase (rate, 6.0, 1).front() } };

    for (const auto& [name, input] : signals)
    {
        double worst = 0.0;

        for (int step = 0; step <= 10; ++step)
        {
            const auto grit = (float) step / 10.0f;
            const double difference = rmsDb (throughGritStage (input, grit), 0) - rmsDb (throughSampledCurve (input, grit), 0);
            worst = std::max (worst, std::abs (difference));
            EXPECT_LE (std::abs (difference), 0.5) << name << " at grit " << grit;
        }

        std::printf ("[ loudness ] %s: largest difference %.3f dB over grit 0 to 1\n", name, worst);
    }
}

//==============================================================================
// The wet signal carries no offset: with the phrase at grit 1, feedback 0.7 and only the wet
// signal at the output, the mean of the whole output and of every one-second window (every 10 ms)
// stays far below anything a meter shows. Each window's mean is weighted by a Hann window: a plain
// mean over one second also counts the unfinished cycle of every tone at the window's edges,
// which for these notes alone reaches -53 dBFS at the dry input, offset or not (the plain figure
// is printed beside it).
namespace
{
    struct OffsetFigures
    {
        double wholeDb, worstWindowDb, worstPlainWindowDb;
    };

    double dbfs (double mean) { return 20.0 * std::log10 (std::abs (mean) + 1.0e-30); }

    OffsetFigures measureOffset (const float* samples, int count, double sampleRate)
    {
        const auto window = (int) sampleRate, hop = (int) (sampleRate * 0.01);
        std::vector<double> weights ((size_t) window);
        double weightSum = 0.0;

        for (int n = 0; n < window; ++n)
            weightSum += weights[(size_t) n] = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * n / window);

        OffsetFigures figures { dbfs (std::accumulate (samples, samples + count, 0.0) / count), -1000.0, -1000.0 };

        for (int start = 0; start + window <= count; start += hop)
        {
            double weighted = 0.0, plain = 0.0;

            for (int n = 0; n < window; ++n)
            {
                weighted += weights[(size_t) n] * samples[start + n];
                plain += samples[start + n];
            }

            figures.worstWindowDb = std::max (figures.worstWindowDb, dbfs (weighted / weightSum));
            figures.worstPlainWindowDb = std::max (figures.worstPlainWindowDb, dbfs (plain / window));
        }

        return figures;
    }
}

TEST (WetOffset, StaysBelowMinus80DbfsOverTheWholeAndMinus60InAnySecond)
{
    constexpr double rate = 48000.0;
    const auto phrase = pluckedPhrase (rate, 20.0, 2);
    juce::AudioBuffer<float> signal (2, (int) phrase.front().size());

    for (int channel = 0; channel < 2; ++channel)
        signal.copyFrom (channel, 0, phrase[(size_t) channel].data(), signal.getNumSamples());

    auto engine = makePreparedEngine (2, { { "grit", 1.0f }, { "feedback", 0.7f }, { "dryWet", 1.0f } }, rate);
    process (*engine, signal);

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto figures = measureOffset (signal.getReadPointer (channel), signal.getNumSamples(), rate);
        std::printf ("[ offset   ] channel %d: whole output %.1f dBFS, worst one-second window %.1f dBFS (plain mean %.1f dBFS)\n", channel,
                     figures.wholeDb, figures.worstWindowDb, figures.worstPlainWindowDb);
        EXPECT_LE (figures.wholeDb, -80.0);
        EXPECT_LE (figures.worstWindowDb, -60.0);
    }
}

TEST (WetOffset, HighPassLeavesFiftyHertzWithinATenthOfADecibel)
{
    for (const double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        WetHighPass highPass;
        highPass.prepare ({ rate, 1 });
        auto signal = sine (rate, 50.0, 2.0);
        const auto input = signal;

        for (size_t start = 0; start < signal.size(); start += StageSpec::maximumRunFrames)
        {
            const auto frames = std::min ((size_t) StageSpec::maximumRunFrames, signal.size() - start);
            highPass.process ({ { &signal[start] }, { &signal[start] }, 1, (int) frames });
        }

        const auto settled = (size_t) rate;
        const double lossDb = rmsDb (input, settled) - rmsDb (signal, settled);
        std::printf ("[ offset   ] 50 Hz at %6.0f Hz: %.4f dB lower\n", rate, lossDb);
        EXPECT_LE (std::abs (lossDb), 0.1) << rate;
    }
}

//==============================================================================
// Grit hands the tap on late, and the tap reads as much nearer, so a repeat still arrives when
// the delay time says. The stage alone delays an impulse by exactly its latency, whatever the
// amount; through the engine, with the filters open and no grit (the DAW test's settings), a
// repeat of a whole number of samples peaks exactly there; and grit on moves no repeat by half a
// sample from where it peaks without grit. (The loop low-pass delays a click by its own group
// delay, half a sample at 20 kHz and 48 kHz, more where grit darkens it, so that comparison is
// made at the same low-pass tuning: grit lowers the cutoff by 30 % at full amount.)
namespace
{
    // Where a click peaks, between samples: a parabola through the loudest sample and its neighbours.
    double peakPosition (const float* samples, int count)
    {
        const auto loudest = (int) (std::max_element (samples, samples + count, [] (float a, float b) { return std::abs (a) < std::abs (b); }) - samples);

        if (loudest == 0 || loudest == count - 1)
            return loudest;

        const double left = std::abs (samples[loudest - 1]), centre = std::abs (samples[loudest]), right = std::abs (samples[loudest + 1]);
        const double curvature = left - 2.0 * centre + right;
        return curvature == 0.0 ? loudest : loudest + 0.5 * (left - right) / curvature;
    }

    // Where each of the first repeats of a click peaks, each looked for within half a delay
    // time of where it is due.
    std::vector<double> repeatPeaks (double sampleRate, float delayMs, float grit, float cutoff, float feedback, int repeats)
    {
        auto engine = makePreparedEngine (1, { { "delayTime", delayMs }, { "grit", grit }, { "cutoff", cutoff }, { "feedback", feedback }, { "dryWet", 1.0f }, { "hpCutoff", 20.0f }, { "wowDepth", 0.0f } },
                                          sampleRate);
        const double delay = (double) delayMs * 0.001 * sampleRate;
        auto signal = silence (1, (int) (delay * repeats) + 200);
        signal.setSample (0, 0, 0.5f);
        process (*engine, signal);

        std::vector<double> peaks;

        for (int repeat = 1; repeat <= repeats; ++repeat)
        {
            const auto from = (int) std::ceil (delay * (repeat - 0.5)), to = std::min ((int) (delay * (repeat + 0.5)), signal.getNumSamples());
            peaks.push_back (from + peakPosition (signal.getReadPointer (0, from), to - from));
        }

        return peaks;
    }

    double echoPeak (double sampleRate, float delayMs, float grit, float cutoff)
    {
        return repeatPeaks (sampleRate, delayMs, grit, cutoff, 0.0f, 1).front();
    }
}

TEST (EchoTiming, GritStageDelaysByExactlyItsLatency)
{
    for (const float grit : { 0.0f, 0.2f, 0.41f, 1.0f })
    {
        std::vector<float> click (400, 0.0f);
        click[100] = 0.5f;
        const auto shaped = throughGritStage (click, grit);
        const double error = peakPosition (shaped.data(), (int) shaped.size()) - 100.0;
        std::printf ("[ echo     ] grit stage at %.2f: peak %.3f samples from the click once its latency is taken off\n", (double) grit, error);
        EXPECT_LE (std::abs (error), 0.5) << grit;
    }
}

TEST (EchoTiming, ShaperStageDelaysByExactlyItsLatency)
{
    // Far below the knee the curve is the line, so all of a click comes through, 0.98 times.
    std::vector<float> click (400, 0.0f);
    click[100] = 0.01f;
    const auto shaped = throughStage<OversampledShaper> (click, 1.0f);
    const double error = peakPosition (shaped.data(), (int) shaped.size()) - 100.0;
    std::printf ("[ echo     ] shaper stage: peak %.3f samples from the click once its latency is taken off\n", error);
    EXPECT_LE (std::abs (error), 0.05);
    EXPECT_NEAR (std::accumulate (shaped.begin(), shaped.end(), 0.0), 0.98 * 0.01, 1.0e-6);
}

// However hard the loop drives it, what the shaper hands the line stays inside 0.98, the way
// down's overshoot included, so a line sample never exceeds its dry input by more; without loop
// gain the shaper is silent.
TEST (ShaperLimit, HoldsAtPointNineEightHoweverHardTheLoopDrivesIt)
{
    for (const float level : { 10.0f, 1.0e3f, 1.0e6f })
    {
        auto loud = noise (1, 20000, 3);
        std::vector<float> signal (loud.getReadPointer (0), loud.getReadPointer (0) + loud.getNumSamples());

        // Noise, then a square wave, whose edges make the filters ring most.
        for (size_t n = 10000; n < signal.size(); ++n)
            signal[n] = (n / 40) % 2 == 0 ? 1.0f : -1.0f;

        for (auto& sample : signal)
            sample *= level;

        const auto shaped = throughStage<OversampledShaper> (signal, 0.99f);
        const float peak = std::abs (*std::max_element (shaped.begin(), shaped.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }));
        EXPECT_LT (peak, 0.98f) << level;
        EXPECT_GT (peak, 0.9f) << level << ": the loop should drive the shaper into its limit";
    }

    const auto silent = throughStage<OversampledShaper> (std::vector<float> (2000, 0.8f), 0.0f);
    EXPECT_TRUE (std::all_of (silent.begin(), silent.end(), [] (float sample) { return sample == 0.0f; }));
}

TEST (EchoTiming, RepeatWithoutGritPeaksOnTheDelayTime)
{
    // Delay times of a whole number of samples, from a millisecond up.
    const struct
    {
        double rate;
        float delayMs;
    } cases[] { { 48000.0, 1.0f }, { 48000.0, 5.0f }, { 48000.0, 20.0f }, { 48000.0, 300.0f }, { 48000.0, 1000.0f }, { 44100.0, 10.0f }, { 44100.0, 20.0f }, { 44100.0, 300.0f }, { 44100.0, 1000.0f } };

    for (const auto& c : cases)
        EXPECT_NEAR (echoPeak (c.rate, c.delayMs, 0.0f, 20000.0f), (double) c.delayMs * 0.001 * c.rate, 0.5) << c.delayMs << " ms at " << c.rate;
}

// Grit and the shaper both hand the loop on late, and the dry input waits for the shaper on its
// way into the line: the second repeat follows the first by the delay time, as the first follows
// the click. Both come out later by what one trip through the loop filters takes, so the first
// repeat's own lateness is the measure the second is held to.
TEST (EchoTiming, TheSecondRepeatFollowsTheFirstByTheDelayTime)
{
    double worst = 0.0;

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const float delayMs : { 1.0f, 5.0f, 20.0f, 300.0f })
            for (const float grit : { 0.0f, 1.0f })
            {
                const auto peaks = repeatPeaks (rate, delayMs, grit, 20000.0f, 0.7f, 2);
                const double delay = (double) delayMs * 0.001 * rate;
                // The click is at frame 0.
                const double error = (peaks[1] - peaks[0]) - peaks[0];
                worst = std::max (worst, std::abs (error));
                EXPECT_LE (std::abs (error), 0.5) << delayMs << " ms at " << rate << ", grit " << grit << ": the first repeat " << peaks[0] - delay
                                                  << " samples late, the second " << peaks[1] - peaks[0] - delay << " after it";
            }

    std::printf ("[ echo     ] the second repeat follows the first within %.3f samples of the first's own distance from the click\n", worst);
}

TEST (EchoTiming, GritMovesNoRepeat)
{
    constexpr float cutoffWithoutGrit = 14000.0f;

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        double worst = 0.0;

        for (const float grit : { 0.41f, 1.0f })
            for (const float delayMs : { 1.0f, 1.37f, 7.5f, 20.0f, 333.3f, 1000.0f })
            {
                const double without = echoPeak (rate, delayMs, 0.0f, cutoffWithoutGrit);
                const double with = echoPeak (rate, delayMs, grit, cutoffWithoutGrit / (1.0f - 0.3f * grit));
                worst = std::max (worst, std::abs (with - without));
                EXPECT_LE (std::abs (with - without), 0.5) << delayMs << " ms at " << rate << ", grit " << grit;
            }

        std::printf ("[ echo     ] at %6.0f Hz: grit moves a repeat by %.3f samples at most\n", rate, worst);
    }
}
