#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace AudioChecks
{
    // Index of the sample with the largest magnitude in a channel.
    int peakIndex (const juce::AudioBuffer<float>& audio, int channel);

    // A buffer of silence with one full-scale sample at the start of every channel.
    juce::AudioBuffer<float> impulse (int numChannels, int numSamples);
}
