#include "ListeningMeasures.h"
#include "PluckedPhrase.h"
#include "ReferenceSignalPath.h"
#include "StageTestSupport.h"
#include "dsp/Engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

// The engine against the plain reference of its signal path: same settings, same automation,
// same host tempo, same input, and the drift from the same fixed seed. Where the loop is
// stable, what is left when one output is taken from the other must lie at least 80 dB below
// the reference, and no sample may be off by more than 1e-3. Where grit's gain at small signals
// times the feedback holds the loop in self-oscillation, the smallest difference grows pass
// after pass until the two waveforms part, so there the comparison is what a listener hears:
// loudness, and the level in every third of an octave.

namespace
{
    namespace P = ParameterIndex;

    enum class Rule
    {
        nullDepth, // a stable loop: the residual 80 dB down, no sample off by more than 1e-3
        listening  // a self-oscillating loop: loudness and third-octave bands
    };

    constexpr double requiredNullDepthDb = 80.0;
    constexpr float largestAllowedDifference = 1.0e-3f;
    constexpr double allowedLoudnessDifferenceDb = 0.1;
    constexpr double allowedBandDifferenceDb = 1.5;
    constexpr double allowedMedianBandDifferenceDb = 0.25;

    enum class Automation
    {
        none,
        parameters,             // random parameter values between blocks
        parametersAndHostTempo, // the same, and the host tempo moves as well
        hostile,                // also non-finite samples, tempos and parameter values
        sweeps,                 // every smoothed parameter swept back and forth across its range
        toggles,                // the stages that are skipped when off, switched off and on again and again
        freezeAndBypass         // freeze, the trails and the host's bypass switched, out of step with each other
    };

    enum class Signal
    {
        testPattern,  // an impulse, noise bursts, a sine and silences
        pluckedPhrase // notes played for half the length, then the loop rings on its own
    };

    struct Setting
    {
        size_t index;
        float value;
    };

    using Settings = std::vector<Setting>;

    struct Scenario
    {
        const char* name;
        Rule rule;
        double sampleRate = 48000.0;
        int blockSize = 512;
        int numChannels = 2;
        Settings settings = {};
        std::optional<double> hostTempo = std::nullopt;
        Automation automation = Automation::none;
        double seconds = 2.5;
        Signal signal = Signal::testPattern;
        // Where the sweep automation may take feedback: the loop stays stable below 1 / grit's gain.
        float highestSweptFeedback = 0.2f;
    };

    void PrintTo (const Scenario& scenario, std::ostream* stream)
    {
        *stream << scenario.name;
    }

    const Settings everythingOn { { P::grit, 1.0f }, { P::diffusion, 1.0f }, { P::wowDepth, 1.0f }, { P::duckDepth, 1.0f }, { P::width, 1.0f }, { P::sync, 1.0f } };

    Settings with (Settings settings, std::initializer_list<Setting> more)
    {
        settings.insert (settings.end(), more);
        return settings;
    }

    //==============================================================================
    // An impulse, noise bursts (one far above full scale, where the limiter meets its ceiling), a sine, and silences
    // long enough for the ducking hold and the tone envelope to let go.
    std::vector<std::vector<float>> makeTestPattern (const Scenario& scenario)
    {
        const auto numSamples = (size_t) (scenario.sampleRate * scenario.seconds);
        std::vector<std::vector<float>> input ((size_t) scenario.numChannels, std::vector<float> (numSamples));
        juce::Random noise (77);
        const auto at = [&] (double seconds) { return (size_t) (seconds * scenario.sampleRate); };

        for (size_t channel = 0; channel < input.size(); ++channel)
        {
            const auto sineHz = 220.0 * (1.0 + 0.37 * (double) channel);

            for (size_t n = 0; n < numSamples; ++n)
            {
                auto sample = 0.0f;

                if (n >= at (0.3) && n < at (0.42))
                    sample += (noise.nextFloat() * 2.0f - 1.0f) * 0.5f;
                if (n >= at (1.5) && n < at (1.56))
                    sample += (noise.nextFloat() * 2.0f - 1.0f) * 5.0f;
                if (n >= at (0.8) && n < at (1.3))
                    sample += 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * sineHz * (double) n / scenario.sampleRate);

                input[channel][n] = sample;
            }
        }

        input.front()[100] = 0.9f;
        input.back()[at (scenario.seconds * 0.8)] = -0.8f;

