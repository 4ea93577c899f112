#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace AudioChecks
{
    // Index of the sample with the largest magnitude in a channel.
    int peakIndex (const juce::AudioBuffer<float>& audio, int channel);

    // Index of the first sample that reaches a tenth of the channel's peak: where an echo
    // starts, even when the loop filters spread it over a few samples.
    int onsetIndex (const juce::AudioBuffer<float>& audio, int channel);

    // A buffer of silence with one full-scale sample at the start of every channel.
    juce::AudioBuffer<float> impulse (int numChannels, int numSamples);
}
