// How many times faster than real time the processor runs, and how many times faster than
// the plain reference of its signal path: stereo, 48 kHz, 512-frame blocks, the same musical
// phrase for both.
//   ./build/benchmarks/brackwater_benchmarks --benchmark_repetitions=5
// "realtime_factor" is seconds of audio per second of processing; "ns_per_frame" is the
// cost of one stereo frame. Both are rates to the library, which prints "/s" or "s" after
// the number; the number itself is the figure. The table after the run sets each
// processor case against the reference case of the same settings (medians when repeated).

#include "PluginProcessor.h"
#include "ReferenceSignalPath.h"
#include "ThrowAwayHome.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int numChannels = 2;
    constexpr const char* nsPerFrame = "ns_per_frame";

    using Settings = std::vector<std::pair<const char*, float>>;

    const Settings everythingOnSettings { { "grit", 1.0f }, { "diffusion", 1.0f }, { "wowDepth", 1.0f }, { "duckDepth", 1.0f }, { "width", 1.0f }, { "sync", 1.0f } };

    //==============================================================================
    // Four seconds of a plucked line: decaying tones with a burst of pick noise at each
    // attack, rests of silence between some of them, and a breathy noise passage. It keeps
    // the ducking, the tone envelope and the limiter moving the way playing does.
    constexpr int phraseBlocks = (int) (4.0 * sampleRate) / blockSize;

    struct Note
    {
        double start, length, frequency;
        float level, pan;
    };

    const std::vector<Note> phraseNotes {
        { 0.000, 0.30, 196.00, 0.70f, 0.3f }, { 0.375, 0.30, 246.94, 0.60f, 0.7f }, { 0.750, 0.20, 293.66, 0.65f, 0.4f }, { 1.500, 0.45, 392.00, 0.80f, 0.5f }, { 1.875, 0.20, 329.63, 0.55f, 0.6f }, { 2.250, 0.30, 293.66, 0.60f, 0.3f }, { 3.000, 0.60, 146.83, 0.95f, 0.5f }
    };

    void addPluck (juce::AudioBuffer<float>& phrase, const Note& note, juce::Random& noise)
    {
        const auto first = (int) (note.start * sampleRate);
        const auto count = std::min ((int) (note.length * sampleRate), phrase.getNumSamples() - first);
        const auto pickSamples = (int) (0.004 * sampleRate);

        for (int n = 0; n < count; ++n)
        {
            const auto t = n / sampleRate;
            const auto phase = juce::MathConstants<double>::twoPi * note.frequency * t;
            auto tone = std::sin (phase) + 0.5 * std::sin (2.0 * phase) * std::exp (-t * 12.0)
                        + 0.25 * std::sin (3.0 * phase) * std::exp (-t * 20.0);
            tone *= std::exp (-t * 6.0) * std::min (1.0, (double) (count - n) / 200.0);

            auto sample = (float) tone * note.level * 0.55f;

            if (n < pickSamples)
                sample += (noise.nextFloat() * 2.0f - 1.0f) * note.level * 0.3f;

            phrase.addSample (0, first + n, sample * (1.0f - note.pan) * 1.4f);
            phrase.addSample (1, first + n, sample * note.pan * 1.4f);
        }
    }

    juce::AudioBuffer<float> musicalPhrase()
    {
        juce::AudioBuffer<float> phrase (numChannels, phraseBlocks * blockSize);
        phrase.clear();
        juce::Random noise (1);

        for (const auto& note : phraseNotes)
            addPluck (phrase, note, noise);

        const auto breathStart = (int) (2.6 * sampleRate), breathEnd = (int) (2.9 * sampleRate);

        for (int n = breathStart; n < breathEnd; ++n)
            for (int c = 0; c < numChannels; ++c)
                phrase.addSample (c, n, (noise.nextFloat() * 2.0f - 1.0f) * 0.05f);

        return phrase;
    }

    //==============================================================================
    void applySettings (BrackwaterAudioProcessor& processor, const Settings& settings)
    {
        for (const auto& [id, value] : settings)
        {
            auto* parameter = processor.apvts.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }
    }

    // The reference takes every parameter at the value the processor really holds.
    void copySettings (BrackwaterAudioProcessor& processor, ReferenceSignalPath& reference)
    {
        for (auto* parameter : processor.getParameters())
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
            reference.setParameter (id, processor.apvts.getRawParameterValue (id)->load());
        }
    }

    // Feeds the phrase block after block, round and round, to whatever processes it in place.
    template <typename ProcessBlock>
    void runPhrase (benchmark::State& state, ProcessBlock&& process)
    {
        const auto phrase = musicalPhrase();
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        int block = 0;

        for (auto _ : state)
        {
            for (int c = 0; c < numChannels; ++c)
                buffer.copyFrom (c, 0, phrase, c, block * blockSize, blockSize);

            process (buffer);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            benchmark::ClobberMemory();
            block = (block + 1) % phraseBlocks;
        }

        const auto frames = (double) state.iterations() * blockSize;
        state.counters[nsPerFrame] = benchmark::Counter (frames * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["realtime_factor"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
    }

    void processor (benchmark::State& state, const Settings& settings)
    {
        BrackwaterAudioProcessor plugin;
        applySettings (plugin, settings);
        plugin.prepareToPlay (sampleRate, blockSize);
        juce::MidiBuffer midi;

        runPhrase (state, [&] (juce::AudioBuffer<float>& buffer) { plugin.processBlock (buffer, midi); });
    }

    void reference (benchmark::State& state, const Settings& settings)
    {
        BrackwaterAudioProcessor plugin;
        applySettings (plugin, settings);
        ReferenceSignalPath path;
        copySettings (plugin, path);
        path.prepare (sampleRate, blockSize, numChannels);

        runPhrase (state, [&] (juce::AudioBuffer<float>& buffer) { path.process (buffer); });
    }

    //==============================================================================
    // The console output, followed by each processor case's speed-up over the reference case
    // of the same settings, from the median ns per frame of each.
    class SpeedUpReporter final : public benchmark::ConsoleReporter
    {
    public:
        SpeedUpReporter()
            : ConsoleReporter (isatty (fileno (stdout)) != 0 ? OO_ColorTabular : OO_Tabular)
        {
        }

        void ReportRuns (const std::vector<Run>& runs) override
        {
            ConsoleReporter::ReportRuns (runs);

            for (const auto& run : runs)
            {
                const auto counter = run.counters.find (nsPerFrame);

                if (run.error_occurred || counter == run.counters.end())
                    continue;

                if (run.run_type == Run::RT_Iteration)
                    samples[run.run_name.function_name].push_back (counter->second.value);
                else if (run.aggregate_name == "median")
                    medians[run.run_name.function_name] = counter->second.value;
            }
        }

        void Finalize() override
        {
            ConsoleReporter::Finalize();
            bool printedHeader = false;

            for (const auto& name : measuredNames())
            {
                const auto settings = settingsPart (name);

                if (name.rfind (processorPrefix, 0) != 0 || ! isMeasured (referencePrefix + settings))
                    continue;

                if (! printedHeader)
                {
                    std::printf ("\n%-14s %10s %10s %9s\n", "ns per frame", "reference", "processor", "speed-up");
                    printedHeader = true;
                }

                const auto referenceNs = typicalNsPerFrame (referencePrefix + settings);
                const auto processorNs = typicalNsPerFrame (name);
                std::printf ("%-14s %10.1f %10.1f %8.2fx\n", settings.c_str(), referenceNs, processorNs, referenceNs / processorNs);
            }

            std::fflush (stdout);
        }

    private:
        inline static const std::string processorPrefix = "Processor/", referencePrefix = "Reference/";

        static std::string settingsPart (const std::string& name)
        {
            return name.substr (name.find ('/') + 1);
        }

        static double median (std::vector<double> values)
        {
            std::sort (values.begin(), values.end());
            const auto middle = values.size() / 2;
            return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
        }

        // The library's median when it reported one (repetitions), else the median of the runs.
        double typicalNsPerFrame (const std::string& name) const
        {
            if (const auto found = medians.find (name); found != medians.end())
                return found->second;

            return median (samples.at (name));
        }

        bool isMeasured (const std::string& name) const
        {
            return medians.count (name) > 0 || samples.count (name) > 0;
        }

        std::vector<std::string> measuredNames() const
        {
            std::vector<std::string> names;

            for (const auto& entry : medians)
                names.push_back (entry.first);

            for (const auto& entry : samples)
                names.push_back (entry.first);

            std::sort (names.begin(), names.end());
            names.erase (std::unique (names.begin(), names.end()), names.end());
            return names;
        }

        std::map<std::string, std::vector<double>> samples;
        std::map<std::string, double> medians;
    };
}

BENCHMARK_CAPTURE (reference, default, Settings {})->Name ("Reference/default");
BENCHMARK_CAPTURE (processor, default, Settings {})->Name ("Processor/default");
BENCHMARK_CAPTURE (reference, everythingOn, everythingOnSettings)->Name ("Reference/everythingOn");
BENCHMARK_CAPTURE (processor, everythingOn, everythingOnSettings)->Name ("Processor/everythingOn");

int main (int argc, char** argv)
{
    // The processor's preset library writes a settings file and a preset folder; a benchmark
    // run must leave the user's real folders alone.
    const auto home = makeThrowAwayHome ("benchmark");
    benchmark::Initialize (&argc, argv);

    {
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;
        SpeedUpReporter reporter;
        benchmark::RunSpecifiedBenchmarks (&reporter);
    }

    benchmark::Shutdown();
    home.deleteRecursively();
    return 0;
}
