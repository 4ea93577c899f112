// How many times faster than real time the engine runs, how many times faster than the plain
// reference of its signal path (stereo, 48 kHz, 512-frame blocks, the same musical phrase for
// both), what each of its stages costs on its own, and how much memory each further plug-in
// instance takes.
//   ./build/benchmarks/brackwater_benchmarks --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
// "realtime_factor" is seconds of audio per second of processing; "ns_per_frame" is the
// cost of one stereo frame. Both are rates to the library, which prints "/s" or "s" after
// the number; the number itself is the figure. The table after the run sets each engine case
// against the reference case of the same settings (medians when repeated); the memory figures
// follow it.

#include "PluginProcessor.h"
#include "ReferenceSignalPath.h"
#include "ThrowAwayHome.h"
#include "dsp/Engine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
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

    namespace P = ParameterIndex;

    using Settings = std::vector<std::pair<size_t, float>>;

    const Settings everythingOnSettings { { P::grit, 1.0f }, { P::diffusion, 1.0f }, { P::wowDepth, 1.0f }, { P::duckDepth, 1.0f }, { P::width, 1.0f }, { P::sync, 1.0f } };

    EngineSettings engineSettings (const Settings& settings)
    {
        auto engine = EngineSettings::defaults();

        for (const auto& [index, value] : settings)
            engine.values[index] = value;

        return engine;
    }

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

    // As long as the phrase, white noise at -18 dBFS RMS in each channel, as the Ardour side by
    // side plays it: almost every sample lies far from the one before, the case that costs grit's
    // averaged curve the most, where the phrase mostly takes its short steps.
    juce::AudioBuffer<float> whiteNoise()
    {
        const float peak = std::sqrt (3.0f) * juce::Decibels::decibelsToGain (-18.0f);
        juce::AudioBuffer<float> noise (numChannels, phraseBlocks * blockSize);
        juce::Random random (1);

        for (int c = 0; c < numChannels; ++c)
            for (int n = 0; n < noise.getNumSamples(); ++n)
                noise.setSample (c, n, (random.nextFloat() * 2.0f - 1.0f) * peak);

        return noise;
    }

    using SignalMaker = juce::AudioBuffer<float> (*)();

    //==============================================================================
    void setCounters (benchmark::State& state, double frames)
    {
        state.counters[nsPerFrame] = benchmark::Counter (frames * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["realtime_factor"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
    }

    // Feeds a signal block after block, round and round, to whatever processes it in place.
    template <typename ProcessBlock>
    void runSignal (benchmark::State& state, SignalMaker makeSignal, ProcessBlock&& process)
    {
        const auto phrase = makeSignal();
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

        setCounters (state, (double) state.iterations() * blockSize);
    }

    void engine (benchmark::State& state, const Settings& settings, SignalMaker makeSignal)
    {
        const auto values = engineSettings (settings);
        Engine path;
        path.prepare (sampleRate, numChannels, values);

        runSignal (state, makeSignal, [&] (juce::AudioBuffer<float>& buffer) { path.process (buffer.getArrayOfWritePointers(), numChannels, blockSize, values); });
    }

    void reference (benchmark::State& state, const Settings& settings, SignalMaker makeSignal)
    {
        const auto values = engineSettings (settings);
        ReferenceSignalPath path;

        for (size_t i = 0; i < Parameters::count; ++i)
            path.setParameter (Parameters::table[i].id, values[i]);

        path.prepare (sampleRate, blockSize, numChannels);

        runSignal (state, makeSignal, [&] (juce::AudioBuffer<float>& buffer) { path.process (buffer); });
    }

    //==============================================================================
    // Each stage alone over blocks of stereo frames of the phrase, with everything on, driven
    // through its own interface in the longest runs the engine hands it (the loop filters a
    // frame at a time, as the tone envelope retunes them): what it costs per stereo frame, with
    // nothing around it to overlap with. The stages together cost less than this sum: in the
    // engine their work interleaves.
    constexpr int runFrames = StageSpec::maximumRunFrames;
    using Row = std::array<float, runFrames + Lanes::width>;
    using Rows = std::array<Row, 2>;

    Row rowOf (float value)
    {
        Row row;
        row.fill (value);
        return row;
    }

    // Each run of the phrase's two channels, copied into rows the length a stage may read, to
    // whatever takes them; what it returns is kept from the optimiser.
    template <typename Stage>
    void runStage (benchmark::State& state, Stage&& stage)
    {
        const auto phrase = musicalPhrase();
        Rows input {};
        int block = 0;

        for (auto _ : state)
        {
            float sum = 0.0f;

            for (int start = 0; start < blockSize; start += runFrames)
            {
                for (size_t c = 0; c < 2; ++c)
                    std::copy_n (phrase.getReadPointer ((int) c, block * blockSize + start), runFrames, input[c].begin());

                sum += stage (input);
            }

            benchmark::DoNotOptimize (sum);
            block = (block + 1) % phraseBlocks;
        }

        setCounters (state, (double) state.iterations() * blockSize);
    }

    PerChannel<const float> readFrom (const Rows& rows, size_t frame = 0) { return { &rows[0][frame], &rows[1][frame] }; }
    PerChannel<float> writeTo (Rows& rows, size_t frame = 0) { return { &rows[0][frame], &rows[1][frame] }; }

    const StageSpec spec { sampleRate, numChannels };

    // The run louder by a factor, to drive a curve harder than the phrase does.
    Rows scaled (const Rows& input, float factor)
    {
        Rows louder {};

        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < (size_t) runFrames; ++i)
                louder[c][i] = input[c][i] * factor;

        return louder;
    }

    void ducking (benchmark::State& state)
    {
        Ducking stage;
        stage.prepare (spec);
        Row peaks {}, envelopes {}, gains {};
        const auto release = rowOf (0.5f), depth = rowOf (1.0f);

        runStage (state, [&] (const Rows& input) {
            for (size_t i = 0; i < (size_t) runFrames; ++i)
                peaks[i] = std::max (std::abs (input[0][i]), std::abs (input[1][i]));

            stage.process ({ peaks.data(), release.data(), depth.data(), envelopes.data(), gains.data(), runFrames });
            return gains[0];
        });
    }

    void wowAndDrift (benchmark::State& state)
    {
        WowAndDrift stage;
        stage.prepare (spec);
        stage.setWow (3.0f, 1.0f);
        const auto grit = rowOf (1.0f), tapDistance = rowOf (9600.0f);
        Row drift {}, wow {};

        runStage (state, [&] (const Rows&) {
            stage.process ({ grit.data(), tapDistance.data(), drift.data(), wow.data(), runFrames });
            return drift[0] + wow[0];
        });
    }

    // Where four frames' taps read, then the run's taps read and the run written back.
    void tap (benchmark::State& state)
    {
        DelayLine line;
        line.prepare (spec);
        std::array<std::int32_t, runFrames + Lanes::width> index {};
        Row fraction {};
        Rows taps {};
        float wow = 0.0f;

        runStage (state, [&] (const Rows& input) {
            for (size_t i = 0; i < (size_t) runFrames; i += Lanes::width)
            {
                wow = wow > 100.0f ? 0.0f : wow + 0.37f;
                const auto framePosition = Lanes::ramp ((float) line.getWritePosition() + (float) i);
                const auto positions = line.taps (framePosition, Lanes::splat<Lanes::Float4> (9600.0f), Lanes::splat<Lanes::Float4> (0.3f), Lanes::splat<Lanes::Float4> (wow));
                std::memcpy (&index[i], &positions.index, sizeof (positions.index));
                Lanes::store (&fraction[i], positions.fraction);
            }

            line.read ({ index.data(), fraction.data(), writeTo (taps), numChannels, runFrames });
            line.write ({ readFrom (input), numChannels, runFrames });
            return taps[0][0] + taps[1][0];
        });
    }

    void grit (benchmark::State& state)
    {
        OversampledGrit stage;
        stage.prepare (spec);
        const auto amounts = rowOf (1.0f);
        Rows output {};

        runStage (state, [&] (const Rows& input) {
            const auto driven = scaled (input, 2.0f);
            stage.process ({ readFrom (driven), writeTo (output), amounts.data(), numChannels, runFrames });
            return output[0][0] + output[1][0];
        });
    }

    // A frame at a time, retuned when the stage says, to a moving cutoff.
    void loopFilters (benchmark::State& state)
    {
        LoopFilters stage;
        stage.prepare (spec);
        Rows lowPassed {}, highPassed {};

        runStage (state, [&] (const Rows& input) {
            for (size_t i = 0; i < (size_t) runFrames; ++i)
            {
                stage.process ({ readFrom (input, i), writeTo (lowPassed, i), writeTo (highPassed, i), numChannels, 1 });

                if (stage.tuningDue())
                    stage.tune (1000.0f + 4000.0f * std::abs (input[0][i]), 35.0f);
            }

            return highPassed[0][0] + highPassed[1][0];
        });
    }

    // The control's switches, gains and sweeps of each run, the chains in step, then the chains.
    void diffuser (benchmark::State& state)
    {
        Diffuser stage;
        stage.prepare (spec);
        const auto diffusion = rowOf (1.0f);
        std::array<bool, runFrames> diffusing {};
        Row gains {};
        std::array<std::array<Diffuser::Sweep, runFrames>, 2> sweeps {};
        Rows output {};

        runStage (state, [&] (const Rows& input) {
            stage.control ({ diffusion.data(), diffusing.data(), gains.data(), { sweeps[0].data(), sweeps[1].data() }, numChannels, runFrames });
            stage.process ({ readFrom (input), writeTo (output), diffusing.data(), gains.data(), { sweeps[0].data(), sweeps[1].data() }, numChannels, runFrames });
            return output[0][0] + output[1][0];
        });
    }

    // The shaper at twice the rate driven into its limit, then damping.
    void feedbackShaperAndDamping (benchmark::State& state)
    {
        OversampledShaper shaper;
        FeedbackDamping damping;
        shaper.prepare (spec);
        damping.prepare (spec);
        damping.setCorner (12000.0f);
        const auto feedback = rowOf (0.99f);
        Row loopGains {};
        OversampledShaper::loopGains (feedback.data(), loopGains.data(), runFrames);
        std::array<bool, runFrames> diffusing {};
        diffusing.fill (true);
        Rows output {};

        runStage (state, [&] (const Rows& input) {
            const auto driven = scaled (input, 3.0f);
            shaper.process ({ readFrom (driven), writeTo (output), loopGains.data(), numChannels, runFrames });
            damping.process ({ writeTo (output), diffusing.data(), numChannels, runFrames });
            return output[0][0] + output[1][0];
        });
    }

    // The wet high-pass, then the mix and the limiter; the phrase stands in for the wet signal
    // and the dry one.
    void outputStage (benchmark::State& state)
    {
        WetHighPass highPass;
        MixAndLimit mixAndLimit;
        highPass.prepare (spec);
        mixAndLimit.prepare (spec);
        const auto mix = rowOf (0.5f), duckGains = rowOf (0.8f);
        Rows wet {}, output {};

        runStage (state, [&] (const Rows& input) {
            highPass.process ({ readFrom (input), writeTo (wet), numChannels, runFrames });
            mixAndLimit.process ({ readFrom (wet), readFrom (input), mix.data(), duckGains.data(), writeTo (output), numChannels, runFrames });
            return output[0][0] + output[1][0];
        });
    }

    void toneEnvelope (benchmark::State& state)
    {
        ToneEnvelope stage;
        stage.prepare (spec);
        Row levels {};

        runStage (state, [&] (const Rows& input) {
            for (size_t i = 0; i < (size_t) runFrames; ++i)
                levels[i] = std::max (std::abs (input[0][i]), std::abs (input[1][i]));

            stage.process ({ levels.data(), runFrames });
            return stage.getLevel();
        });
    }

    //==============================================================================
    // The resident memory each further plug-in instance adds, prepared as a host prepares it:
    // several instances at once, the growth divided among them.
    long residentBytes()
    {
        long pages = 0, resident = 0;

        if (auto* statm = std::fopen ("/proc/self/statm", "r"))
        {
            if (std::fscanf (statm, "%ld %ld", &pages, &resident) != 2)
                resident = 0;

            std::fclose (statm);
        }

        return resident * sysconf (_SC_PAGESIZE);
    }

    void printMemoryPerInstance()
    {
        constexpr int instances = 8;
        std::printf ("\n%-26s %12s\n", "memory per instance", "resident MB");

        for (const double rate : { 48000.0, 192000.0 })
        {
            // One instance first, so that what every instance shares is already in place.
            std::vector<std::unique_ptr<BrackwaterAudioProcessor>> plugins;
            plugins.push_back (std::make_unique<BrackwaterAudioProcessor>());
            plugins.back()->prepareToPlay (rate, blockSize);
            const auto before = residentBytes();

            for (int i = 0; i < instances; ++i)
            {
                plugins.push_back (std::make_unique<BrackwaterAudioProcessor>());
                plugins.back()->prepareToPlay (rate, blockSize);
            }

            const auto perInstance = (double) (residentBytes() - before) / instances;
            std::printf ("%-26s %12.2f\n", (juce::String ((int) rate) + " Hz, stereo").toRawUTF8(), perInstance / (1024.0 * 1024.0));
        }

        std::fflush (stdout);
    }

    //==============================================================================
    // The console output, followed by each engine case's speed-up over the reference case of
    // the same settings, from the median ns per frame of each.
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

                if (name.rfind (enginePrefix, 0) != 0 || ! isMeasured (referencePrefix + settings))
                    continue;

                if (! printedHeader)
                {
                    std::printf ("\n%-14s %10s %10s %9s\n", "ns per frame", "reference", "engine", "speed-up");
                    printedHeader = true;
                }

                const auto referenceNs = typicalNsPerFrame (referencePrefix + settings);
                const auto engineNs = typicalNsPerFrame (name);
                std::printf ("%-14s %10.1f %10.1f %8.2fx\n", settings.c_str(), referenceNs, engineNs, referenceNs / engineNs);
            }

            std::fflush (stdout);
        }

    private:
        inline static const std::string enginePrefix = "Engine/", referencePrefix = "Reference/";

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

