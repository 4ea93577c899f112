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
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
        path.prepare (sampleRate, blockSize, numChannels, values);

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
    // Each stage alone over a block of stereo frames of the phrase, with everything on, as the
    // engine runs it: what it costs per stereo frame, with nothing around it to overlap with.
    // The stages together cost less than this sum: in the engine their work interleaves.
    template <typename Stage>
    void runStage (benchmark::State& state, Stage&& stage)
    {
        const auto phrase = musicalPhrase();
        int block = 0;

        for (auto _ : state)
        {
            const auto* left = phrase.getReadPointer (0, block * blockSize);
            const auto* right = phrase.getReadPointer (1, block * blockSize);
            float sum = 0.0f;

            for (int n = 0; n < blockSize; ++n)
                sum += stage (left[n], right[n]);

            benchmark::DoNotOptimize (sum);
            block = (block + 1) % phraseBlocks;
        }

        setCounters (state, (double) state.iterations() * blockSize);
    }

    void tap (benchmark::State& state)
    {
        DelayLine line;
        line.prepare (2, (int) (sampleRate * Engine::delayLineSeconds));
        DelayLine::Taps taps {};
        int lane = Lanes::width;
        float wow = 0.0f;

        runStage (state, [&] (float l, float r) {
            // The positions four frames at a time, as the engine works them out.
            if (lane == Lanes::width)
            {
                wow = wow > 100.0f ? 0.0f : wow + 0.37f;
                const auto framePosition = Lanes::ramp ((float) line.getWritePosition());
                taps = line.taps (framePosition, Lanes::splat<Lanes::Float4> (9600.0f), Lanes::splat<Lanes::Float4> (0.3f), Lanes::splat<Lanes::Float4> (wow));
                lane = 0;
            }

            const float out = line.read (line.channel (0), taps.index[lane], taps.fraction[lane])
                              + line.read (line.channel (1), taps.index[lane], taps.fraction[lane]);
            line.write (line.channel (0), l);
            line.write (line.channel (1), r);
            line.advance();
            ++lane;
            return out;
        });
    }

    // A stage at twice the rate, in runs of frames as the engine hands them on, each channel's
    // input scaled and with one setting throughout; what it gives is the run's output frame by frame.
    template <typename Stage>
    class InRuns
    {
    public:
        InRuns (float inputScale, float setting)
            : scale (inputScale)
        {
            settings.fill (setting);
        }

        // Both channels' output for this frame.
        std::pair<float, float> operator() (float l, float r)
        {
            input[0][(size_t) frame] = l * scale;
            input[1][(size_t) frame] = r * scale;

            if (++frame == run)
            {
                for (int channel = 0; channel < 2; ++channel)
                    stage.process (channel, input[(size_t) channel].data(), settings.data(), output[(size_t) channel].data(), run);

                frame = 0;
            }

            return { output[0][(size_t) frame], output[1][(size_t) frame] };
        }

    private:
        static constexpr int run = Stage::maximumFrames;
        Stage stage;
        float scale;
        std::array<std::array<float, run + Lanes::width>, 2> input {}, output {};
        std::array<float, run + Lanes::width> settings {};
        int frame = 0;
    };

    void grit (benchmark::State& state)
    {
        InRuns<OversampledGrit> stage (2.0f, 1.0f);

        runStage (state, [&] (float l, float r) {
            const auto [left, right] = stage (l, r);
            return left + right;
        });
    }

    void loopFilters (benchmark::State& state)
    {
        LoopFilters filters;
        filters.prepare (sampleRate);
        int frame = 0;

        runStage (state, [&] (float l, float r) {
            // Retuned as the engine retunes them, to a moving cutoff.
            if (++frame % Engine::framesPerTuning == 0)
                filters.tune (1000.0f + 4000.0f * std::abs (l), 35.0f);

            return filters.process (0, l).highPassed + filters.process (1, r).highPassed;
        });
    }

    // The sweeps of each run worked out ahead of it, as the engine does, for the chains in step.
    void diffuser (benchmark::State& state)
    {
        constexpr int run = OversampledGrit::maximumFrames;
        std::array<DiffuserChain, 2> chains;
        const auto increments = chains[0].phaseIncrements ((float) sampleRate);
        std::array<DiffuserChain::Sweep, run> sweeps {};
        int frame = 0;

        runStage (state, [&] (float l, float r) {
            if (frame == 0)
            {
                chains[0].advanceSweeps (increments, sweeps.data(), run);
                chains[1].followSweep (chains[0]);
            }

            const auto& sweep = sweeps[(size_t) frame];
            frame = (frame + 1) % run;
            return chains[0].process (l, 0.62f, sweep) + chains[1].process (r, 0.62f, sweep);
        });
    }

    // The shaper at twice the rate in runs of frames, then damping frame by frame.
    void feedbackShaperAndDamping (benchmark::State& state)
    {
        InRuns<OversampledShaper> shaper (3.0f, 0.99f);
        FeedbackDamping damping;
        damping.setCorner (12000.0f, (float) sampleRate);

        runStage (state, [&] (float l, float r) {
            const auto [left, right] = shaper (l, r);
            return damping.process (0, left) + damping.process (1, right);
        });
    }

    // The envelope frame by frame, the curve four frames at a time over each run, as the engine
    // works them out.
    void suppression (benchmark::State& state)
    {
        constexpr int run = OversampledGrit::maximumFrames;
        Suppression ducking;
        ducking.prepare ((float) sampleRate);
        std::array<float, run + Lanes::width> envelopes {}, depths {}, gains {};
        depths.fill (1.0f);
        int frame = 0;

        runStage (state, [&] (float l, float r) {
            envelopes[(size_t) frame] = ducking.follow (std::max (std::abs (l), std::abs (r)), 0.5f);

            if (++frame == run)
            {
                ducking.gains (envelopes.data(), depths.data(), gains.data(), run);
                frame = 0;
            }

            return gains[(size_t) frame];
        });
    }

    void toneEnvelope (benchmark::State& state)
    {
        ToneEnvelope envelope;
        envelope.prepare ((float) sampleRate);
        runStage (state, [&] (float l, float r) { return envelope.follow (std::max (std::abs (l), std::abs (r))); });
    }

    void wowAndDrift (benchmark::State& state)
    {
        WowAndDrift wobble;
        wobble.prepare ((float) sampleRate);
        wobble.reset();
        wobble.setBlock (3.0f, 1.0f);

        runStage (state, [&] (float, float) {
            wobble.advance();
            return WowAndDrift::driftDisplacement (wobble.getDrift(), 1.0f)
                   + wobble.wowDisplacement (wobble.getMainPhase(), wobble.getSwayPhase(), 9600.0f);
        });
    }

    // The wet high-pass over each run, then the mix and the limiter four frames at a time; the
    // phrase stands in for the wet signal and the dry one.
    void outputStage (benchmark::State& state)
    {
        constexpr int run = OversampledGrit::maximumFrames;
        using Lanes::load;
        using Lanes::splat;
        WetHighPass highPass;
        highPass.prepare (sampleRate);
        std::array<std::array<float, run + Lanes::width>, 2> dry {}, wet {}, output {};
        int frame = 0;

        runStage (state, [&] (float l, float r) {
            dry[0][(size_t) frame] = l;
            dry[1][(size_t) frame] = r;

            if (++frame == run)
            {
                for (size_t channel = 0; channel < 2; ++channel)
                {
                    highPass.process ((int) channel, dry[channel].data(), wet[channel].data(), run);

                    for (size_t i = 0; i < (size_t) run; i += Lanes::width)
                        Lanes::store (&output[channel][i], SignalStages::softLimit (SignalStages::mixOutput (load (&wet[channel][i]), load (&dry[channel][i]),
                                                                                                             splat<Lanes::Float4> (0.5f), splat<Lanes::Float4> (0.8f))));
                }

                frame = 0;
            }

            return output[0][(size_t) frame] + output[1][(size_t) frame];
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
BENCHMARK (suppression)->Name ("Stage/1 suppression");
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
