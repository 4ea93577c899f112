// How many times faster than real time the processor runs: stereo, 48 kHz, 512-frame blocks.
//   ./build/benchmarks/brackwater_benchmarks
// "realtime_factor" is seconds of audio per second of processing; "ns_per_frame" is the
// cost of one stereo frame. Both are rates to the library, which prints "/s" or "s" after
// the number; the number itself is the figure.

#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    using Settings = std::vector<std::pair<const char*, float>>;

    void applySettings (BrackwaterAudioProcessor& processor, const Settings& settings)
    {
        for (const auto& [id, value] : settings)
        {
            auto* parameter = processor.apvts.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }
    }

    juce::AudioBuffer<float> programmeMaterial()
    {
        juce::Random random (1);
        juce::AudioBuffer<float> source (2, blockSize);

        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < blockSize; ++n)
                source.setSample (c, n, (random.nextFloat() * 2.0f - 1.0f) * 0.3f);

        return source;
    }

    void processStereoBlocks (benchmark::State& state, const Settings& settings)
    {
        BrackwaterAudioProcessor processor;
        applySettings (processor, settings);
        processor.prepareToPlay (sampleRate, blockSize);

        const auto source = programmeMaterial();
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (auto _ : state)
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, source, c, 0, blockSize);

            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            benchmark::ClobberMemory();
        }

        const auto frames = (double) state.iterations() * blockSize;
        state.counters["ns_per_frame"] = benchmark::Counter (frames * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["realtime_factor"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
    }

    void defaultSettings (benchmark::State& state)
    {
        processStereoBlocks (state, {});
    }

    void everythingOn (benchmark::State& state)
    {
        processStereoBlocks (state, { { "grit", 1.0f }, { "diffusion", 1.0f }, { "wowDepth", 1.0f },
                                      { "duckDepth", 1.0f }, { "width", 1.0f }, { "sync", 1.0f } });
    }

    // The processor's preset library writes a settings file and a preset folder; a benchmark
    // run must leave the user's real folders alone.
    juce::File makeThrowAwayHome()
    {
        char pattern[] = "/tmp/brackwater-benchmark-home-XXXXXX";
        const juce::File home (juce::String (mkdtemp (pattern)));
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        for (const auto* variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
        {
            const auto folder = home.getChildFile (juce::String (variable).toLowerCase());
            folder.createDirectory();
            setenv (variable, folder.getFullPathName().toRawUTF8(), 1);
        }

        return home;
    }
}

BENCHMARK (defaultSettings)->Name ("Processor/stereo48k512/default");
BENCHMARK (everythingOn)->Name ("Processor/stereo48k512/everythingOn");

int main (int argc, char** argv)
{
    const auto home = makeThrowAwayHome();
    benchmark::Initialize (&argc, argv);

    {
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;
        benchmark::RunSpecifiedBenchmarks();
    }

    benchmark::Shutdown();
    home.deleteRecursively();
    return 0;
}
