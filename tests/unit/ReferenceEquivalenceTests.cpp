#include "PluginProcessor.h"
#include "ProcessorTestAccess.h"
#include "ReferenceSignalPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

// The processor against the plain reference of its signal path, bit for bit: same
// settings, same automation, same host tempo, same input, same drift seed.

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
        parameters,                // random parameter values between blocks
        parametersAndHostTempo,    // the same, and the host tempo moves as well
        hostile                    // also non-finite samples, tempos and parameter values
    };

    struct Scenario
    {
        Scenario (const char* scenarioName, double rate = 48000.0, int block = 512, int channels = 2,
                  std::vector<Setting> initialSettings = {}, std::optional<double> tempo = std::nullopt,
                  Automation automationKind = Automation::none, double length = 2.5)
            : name (scenarioName), sampleRate (rate), blockSize (block), numChannels (channels),
              settings (std::move (initialSettings)), hostTempo (tempo), automation (automationKind), seconds (length)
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
    };

    void PrintTo (const Scenario& scenario, std::ostream* stream)
    {
        *stream << scenario.name;
    }

    const std::vector<Setting> everythingOn {
        { "grit", 1.0f }, { "diffusion", 1.0f }, { "wowDepth", 1.0f },
        { "duckDepth", 1.0f }, { "width", 1.0f }, { "sync", 1.0f }
    };

    std::vector<Setting> with (std::vector<Setting> settings, std::initializer_list<Setting> more)
    {
        settings.insert (settings.end(), more);
        return settings;
    }

    // An impulse, noise bursts (one far above full scale, where the limiter meets its ceiling), a sine, and silences
    // long enough for the ducking hold and the tone envelope to let go.
    juce::AudioBuffer<float> makeInput (const Scenario& scenario)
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
                input.setSample (n % scenario.numChannels, n, n % 3 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                                              : (n % 3 == 1 ? std::numeric_limits<float>::infinity()
                                                                            : -std::numeric_limits<float>::infinity()));
        }

        return input;
    }

    // Sets a parameter the way a host does and returns the raw value the audio thread
    // will read, which is what the reference is given.
    float setProcessorParameter (BrackwaterAudioProcessor& processor, const juce::String& id, float plainValue)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        return processor.apvts.getRawParameterValue (id)->load();
    }

    // Both sides of the comparison, driven alike.
    struct Pair
    {
        // The reference starts from the values the processor's parameters really hold,
        // which are the defaults after the trip through their normalised range.
        Pair()
        {
            for (auto* parameter : processor.getParameters())
            {
                const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
                reference.setParameter (id, processor.apvts.getRawParameterValue (id)->load());
            }
        }

        HostTempoPlayHead playHead;
        BrackwaterAudioProcessor processor;
        ReferenceSignalPath reference;

        void set (const juce::String& id, float plainValue)
        {
            reference.setParameter (id, setProcessorParameter (processor, id, plainValue));
        }

        // Values no host sends through the normal route, stored straight into the raw value.
        void setRaw (const juce::String& id, float rawValue)
        {
            processor.apvts.getRawParameterValue (id)->store (rawValue);
            reference.setParameter (id, rawValue);
        }

        void setHostTempo (std::optional<double> tempo)
        {
            playHead.tempo = tempo;
            reference.setHostTempo (tempo);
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
            reference.prepare (sampleRate, blockSize, numChannels);
        }

        void seedDrift (juce::int64 seed)
        {
            ProcessorTestAccess::seedDrift (processor, seed);
            reference.seedDrift (seed);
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

    struct Difference
    {
        int channel = -1, sample = -1;
        float processor = 0.0f, reference = 0.0f;
    };

    std::optional<Difference> firstDifference (const juce::AudioBuffer<float>& processed, const juce::AudioBuffer<float>& expected)
    {
        for (int n = 0; n < processed.getNumSamples(); ++n)
            for (int channel = 0; channel < processed.getNumChannels(); ++channel)
                if (! sameSample (processed.getSample (channel, n), expected.getSample (channel, n)))
                    return Difference { channel, n, processed.getSample (channel, n), expected.getSample (channel, n) };

        return std::nullopt;
    }

    std::string formatSample (float sample)
    {
        char text[32];
        std::snprintf (text, sizeof (text), "%.9g", (double) sample);
        return text;
    }

    std::string describe (const Difference& difference, int blockSize)
    {
        return "first difference at channel " + std::to_string (difference.channel)
             + ", sample " + std::to_string (difference.sample)
             + " (block " + std::to_string (difference.sample / blockSize)
             + ", frame " + std::to_string (difference.sample % blockSize) + "): processor "
             + formatSample (difference.processor) + ", reference " + formatSample (difference.reference);
    }

    // Runs both over the input block by block; returns the two outputs.
    std::pair<juce::AudioBuffer<float>, juce::AudioBuffer<float>> runBoth (Pair& pair, const Scenario& scenario,
                                                                          const juce::AudioBuffer<float>& input)
    {
        juce::AudioBuffer<float> processed (input), expected (input);
        juce::Random automationRandom (4242);
        juce::MidiBuffer midi;

        for (int start = 0; start < input.getNumSamples(); start += scenario.blockSize)
        {
            const auto length = std::min (scenario.blockSize, input.getNumSamples() - start);
            juce::AudioBuffer<float> processorBlock (processed.getArrayOfWritePointers(), scenario.numChannels, start, length);
            juce::AudioBuffer<float> referenceBlock (expected.getArrayOfWritePointers(), scenario.numChannels, start, length);

            pair.processor.processBlock (processorBlock, midi);
            pair.reference.process (referenceBlock);

            automateBetweenBlocks (pair, scenario.automation, automationRandom);
        }

        return { std::move (processed), std::move (expected) };
    }

    class ReferenceEquivalence : public ::testing::TestWithParam<Scenario> {};

    TEST_P (ReferenceEquivalence, ProcessorOutputMatchesTheReferenceSampleForSample)
    {
        const auto& scenario = GetParam();
        Pair pair;
        pair.seedDrift (driftSeed);

        for (const auto& setting : scenario.settings)
            pair.set (setting.id, setting.value);

        pair.setHostTempo (scenario.hostTempo);
        pair.prepare (scenario.sampleRate, scenario.blockSize, scenario.numChannels);

        const auto input = makeInput (scenario);
        const auto [processed, expected] = runBoth (pair, scenario, input);

        if (const auto difference = firstDifference (processed, expected))
            FAIL() << describe (*difference, scenario.blockSize);

        // Guards against a vacuous match: the signal path really ran.
        EXPECT_TRUE (firstDifference (processed, input).has_value());
    }

    std::vector<Scenario> scenarios()
    {
        return {
            { "Defaults", 48000.0 },
            { "EverythingOn", 48000.0, 512, 2, everythingOn },
            { "SyncWithHostTempo", 48000.0, 512, 2, { { "sync", 1.0f }, { "subdivision", 9.0f } }, 93.7 },
            { "MonoDefaults", 48000.0, 512, 1 },
            { "MonoEverythingOn", 48000.0, 512, 1, everythingOn },
            { "EverythingOnAt44100", 44100.0, 512, 2, everythingOn },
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
              std::nullopt, Automation::parametersAndHostTempo },
            { "NonFiniteInput", 48000.0, 512, 2, everythingOn, 120.0, Automation::hostile },
            { "NonFiniteInputMono", 44100.0, 37, 1, {}, std::nullopt, Automation::hostile },
        };
    }

    INSTANTIATE_TEST_SUITE_P (Settings, ReferenceEquivalence, ::testing::ValuesIn (scenarios()),
                              [] (const auto& scenario) { return std::string (scenario.param.name); });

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
            runBoth (pair, scenario, input);

            pair.prepare (sampleRate, 512, 2);
            const auto [processed, expected] = runBoth (pair, scenario, input);

            EXPECT_FALSE (firstDifference (processed, input).has_value());
            EXPECT_FALSE (firstDifference (expected, input).has_value());
        }
    }
}
