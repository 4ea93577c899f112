// What reading an input file costs the renderer: libsndfile, through the renderer's own
// block reader, beside the JUCE reader it replaced, on one minute of 48 kHz stereo audio in
// 24-bit WAV, 32-bit float WAV and FLAC, read in 512-frame blocks as a render reads it.
//   ./build/benchmarks/brackwater_audio_reading_benchmarks --benchmark_repetitions=9
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// (one command line)

#include "AudioFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int seconds = 60;
    constexpr int framesPerBlock = 512;

    // The name serves both as the file's stem and as the end of the benchmark names: wav_24 gives
    // wav_24.wav, read/libsndfile/wav_24 and read/juce/wav_24.
    struct Sample
    {
        const char* name;
        const char* extension;
        int bitsPerSample;
    };

    // JUCE's WAV writer stores 32-bit samples as floating point, so the depth alone makes the
    // second one a float file.
    constexpr Sample samples[] { { "wav_24", ".wav", 24 }, { "wav_float", ".wav", 32 }, { "flac_24", ".flac", 24 } };

    juce::File folder()
    {
        // Created on the first call only; later calls return the same path, which main deletes at
        // the end.
        static const auto made = [] {
            auto temporary = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("brackwater-reading-benchmark");
            temporary.createDirectory();
            return temporary;
        }();
        return made;
    }

    std::unique_ptr<juce::AudioFormat> formatFor (const Sample& sample)
    {
        if (juce::String (sample.extension) == ".flac")
            return std::make_unique<juce::FlacAudioFormat>();

        return std::make_unique<juce::WavAudioFormat>();
    }

    // Noise, so that FLAC has something to work for.
    juce::File writeSample (const Sample& sample)
    {
        const auto file = folder().getChildFile (juce::String (sample.name) + sample.extension);
        // A JUCE output stream appends to an existing file, so one left by an interrupted run has
        // to go first.
        file.deleteFile();

        juce::AudioBuffer<float> noise (2, (int) sampleRate * seconds);
        // The fixed seed gives every format the same noise on every run, and the offset below
        // keeps it within -0.5 to 0.5, clear of clipping.
        juce::Random random (1);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (channel, i, random.nextFloat() - 0.5f);

        auto stream = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (
            formatFor (sample)->createWriterFor (stream.get(), sampleRate, 2, sample.bitsPerSample, {}, 0));
        // The writer now owns the stream and deletes it; keeping it here as well would free it
        // twice.
        stream.release();
        // The writer is destroyed on return, which completes the file before anything reads it.
        writer->writeFromAudioSampleBuffer (noise, 0, noise.getNumSamples());
        return file;
    }

    void readWithSndfile (benchmark::State& state, const juce::File& file)
    {
        juce::AudioBuffer<float> block (2, framesPerBlock);

        for (auto _ : state)
        {
            // Opened anew on each pass, so the time includes opening the file as well as decoding
            // it.
            AudioFiles::InputFile input (file);

            // The minute is 2,880,000 frames, exactly 5625 blocks, so it takes one more read,
            // coming back short, to end the loop.
            while (input.read (block) == framesPerBlock)
                benchmark::DoNotOptimize (block.getReadPointer (0));
        }

        // An item is one stereo frame: 2,880,000 for each pass.
        state.SetItemsProcessed (state.iterations() * (int64_t) sampleRate * seconds);
    }

    void readWithJuce (benchmark::State& state, const juce::File& file)
    {
        juce::AudioFormatManager formats;
        // Registered once, outside the timed loop; only making the reader and reading are
        // measured.
        formats.registerBasicFormats();
        juce::AudioBuffer<float> block (2, framesPerBlock);

        for (auto _ : state)
        {
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

            for (juce::int64 start = 0; start < reader->lengthInSamples; start += framesPerBlock)
            {
                reader->read (&block, 0, framesPerBlock, start, true, true);
                benchmark::DoNotOptimize (block.getReadPointer (0));
            }
        }

        state.SetItemsProcessed (state.iterations() * (int64_t) sampleRate * seconds);
    }

    void registerReaders()
    {
        for (const auto& sample : samples)
        {
            // Written while registering, so no benchmark's time includes it. The lambdas copy the
            // file because they run after this function has returned.
            const auto file = writeSample (sample);
            benchmark::RegisterBenchmark ((std::string ("read/libsndfile/") + sample.name).c_str(),
                                          [file] (benchmark::State& state) { readWithSndfile (state, file); })
                ->Unit (benchmark::kMillisecond);
            benchmark::RegisterBenchmark ((std::string ("read/juce/") + sample.name).c_str(),
                                          [file] (benchmark::State& state) { readWithJuce (state, file); })
                ->Unit (benchmark::kMillisecond);
        }
    }
}

int main (int argc, char** argv)
{
    registerReaders();
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    folder().deleteRecursively();
    return 0;
}
