#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace WavFixtures
{
    void write (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bitsPerSample = 16);

    struct Contents
    {
        juce::AudioBuffer<float> samples;
        double sampleRate = 0.0;
        int bitsPerSample = 0;
        bool isFloat = false;
    };

    // Fails the test and returns empty contents when the file is not a readable WAV.
    Contents read (const juce::File& file);

    // Where a WAV file's "data" chunk starts (its samples 8 bytes on), found by walking its chunks.
    size_t dataChunkStart (const juce::MemoryBlock& wav);

    // Writes all ones into the RIFF and "data" size fields, as streaming recorders and piped
    // tools do when they cannot know the length before the end.
    void markLengthUnknown (const juce::File& file);
}
