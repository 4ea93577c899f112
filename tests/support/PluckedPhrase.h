#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <vector>

// Plucked notes, a decaying tone with a burst of pick noise each, panned across the image,
// every 0.3 s for the first half of the length; in the second half only the loop sounds.
inline std::vector<std::vector<float>> pluckedPhrase (double sampleRate, double seconds, int numChannels)
{
    const auto numSamples = (size_t) (sampleRate * seconds);
    std::vector<std::vector<float>> phrase ((size_t) numChannels, std::vector<float> (numSamples, 0.0f));
    juce::Random noise (31);
    const std::array<double, 6> notesHz { 196.0, 246.94, 293.66, 392.0, 329.63, 146.83 };
    const auto noteSpacing = (size_t) (0.3 * sampleRate);
    const auto noteLength = (size_t) (0.25 * sampleRate);
    const auto pickLength = (size_t) (0.004 * sampleRate);

    for (size_t note = 0; (note + 1) * noteSpacing < numSamples / 2; ++note)
    {
        const auto frequency = notesHz[note % notesHz.size()];
        const auto pan = 0.2f + 0.6f * (float) ((note * 7) % 5) / 4.0f;

        for (size_t n = 0; n < noteLength; ++n)
        {
            const auto t = (double) n / sampleRate;
            auto sample = 0.6f * (float) (std::sin (juce::MathConstants<double>::twoPi * frequency * t) * std::exp (-t * 9.0));

            if (n < pickLength)
                sample += (noise.nextFloat() * 2.0f - 1.0f) * 0.25f;

            for (size_t channel = 0; channel < phrase.size(); ++channel)
                phrase[channel][note * noteSpacing + n] += sample * (channel == 0 ? 1.0f - pan : pan) * 1.6f;
        }
    }

    return phrase;
}
