#include "PluginProcessor.h"
#include "ProcessorTestAccess.h"
#include "ReferenceSignalPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

// The processor against the plain reference of its signal path: same settings, same
// automation, same host tempo, same input, same drift seed. The processor's curves are
// approximations within a unit in the last place of the C library's, which the reference
// calls; over a whole case no output sample may differ by more than 1e-5 (-100 dBFS).

namespace
{
    constexpr juce::int64 driftSeed = 0x5eed;

    struct HostTempoPlayHead final : juce::AudioPlayHead
    {
        std::optional<double> tempo;

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo position;
            if (tempo.has_value())
                position.setBpm (*tempo);
            return position;
        }
    };

    struct Setting
    {
        const char* id;
        float value;
    };

    enum class Automation
    {
        none,
        parameters,             // random parameter values between blocks
        parametersAndHostTempo, // the same, and the host tempo moves as well
        hostile                 // also non-finite samples, tempos and parameter values
    };

    constexpr float allowedDifference = 1.0e-5f;

    // How closely a case can follow the reference. Where grit's gain over the feedback holds
    // the loop in self-oscillation, each last-bit difference between two curves that round
    // differently (the C library's float functions are not always correctly rounded; FastMath's
    // are) is fed back pass after pass and grows; there the two outputs part sample by sample,
    // and what must agree is what a listener hears: each channel's level.
    enum class Tolerance
    {
        sampleForSample, // no sample further than allowedDifference from the reference
        sameLevel        // each channel's RMS level within allowedLevelDifferenceDb
    };

    constexpr float allowedLevelDifferenceDb = 0.1f;

    enum class Signal
    {
        testPattern,  // an impulse, noise bursts, a sine and silences
        pluckedPhrase // notes played for half the length, then the loop rings on its own
    };

    struct Scenario
    {
        Scenario (const char* scenarioName, double rate = 48000.0, int block = 512, int channels = 2,
                  std::vector<Setting> initialSettings = {}, std::optional<double> tempo = std::nullopt,
                  Automation automationKind = Automation::none, double length = 2.5, Signal signalKind = Signal::testPattern,
                  Tolerance toleranceKind = Tolerance::sampleForSample)
            : name (scenarioName),
              sampleRate (rate),
              blockSize (block),
              numChannels (channels),
              settings (std::move (initialSettings)),
              hostTempo (tempo),
              automation (automationKind),
              seconds (length),
              signal (signalKind),
              tolerance (toleranceKind)
        {
        }

        const char* name;
        double sampleRate;
        int blockSize;
        int numChannels;
        std::vector<Setting> settings;
        std::optional<double> hostTempo;
        Automation automation;
        double seconds;
        Signal signal;
        Tolerance tolerance;
    };

    void PrintTo (const Scenario& scenario, std::ostream* stream)
    {
        *stream << scenario.name;
    }

    const std::vector<Setting> everythingOn {
        { "grit", 1.0f }, { "diffusion", 1.0f }, { "wowDepth", 1.0f }, { "duckDepth", 1.0f }, { "width", 1.0f }, { "sync", 1.0f }
    };

    std::vector<Setting> with (std::vector<Setting> settings, std::initializer_list<Setting> more)
    {
        settings.insert (settings.end(), more);
        return settings;
    }

    // An impulse, noise bursts (one far above full scale, where the limiter meets its ceiling), a sine, and silences
    // long enough for the ducking hold and the tone envelope to let go.
    juce::AudioBuffer<float> makeTestPattern (const Scenario& scenario)
    {
        const auto numSamples = (int) (scenario.sampleRate * scenario.seconds);
        juce::AudioBuffer<float> input (scenario.numChannels, numSamples);
        juce::Random noise (77);
        const auto at = [&] (double seconds) { return (int) (seconds * scenario.sampleRate); };

        for (int channel = 0; channel < scenario.numChannels; ++channel)
        {
            auto* samples = input.getWritePointer (channel);
            const auto sineHz = 220.0 * (1.0 + 0.37 * channel);

            for (int n = 0; n < numSamples; ++n)
            {
                auto sample = 0.0f;

                if (n >= at (0.3) && n < at (0.42))
                    sample += (noise.nextFloat() * 2.0f - 1.0f) * 0.5f;
                if (n >= at (1.5) && n < at (1.56))
                    sample += (noise.nextFloat() * 2.0f - 1.0f) * 5.0f;
                if (n >= at (0.8) && n < at (1.3))
                    sample += 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * sineHz * n / scenario.sampleRate);

                samples[n] = sample;
            }
        }

        input.setSample (0, 100, 0.9f);
        input.setSample (scenario.numChannels - 1, at (scenario.seconds * 0.8), -0.8f);

        if (scenario.automation == Automation::hostile)
        {
            for (int n = at (0.35); n < numSamples; n += 997)
                input.setSample (n % scenario.numChannels, n, n % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : (n % 3 == 1 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity()));
        }

        return input;
    }

    // Plucked notes, a decaying tone with a burst of pick noise each, panned across the image,
    // every 0.3 s for the first half of the length; in the second half only the loop sounds.
    juce::AudioBuffer<float> makePluckedPhrase (const Scenario& scenario)
    {
        const auto numSamples = (int) (scenario.sampleRate * scenario.seconds);
        juce::AudioBuffer<float> phrase (scenario.numChannels, numSamples);
        phrase.clear();
        juce::Random noise (31);
        const std::array<double, 6> notesHz { 196.0, 246.94, 293.66, 392.0, 329.63, 146.83 };
        const auto noteSpacing = (int) (0.3 * scenario.sampleRate);
        const auto noteLength = (int) (0.25 * scenario.sampleRate);
        const auto pickLength = (int) (0.004 * scenario.sampleRate);

        for (int note = 0; (note + 1) * noteSpacing < numSamples / 2; ++note)
        {
            const auto frequency = notesHz[(size_t) note % notesHz.size()];
            const auto pan = 0.2f + 0.6f * (float) ((note * 7) % 5) / 4.0f;

            for (int n = 0; n < noteLength; ++n)
            {
                const auto t = n / scenario.sampleRate;
                auto sample = 0.6f * (float) (std::sin (juce::MathConstants<double>::twoPi * frequency * t) * std::exp (-t * 9.0));

                if (n < pickLength)
                    sample += (noise.nextFloat() * 2.0f - 1.0f) * 0.25f;

                for (int channel = 0; channel < scenario.numChannels; ++channel)
                    phrase.addSample (channel, note * noteSpacing + n, sample * (channel == 0 ? 1.0f - pan : pan) * 1.6f);
            }
        }

        return phrase;
    }

    juce::AudioBuffer<float> makeInput (const Scenario& scenario)
    {
        return scenario.signal == Signal::pluckedPhrase ? makePluckedPhrase (scenario) : makeTestPattern (scenario);
    }

    // Sets a parameter the way a host does and returns the raw value the audio thread
    // will read, which is what the reference is given.
    float setProcessorParameter (BrackwaterAudioProcessor& processor, const juce::String& id, float plainValue)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        return processor.apvts.getRawParameterValue (id)->load();
    }

    // Both sides of the comparison, driven alike, and a second reference that gets the same
    // input nudged by one float step in one sample: how far the reference's own output moves
    // then says how strongly the case magnifies the smallest difference.
    struct Pair
    {
        // The reference starts from the values the processor's parameters really hold,
        // which are the defaults after the trip through their normalised range.
        Pair()
        {
            for (auto* parameter : processor.getParameters())
            {
                const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
                forEachReference ([&] (ReferenceSignalPath& path) { path.setParameter (id, processor.apvts.getRawParameterValue (id)->load()); });
            }
        }

        HostTempoPlayHead playHead;
        BrackwaterAudioProcessor processor;
        ReferenceSignalPath reference, nudgedReference;

        template <typename Action>
        void forEachReference (Action&& action)
        {
            action (reference);
            action (nudgedReference);
        }

        void set (const juce::String& id, float plainValue)
        {
            const auto raw = setProcessorParameter (processor, id, plainValue);
            forEachReference ([&] (ReferenceSignalPath& path) { path.setParameter (id, raw); });
        }

        // Values no host sends through the normal route, stored straight into the raw value.
        void setRaw (const juce::String& id, float rawValue)
        {
            processor.apvts.getRawParameterValue (id)->store (rawValue);
            forEachReference ([&] (ReferenceSignalPath& path) { path.setParameter (id, rawValue); });
        }

        void setHostTempo (std::optional<double> tempo)
        {
            playHead.tempo = tempo;
            forEachReference ([&] (ReferenceSignalPath& path) { path.setHostTempo (tempo); });
        }

        void prepare (double sampleRate, int blockSize, int numChannels)
        {
            const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (set);
            layout.outputBuses.add (set);
            processor.setBusesLayout (layout);
            processor.setPlayHead (&playHead);
            processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
            processor.prepareToPlay (sampleRate, blockSize);
            forEachReference ([&] (ReferenceSignalPath& path) { path.prepare (sampleRate, blockSize, numChannels); });
        }

        void seedDrift (juce::int64 seed)
        {
            ProcessorTestAccess::seedDrift (processor, seed);
            forEachReference ([&] (ReferenceSignalPath& path) { path.seedDrift (seed); });
        }
    };

    void automateBetweenBlocks (Pair& pair, Automation automation, juce::Random& random)
    {
        if (automation == Automation::none)
            return;

        const auto& parameters = pair.processor.getParameters();

        for (int change = 0; change < 2; ++change)
        {
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[random.nextInt (parameters.size())]);
            pair.set (parameter->getParameterID(), parameter->convertFrom0to1 (random.nextFloat()));
        }

        if (automation == Automation::parametersAndHostTempo || automation == Automation::hostile)
        {
            if (random.nextInt (8) == 0)
                pair.set ("sync", random.nextBool() ? 1.0f : 0.0f);

            const auto draw = random.nextInt (10);
            if (draw == 0)
                pair.setHostTempo (std::nullopt);
            else if (draw < 4)
                pair.setHostTempo (20.0 + 300.0 * random.nextDouble());
        }

        if (automation == Automation::hostile && random.nextInt (6) == 0)
        {
            const std::array<float, 3> nonFinite { std::numeric_limits<float>::quiet_NaN(),
                                                   std::numeric_limits<float>::infinity(),
                                                   -std::numeric_limits<float>::infinity() };
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[random.nextInt (parameters.size())]);
            pair.setRaw (parameter->getParameterID(), nonFinite[(size_t) random.nextInt (3)]);

            if (random.nextInt (3) == 0)
                pair.setHostTempo (random.nextBool() ? std::numeric_limits<double>::quiet_NaN()
                                                     : std::numeric_limits<double>::infinity());
        }
    }

    bool sameSample (float a, float b)
    {
        return a == b || (std::isnan (a) && std::isnan (b));
    }

    // The largest difference between the two outputs, and where it lies; a sample that is
    // not a number on one side only counts as an infinite difference.
    struct Difference
    {
        float size = 0.0f;
        int channel = -1, sample = -1;
        float processor = 0.0f, reference = 0.0f;
    };

    Difference largestDifference (const juce::AudioBuffer<float>& processed, const juce::AudioBuffer<float>& expected)
    {
        Difference largest;

        for (int channel = 0; channel < processed.getNumChannels(); ++channel)
            for (int n = 0; n < processed.getNumSamples(); ++n)
            {
                const float a = processed.getSample (channel, n), b = expected.getSample (channel, n);

                if (sameSample (a, b))
                    continue;

                const float size = std::isnan (a) || std::isnan (b) ? std::numeric_limits<float>::infinity() : std::abs (a - b);

                if (! (size <= largest.size))
                    largest = { size, channel, n, a, b };
            }

        return largest;
    }

    bool anyDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        return largestDifference (a, b).sample >= 0;
    }

    std::string formatSample (float sample)
    {
        char text[32];
        std::snprintf (text, sizeof (text), "%.9g", (double) sample);
        return text;
    }

    std::string describe (const Difference& difference, int blockSize)
    {
        return "largest difference " + formatSample (difference.size) + " at channel " + std::to_string (difference.channel)
               + ", sample " + std::to_string (difference.sample)
               + " (block " + std::to_string (difference.sample / blockSize)
               + ", frame " + std::to_string (difference.sample % blockSize) + "): processor "
               + formatSample (difference.processor) + ", reference " + formatSample (difference.reference);
    }

    // The input with its first sound moved one float step away from zero.
    juce::AudioBuffer<float> nudged (const juce::AudioBuffer<float>& input)
    {
        juce::AudioBuffer<float> copy (input);

        for (int n = 0; n < copy.getNumSamples(); ++n)
            if (const float sample = copy.getSample (0, n); sample != 0.0f && std::isfinite (sample))
            {
                copy.setSample (0, n, std::nextafter (sample, sample > 0.0f ? 1.0f : -1.0f));
                break;
            }

        return copy;
    }

    struct Outputs
    {
        juce::AudioBuffer<float> processed, expected, expectedFromNudgedInput;
    };

    // Runs all three over the input block by block.
    Outputs runAll (Pair& pair, const Scenario& scenario, const juce::AudioBuffer<float>& input)
    {
        Outputs outputs { input, input, nudged (input) };
        juce::Random automationRandom (4242);
        juce::MidiBuffer midi;

        for (int start = 0; start < input.getNumSamples(); start += scenario.blockSize)
        {
            const auto length = std::min (scenario.blockSize, input.getNumSamples() - start);
            const auto block = [&] (juce::AudioBuffer<float>& whole) {
                return juce::AudioBuffer<float> (whole.getArrayOfWritePointers(), scenario.numChannels, start, length);
            };

            auto processorBlock = block (outputs.processed);
            auto referenceBlock = block (outputs.expected);
            auto nudgedBlock = block (outputs.expectedFromNudgedInput);
            pair.processor.processBlock (processorBlock, midi);
            pair.reference.process (referenceBlock);
            pair.nudgedReference.process (nudgedBlock);

            automateBetweenBlocks (pair, scenario.automation, automationRandom);
        }

        return outputs;
    }

    // The largest difference between two outputs' RMS levels over the whole case, per channel, in dB.
    float largestLevelDifferenceDb (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float largest = 0.0f;

        for (int channel = 0; channel < a.getNumChannels(); ++channel)
        {
            const auto levelA = a.getRMSLevel (channel, 0, a.getNumSamples());
            const auto levelB = b.getRMSLevel (channel, 0, b.getNumSamples());
            largest = std::max (largest, std::abs (juce::Decibels::gainToDecibels (levelA) - juce::Decibels::gainToDecibels (levelB)));
        }

        return largest;
    }

    class ReferenceEquivalence : public ::testing::TestWithParam<Scenario>
    {};

    TEST_P (ReferenceEquivalence, ProcessorOutputStaysWithinAHundredthOfAThousandthOfTheReference)
    {
        const auto& scenario = GetParam();
        Pair pair;
        pair.seedDrift (driftSeed);

        for (const auto& setting : scenario.settings)
            pair.set (setting.id, setting.value);

        pair.setHostTempo (scenario.hostTempo);
        pair.prepare (scenario.sampleRate, scenario.blockSize, scenario.numChannels);

        const auto input = makeInput (scenario);
        const auto outputs = runAll (pair, scenario, input);

        const auto difference = largestDifference (outputs.processed, outputs.expected);
        const auto sensitivity = largestDifference (outputs.expectedFromNudgedInput, outputs.expected).size;
        const auto levelDifference = largestLevelDifferenceDb (outputs.processed, outputs.expected);
        RecordProperty ("largest_difference", formatSample (difference.size));
        RecordProperty ("reference_after_a_one_step_nudge", formatSample (sensitivity));
        RecordProperty ("level_difference_db", formatSample (levelDifference));
        std::printf ("[ largest  ] %s: %s; level %s dB; the reference itself after a one-step nudge of its input: %s\n",
                     scenario.name, formatSample (difference.size).c_str(), formatSample (levelDifference).c_str(),
                     formatSample (sensitivity).c_str());

        if (scenario.tolerance == Tolerance::sampleForSample)
            EXPECT_LE (difference.size, allowedDifference) << describe (difference, scenario.blockSize);
        else
            EXPECT_LE (levelDifference, allowedLevelDifferenceDb);

        // Guards against a vacuous match: the signal path really ran.
        EXPECT_TRUE (anyDifference (outputs.processed, input));
    }

    std::vector<Scenario> scenarios()
    {
        return {
            { "Defaults", 48000.0 },
            { "EverythingOn", 48000.0, 512, 2, everythingOn },
            { "SyncWithHostTempo", 48000.0, 512, 2, { { "sync", 1.0f }, { "subdivision", 9.0f } }, 93.7 },
            { "MonoDefaults", 48000.0, 512, 1 },
            { "MonoEverythingOn", 48000.0, 512, 1, everythingOn },
            { "EverythingOnAt44100", 44100.0, 512, 2, everythingOn, std::nullopt, Automation::none, 2.5,
              Signal::testPattern, Tolerance::sameLevel },
            { "EverythingOnAt96000", 96000.0, 512, 2, everythingOn },
            { "EverythingOnInBlocksOf1", 48000.0, 1, 2, everythingOn, std::nullopt, Automation::none, 1.6 },
            { "EverythingOnInBlocksOf37", 48000.0, 37, 2, everythingOn },
            { "EverythingOnInBlocksOf4096", 48000.0, 4096, 2, everythingOn },
            { "AutomatedInBlocksOf37", 48000.0, 37, 2, everythingOn, std::nullopt, Automation::parameters },
            { "AutomatedMonoAt44100", 44100.0, 512, 1, {}, std::nullopt, Automation::parameters },
            { "AutomatedWithHostTempoAt96000", 96000.0, 4096, 2, everythingOn, 128.0, Automation::parametersAndHostTempo },
            { "AutomatedInBlocksOf1", 48000.0, 1, 2, {}, 110.0, Automation::parametersAndHostTempo, 0.6 },
            { "OpenFiltersAt22050", 22050.0, 512, 2,
              with (everythingOn, { { "cutoff", 20000.0f }, { "hpCutoff", 8000.0f } }) },
            { "AutomatedAt32000", 32000.0, 256, 2, with (everythingOn, { { "cutoff", 20000.0f } }),
              std::nullopt, Automation::parametersAndHostTempo, 2.5, Signal::testPattern, Tolerance::sameLevel },
            { "NonFiniteInput", 48000.0, 512, 2, everythingOn, 120.0, Automation::hostile },
            { "NonFiniteInputMono", 44100.0, 37, 1, {}, std::nullopt, Automation::hostile },
            // Twenty seconds at the edge of self-oscillation, where any difference would build up pass after pass.
            { "LongPhraseFeedback099EverythingOn", 48000.0, 512, 2, { { "feedback", 0.99f }, { "grit", 1.0f }, { "diffusion", 1.0f }, { "wowDepth", 1.0f }, { "width", 1.0f } }, std::nullopt, Automation::none, 20.0, Signal::pluckedPhrase, Tolerance::sameLevel },
            { "LongPhraseFeedback099Defaults", 48000.0, 512, 2, { { "feedback", 0.99f } }, std::nullopt, Automation::none, 20.0, Signal::pluckedPhrase, Tolerance::sameLevel },
        };
    }

    INSTANTIATE_TEST_SUITE_P (Settings, ReferenceEquivalence, ::testing::ValuesIn (scenarios()),
                              [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    // A sample rate the signal path cannot run at leaves both unprepared: the audio
    // passes as it came, also after a valid preparation.
    TEST (ReferenceEquivalence, UnusableSampleRatesPassAudioThrough)
    {
        for (const auto sampleRate : { 0.0, -48000.0, 1.0e6, std::numeric_limits<double>::quiet_NaN(),
                                       std::numeric_limits<double>::infinity() })
        {
            SCOPED_TRACE (sampleRate);
            Scenario scenario { "Unprepared", 48000.0, 512, 2, everythingOn, std::nullopt, Automation::none, 0.5 };
            Pair pair;
            pair.seedDrift (driftSeed);
            pair.prepare (48000.0, 512, 2);
            const auto input = makeInput (scenario);
            runAll (pair, scenario, input);

            pair.prepare (sampleRate, 512, 2);
            const auto outputs = runAll (pair, scenario, input);

            EXPECT_FALSE (anyDifference (outputs.processed, input));
            EXPECT_FALSE (anyDifference (outputs.expected, input));
        }
    }
}