BENCHMARK_CAPTURE (reference, default, Settings {}, musicalPhrase)->Name ("Reference/default");
BENCHMARK_CAPTURE (engine, default, Settings {}, musicalPhrase)->Name ("Engine/default");
BENCHMARK_CAPTURE (reference, everythingOn, everythingOnSettings, musicalPhrase)->Name ("Reference/everythingOn");
BENCHMARK_CAPTURE (engine, everythingOn, everythingOnSettings, musicalPhrase)->Name ("Engine/everythingOn");
BENCHMARK_CAPTURE (reference, defaultOnNoise, Settings {}, whiteNoise)->Name ("Reference/defaultOnNoise");
BENCHMARK_CAPTURE (engine, defaultOnNoise, Settings {}, whiteNoise)->Name ("Engine/defaultOnNoise");
BENCHMARK_CAPTURE (reference, everythingOnOnNoise, everythingOnSettings, whiteNoise)->Name ("Reference/everythingOnOnNoise");
BENCHMARK_CAPTURE (engine, everythingOnOnNoise, everythingOnSettings, whiteNoise)->Name ("Engine/everythingOnOnNoise");

// In the order the signal meets them.
BENCHMARK (ducking)->Name ("Stage/1 ducking");
BENCHMARK (wowAndDrift)->Name ("Stage/2 wow and drift");
BENCHMARK (tap)->Name ("Stage/3 delay line and tap");
BENCHMARK (grit)->Name ("Stage/4 grit");
BENCHMARK (loopFilters)->Name ("Stage/5 loop filters");
BENCHMARK (diffuser)->Name ("Stage/6 diffuser");
BENCHMARK (feedbackShaperAndDamping)->Name ("Stage/7 feedback shaper and damping");
BENCHMARK (outputStage)->Name ("Stage/8 output stage");
BENCHMARK (toneEnvelope)->Name ("Stage/9 tone envelope");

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
        printMemoryPerInstance();
    }

    benchmark::Shutdown();
    home.deleteRecursively();
    return 0;
}
