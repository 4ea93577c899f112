#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace AudioFiles
{
    struct Audio
    {
        juce::AudioBuffer<float> samples;
        double sampleRate = 0.0;
    };

    // A whole mono or stereo WAV file. Throws HostError when the file is missing, is not
    // a WAV file JUCE can read, or has another number of channels.
    Audio readWav (const juce::File& file);

    // Throws HostError when the file cannot be written completely.
    void writeFloatWav (const juce::AudioBuffer<float>& samples, double sampleRate, const juce::File& file);
}
