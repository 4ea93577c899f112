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
}