        if (scenario.automation == Automation::hostile)
        {
            constexpr std::array<float, 3> nonFinite { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                                       -std::numeric_limits<float>::infinity() };

            for (size_t n = at (0.35); n < numSamples; n += 997)
                input[n % input.size()][n] = nonFinite[n % 3];
        }

        return input;
    }

    std::vector<std::vector<float>> makeInput (const Scenario& scenario)
    {
        return scenario.signal == Signal::pluckedPhrase ? pluckedPhrase (scenario.sampleRate, scenario.seconds, scenario.numChannels) : makeTestPattern (scenario);
    }

    //==============================================================================
    // Both sides, driven alike: raw values as a host sends them go to the reference, which
    // cleans them up itself, and through the settings reader the plug-in uses to the engine.
    struct Pair
    {
        std::array<float, Parameters::count> raw {};
        std::optional<double> hostTempo;
        bool bypassed = false;
        SettingsReader reader;
        Engine engine;
        ReferenceSignalPath reference;

        explicit Pair (const Scenario& scenario)
        {
            for (size_t i = 0; i < Parameters::count; ++i)
                set (i, Parameters::table[i].defaultValue);

            for (const auto& setting : scenario.settings)
                set (setting.index, setting.value);

            hostTempo = scenario.hostTempo;
            reference.setHostTempo (hostTempo);
        }

        void set (size_t index, float value)
        {
            raw[index] = value;
            reference.setParameter (Parameters::table[index].id, value);
        }

        void setHostTempo (std::optional<double> tempo)
        {
            hostTempo = tempo;
            reference.setHostTempo (tempo);
        }

        void setBypassed (bool shouldBeBypassed)
        {
            bypassed = shouldBeBypassed;
            reference.setBypassed (shouldBeBypassed);
        }

        EngineSettings settings()
        {
            EngineSettings s;

            for (size_t i = 0; i < Parameters::count; ++i)
                s.values[i] = reader.read (i, raw[i]);

            s.tempo = EngineSettings::tempoInForce (hostTempo, s[P::bpm]);
            s.bypassed = bypassed;
            return s;
        }

        void prepare (const Scenario& scenario)
        {
            engine.prepare (scenario.sampleRate, scenario.numChannels, settings());
            reference.prepare (scenario.sampleRate, scenario.blockSize, scenario.numChannels);
        }
    };

    // A triangle between the parameter's ends, each parameter at its own rate (one to four
    // seconds there and back at 48 kHz in blocks of 256), so that the glides never rest.
    float sweptValue (size_t index, int block, float highestFeedback)
    {
        const auto& spec = Parameters::table[index];
        const float maximum = index == P::feedback ? highestFeedback : spec.maximum;
        const float period = 187.0f + 37.0f * (float) index;
        const float position = std::fmod ((float) block / period, 1.0f);
        const float triangle = position < 0.5f ? 2.0f * position : 2.0f - 2.0f * position;
        return spec.minimum + (maximum - spec.minimum) * triangle;
    }

    void automateBetweenBlocks (Pair& pair, const Scenario& scenario, int block, juce::Random& random)
    {
        switch (scenario.automation)
        {
            case Automation::none:
                return;

            case Automation::sweeps:
                // The knobs' glides; the switches' fades have cases of their own.
                for (size_t i = 0; i < Parameters::count; ++i)
                    if (Parameters::table[i].isSmoothed() && Parameters::table[i].kind != Parameters::Kind::toggle)
                        pair.set (i, sweptValue (i, block, scenario.highestSweptFeedback));
                return;

            case Automation::toggles:
                // Each stage on for a while and off for a while, out of step with the others.
                pair.set (P::grit, (block / 23) % 2 == 0 ? 0.9f : 0.0f);
                pair.set (P::diffusion, (block / 29) % 2 == 0 ? 0.8f : 0.0f);
                pair.set (P::duckDepth, (block / 31) % 2 == 0 ? 1.0f : 0.0f);
                pair.set (P::wowDepth, (block / 37) % 2 == 0 ? 0.7f : 0.0f);
                return;

            case Automation::freezeAndBypass:
                pair.set (P::freeze, (block / 41) % 2 == 1 ? 1.0f : 0.0f);
                pair.set (P::trails, (block / 67) % 3 != 2 ? 1.0f : 0.0f);
                pair.setBypassed ((block / 29) % 3 == 2);
                return;

            case Automation::parameters:
            case Automation::parametersAndHostTempo:
            case Automation::hostile:
                break;
        }

        for (int change = 0; change < 2; ++change)
        {
            const auto index = (size_t) random.nextInt ((int) Parameters::count);
            const auto& spec = Parameters::table[index];
            pair.set (index, spec.minimum + (spec.maximum - spec.minimum) * random.nextFloat());
        }

        if (scenario.automation == Automation::parametersAndHostTempo || scenario.automation == Automation::hostile)
        {
            if (random.nextInt (8) == 0)
                pair.set (P::sync, random.nextBool() ? 1.0f : 0.0f);

            const auto draw = random.nextInt (10);
            if (draw == 0)
                pair.setHostTempo (std::nullopt);
            else if (draw < 4)
                pair.setHostTempo (20.0 + 300.0 * random.nextDouble());
        }

        if (scenario.automation == Automation::hostile && random.nextInt (6) == 0)
        {
            const std::array<float, 3> nonFinite { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                                   -std::numeric_limits<float>::infinity() };
            pair.set ((size_t) random.nextInt ((int) Parameters::count), nonFinite[(size_t) random.nextInt (3)]);

            if (random.nextInt (3) == 0)
                pair.setHostTempo (random.nextBool() ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity());
        }
    }

    struct Outputs
    {
        std::vector<std::vector<float>> engine, reference;
    };

    // Both over the input block by block, in place, with the automation between blocks.
    Outputs runBoth (Pair& pair, const Scenario& scenario, const std::vector<std::vector<float>>& input)
    {
        Outputs outputs { input, input };
        juce::Random automationRandom (4242);
        const auto numSamples = (int) input.front().size();
        std::vector<float*> engineChannels (input.size()), referenceChannels (input.size());
        int block = 0;

        for (int start = 0; start < numSamples; start += scenario.blockSize, ++block)
        {
            const auto length = std::min (scenario.blockSize, numSamples - start);

            for (size_t c = 0; c < input.size(); ++c)
            {
                engineChannels[c] = outputs.engine[c].data() + start;
                referenceChannels[c] = outputs.reference[c].data() + start;
            }

            // As the processor does: bypassed without trails, the engine does not run.
            if (const auto settings = pair.settings(); ! settings.bypassed || Engine::ringsOut (settings))
                pair.engine.process (engineChannels.data(), scenario.numChannels, length, settings);

            juce::AudioBuffer<float> referenceBlock (referenceChannels.data(), scenario.numChannels, length);
            pair.reference.process (referenceBlock);

            automateBetweenBlocks (pair, scenario, block, automationRandom);
        }

        return outputs;
    }

    //==============================================================================
    struct Residual
    {
        double nullDepthDb;
        float largestDifference;
    };

    // How far below the reference the difference lies, over the whole render and every channel.
    Residual measureResidual (const Outputs& outputs)
    {
        double referenceEnergy = 0.0, residualEnergy = 0.0;
        float largest = 0.0f;

        for (size_t c = 0; c < outputs.reference.size(); ++c)
            for (size_t n = 0; n < outputs.reference[c].size(); ++n)
            {
                const float expected = outputs.reference[c][n], got = outputs.engine[c][n];
                const float difference = std::isfinite (got) ? std::abs (got - expected) : std::numeric_limits<float>::infinity();
                referenceEnergy += (double) expected * expected;
                residualEnergy += (double) difference * difference;
                largest = std::max (largest, difference);
            }

        const double depth = residualEnergy == 0.0 ? std::numeric_limits<double>::infinity()
                                                   : 10.0 * std::log10 (referenceEnergy / residualEnergy);
        return { depth, largest };
    }

    class ReferenceEquivalence : public ::testing::TestWithParam<Scenario>
    {};

    TEST_P (ReferenceEquivalence, EngineMeetsTheReferenceByTheRuleOfItsCase)
    {
        const auto& scenario = GetParam();
        Pair pair (scenario);
        pair.prepare (scenario);

        const auto input = makeInput (scenario);
        const auto outputs = runBoth (pair, scenario, input);

        // Guards against a vacuous match: the signal path really ran.
        ASSERT_NE (outputs.engine, input);

        if (scenario.rule == Rule::nullDepth)
        {
            const auto residual = measureResidual (outputs);
            std::printf ("[ null     ] %s: %.1f dB down, largest difference %.3g\n", scenario.name, residual.nullDepthDb,
                         (double) residual.largestDifference);
            RecordProperty ("null_depth_db", std::to_string (residual.nullDepthDb));
            EXPECT_GE (residual.nullDepthDb, requiredNullDepthDb);
            EXPECT_LE (residual.largestDifference, largestAllowedDifference);
            return;
        }

        const auto comparison = ListeningMeasures::compare (outputs.engine, outputs.reference, scenario.sampleRate);
        std::printf ("[ listen   ] %s: loudness %.3f dB, worst band %.2f dB (%s Hz), median band %.3f dB over %d bands\n",
                     scenario.name, comparison.loudnessDifferenceDb, comparison.worstBandDifferenceDb,
                     comparison.worstBandName.c_str(), comparison.medianBandDifferenceDb, comparison.bandsCompared);
        RecordProperty ("loudness_difference_db", std::to_string (comparison.loudnessDifferenceDb));
        EXPECT_LE (comparison.loudnessDifferenceDb, allowedLoudnessDifferenceDb);
        EXPECT_LE (comparison.worstBandDifferenceDb, allowedBandDifferenceDb);
        EXPECT_LE (comparison.medianBandDifferenceDb, allowedMedianBandDifferenceDb);
    }

    // A loop whose gain at small signals, grit's slope at zero times the feedback, reaches 1
    // runs on by itself; the listening rule is for those alone.
    TEST_P (ReferenceEquivalence, CaseWithoutAutomationTakesTheRuleItsLoopGainCallsFor)
    {
        const auto& scenario = GetParam();

        if (scenario.automation != Automation::none)
            GTEST_SKIP() << "the automation moves the loop gain; the case states its rule";

        Pair pair (scenario);
        const auto settings = pair.settings();
        const auto shape = GritCurve::shape (settings[P::grit]);
        const float gritSlope = StageTestSupport::GritSetting (settings[P::grit]).active ? ((1.0f - shape.blend) + shape.blend * shape.drive) * shape.makeUp : 1.0f;
        const bool oscillates = gritSlope * settings[P::feedback] >= 1.0f;

        EXPECT_EQ (scenario.rule, oscillates ? Rule::listening : Rule::nullDepth) << "loop gain " << gritSlope * settings[P::feedback];
    }

    constexpr auto null = Rule::nullDepth;
    constexpr auto listening = Rule::listening;

    std::vector<Scenario> scenarios()
    {
        const auto longPhrase = [] (const char* name, Rule rule, Settings settings) {
            return Scenario { name, rule, 48000.0, 512, 2, std::move (settings), std::nullopt, Automation::none, 20.0, Signal::pluckedPhrase };
        };

        // clang-format off
        return {
            // name                                 rule       rate       block channels settings
            { "Defaults",                           null },
            { "EverythingOn",                       listening, 48000.0,  512,  2, everythingOn, std::nullopt, Automation::none, 20.0 },
            { "EverythingOnFeedbackLow",            null,      48000.0,  512,  2, with (everythingOn, { { P::feedback, 0.1f } }) },
            { "SyncWithHostTempo",                  null,      48000.0,  512,  2, { { P::sync, 1.0f }, { P::subdivision, 9.0f } }, 93.7 },
            { "SyncWithTheBpmParameter",            null,      48000.0,  512,  2, { { P::sync, 1.0f }, { P::subdivision, 8.0f }, { P::bpm, 151.3f } } },
            { "MonoDefaults",                       null,      48000.0,  512,  1 },
            { "MonoEverythingOn",                   listening, 48000.0,  512,  1, everythingOn, std::nullopt, Automation::none, 20.0 },
            { "DefaultsAt22050",                    null,      22050.0,  512,  2 },
            { "DefaultsAt44100",                    null,      44100.0,  512,  2 },
            { "DefaultsAt96000",                    null,      96000.0,  512,  2 },
            { "DefaultsAt192000",                   null,     192000.0,  512,  2 },
            { "EverythingOnFeedbackLowAt44100",     null,      44100.0,  512,  2, with (everythingOn, { { P::feedback, 0.1f } }) },
            { "EverythingOnFeedbackLowAt96000",     null,      96000.0,  512,  2, with (everythingOn, { { P::feedback, 0.1f } }) },
            { "EverythingOnFeedbackLowAt192000",    null,     192000.0,  512,  2, with (everythingOn, { { P::feedback, 0.1f } }) },
            { "DefaultsInBlocksOf1",                null,      48000.0,    1,  2, {}, std::nullopt, Automation::none, 1.6 },
            { "EverythingOnFeedbackLowInBlocksOf37", null,     48000.0,   37,  2, with (everythingOn, { { P::feedback, 0.1f } }) },
            { "DefaultsInBlocksOf4096",             null,      48000.0, 4096,  2 },
            { "OpenFiltersAt22050",                 null,      22050.0,  512,  2, { { P::cutoff, 20000.0f }, { P::hpCutoff, 8000.0f }, { P::diffusion, 1.0f }, { P::wowDepth, 1.0f } } },
            { "AutomatedInBlocksOf37",              null,      48000.0,   37,  2, {}, std::nullopt, Automation::parameters },
            { "AutomatedMonoAt44100",               null,      44100.0,  512,  1, {}, std::nullopt, Automation::parameters },
            { "AutomatedWithHostTempoAt96000",      null,      96000.0, 4096,  2, { { P::grit, 0.0f } }, 128.0, Automation::parametersAndHostTempo },
            { "AutomatedInBlocksOf1",               null,      48000.0,    1,  2, {}, 110.0, Automation::parametersAndHostTempo, 0.6 },
            { "NonFiniteInput",                     null,      48000.0,  512,  2, { { P::grit, 0.0f } }, 120.0, Automation::hostile },
            { "NonFiniteInputMono",                 null,      44100.0,   37,  1, {}, std::nullopt, Automation::hostile },
            { "StagesSwitchedOffAndOn",             null,      48000.0,  256,  2, { { P::feedback, 0.2f } }, std::nullopt, Automation::toggles, 6.0 },
            { "SweepsEverySmoothedParameter",       null,      48000.0,  256,  2, with (everythingOn, { { P::sync, 0.0f } }), std::nullopt, Automation::sweeps, 6.0 },
            { "FreezeAndBypassSwitched",            null,      48000.0,  256,  2, { { P::feedback, 0.5f } }, std::nullopt, Automation::freezeAndBypass, 6.0 },
            { "FreezeAndBypassSwitchedWowWidthMono", null,     44100.0,   37,  1, { { P::wowDepth, 1.0f }, { P::grit, 0.0f } }, std::nullopt, Automation::freezeAndBypass, 6.0 },
            { "FreezeAndBypassSwitchedWowAndWidth", null,      48000.0,  512,  2, { { P::wowDepth, 1.0f }, { P::width, 0.7f }, { P::feedback, 0.9f }, { P::grit, 0.0f }, { P::diffusion, 0.6f } }, std::nullopt, Automation::freezeAndBypass, 6.0 },
            { "SweepsFeedbackToTheTopWithoutGrit",  null,      48000.0,  256,  2, { { P::grit, 0.0f }, { P::diffusion, 1.0f }, { P::wowDepth, 1.0f } }, std::nullopt, Automation::sweeps, 6.0, Signal::testPattern, 0.99f },
            // Twenty seconds at the edge of stability and beyond, where any difference builds up pass after pass.
            longPhrase ("LongPhraseFeedback099WithoutGrit", null, { { P::feedback, 0.99f }, { P::grit, 0.0f } }),
            longPhrase ("LongPhraseFeedback099WithoutGritEverythingElseOn", null, { { P::feedback, 0.99f }, { P::grit, 0.0f }, { P::diffusion, 1.0f }, { P::wowDepth, 1.0f }, { P::width, 1.0f }, { P::duckDepth, 1.0f } }),
            longPhrase ("LongPhraseFeedback099Defaults", listening, { { P::feedback, 0.99f } }),
            longPhrase ("LongPhraseFeedback099EverythingOn", listening, { { P::feedback, 0.99f }, { P::grit, 1.0f }, { P::diffusion, 1.0f }, { P::wowDepth, 1.0f }, { P::width, 1.0f } }),
            longPhrase ("LongPhraseFeedback06Defaults", listening, { { P::feedback, 0.6f } }),
        };
        // clang-format on
    }

    INSTANTIATE_TEST_SUITE_P (Settings, ReferenceEquivalence, ::testing::ValuesIn (scenarios()),
                              [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    // A sample rate the signal path cannot run at leaves both unprepared: the audio passes as
    // it came, also after a valid preparation.
    TEST (ReferenceEquivalence, UnusableSampleRatesPassAudioThrough)
    {
        for (const auto sampleRate : { 0.0, -48000.0, 1.0e6, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
        {
            SCOPED_TRACE (sampleRate);
            Scenario scenario { "Unprepared", null, 48000.0, 512, 2, everythingOn, std::nullopt, Automation::none, 0.5 };
            Pair pair (scenario);
            pair.prepare (scenario);
            const auto input = makeInput (scenario);
            runBoth (pair, scenario, input);

            scenario.sampleRate = sampleRate;
            pair.prepare (scenario);
            const auto outputs = runBoth (pair, scenario, input);

            EXPECT_EQ (outputs.engine, input);
            EXPECT_EQ (outputs.reference, input);
        }
    }
}
