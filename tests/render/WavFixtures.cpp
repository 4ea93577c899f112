#include "WavFixtures.h"

#include <gtest/gtest.h>

namespace WavFixtures
{
    void write (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bitsPerSample)
    {
        file.deleteFile();
        auto stream = file.createOutputStream();
        ASSERT_NE (stream, nullptr) << file.getFullPathName();

        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), bitsPerSample, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();

        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
    }

    Contents read (const juce::File& file)
    {
        Contents contents;

        if (! file.existsAsFile())
        {
            ADD_FAILURE() << "no file at " << file.getFullPathName();
            return contents;
        }

        std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));

        if (reader == nullptr)
        {
            ADD_FAILURE() << file.getFullPathName() << " is not a readable WAV file";
            return contents;
        }

        contents.sampleRate = reader->sampleRate;
        contents.bitsPerSample = (int) reader->bitsPerSample;
        contents.isFloat = reader->usesFloatingPointData;
        contents.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&contents.samples, 0, contents.samples.getNumSamples(), 0, true, true);
        return contents;
    }
}
