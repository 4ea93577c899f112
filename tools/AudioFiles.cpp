#include "AudioFiles.h"

#include "HostError.h"

#include <limits>

namespace
{
    constexpr int floatBits = 32;
    constexpr int wavHeaderBytes = 44;

    std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file)
    {
        const auto path = file.getFullPathName();

        if (! file.exists())
            throw HostError ("no input file at " + path);

        if (! file.existsAsFile())
            throw HostError (path + " is not a file");

        auto stream = file.createInputStream();

        if (stream == nullptr)
            throw HostError ("cannot read " + path);

        std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (stream.release(), true));

        if (reader == nullptr)
            throw HostError (path + " is not a readable WAV file");

        return reader;
    }
}

namespace AudioFiles
{
    Audio readWav (const juce::File& file)
    {
        const auto reader = openWav (file);
        const auto path = file.getFullPathName();
        const auto numChannels = (int) reader->numChannels;

        if (numChannels != 1 && numChannels != 2)
            throw HostError (path + " has " + juce::String (numChannels) + " channels; only mono and stereo are supported");

        if (! (reader->sampleRate > 0.0))
            throw HostError (path + " has no valid sample rate");

        if (reader->lengthInSamples > std::numeric_limits<int>::max())
            throw HostError (path + " is too long");

        Audio audio;
        audio.sampleRate = reader->sampleRate;
        audio.samples.setSize (numChannels, (int) reader->lengthInSamples);

        if (! reader->read (&audio.samples, 0, audio.samples.getNumSamples(), 0, true, true))
            throw HostError ("cannot read the samples of " + path);

        return audio;
    }

    void writeFloatWav (const juce::AudioBuffer<float>& samples, double sampleRate, const juce::File& file)
    {
        const auto path = file.getFullPathName();
        auto stream = std::make_unique<juce::FileOutputStream> (file);

        if (! stream->openedOk() || ! stream->setPosition (0) || ! stream->truncate().wasOk())
            throw HostError ("cannot write " + path);

        {
            std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
                stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), floatBits, {}, 0));

            if (writer == nullptr)
                throw HostError ("cannot write a float WAV file at " + path);

            stream.release(); // the writer owns it now

            if (! writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()))
                throw HostError ("cannot write " + path);
        }

        // The writer finishes the header when it closes; a full disk shows as a short file.
        const auto dataBytes = (juce::int64) samples.getNumSamples() * samples.getNumChannels() * (floatBits / 8);

        if (file.getSize() < wavHeaderBytes + dataBytes)
            throw HostError ("could not write all of " + path);
    }
}
