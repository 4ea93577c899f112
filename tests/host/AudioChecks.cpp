/*
 * Measures rendered audio by sample magnitude and builds the one-sample test signal; the onset
 * search takes its threshold from the peak search.
 */
#include "AudioChecks.h"

#include <cmath>

namespace AudioChecks
{
    int peakIndex (const juce::AudioBuffer<float>& audio, int channel)
    {
        const auto* samples = audio.getReadPointer (channel);
        int peak = 0;

        // The strict comparison keeps the earliest of equal peaks, and a silent channel gives 0.
        for (int i = 1; i < audio.getNumSamples(); ++i)
            if (std::abs (samples[i]) > std::abs (samples[peak]))
                peak = i;

        return peak;
    }

    int onsetIndex (const juce::AudioBuffer<float>& audio, int channel)
    {
        const auto* samples = audio.getReadPointer (channel);
        const auto threshold = 0.1f * std::abs (samples[peakIndex (audio, channel)]);

        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (std::abs (samples[i]) >= threshold)
                return i;

        return -1;
    }

    juce::AudioBuffer<float> impulse (int numChannels, int numSamples)
    {
        juce::AudioBuffer<float> audio (numChannels, numSamples);
        // A new AudioBuffer holds uninitialised memory, so without this the samples after the
        // first would be noise.
        audio.clear();

        for (int channel = 0; channel < numChannels; ++channel)
            audio.setSample (channel, 0, 1.0f);

        return audio;
    }
}
