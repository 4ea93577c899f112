#pragma once

#include <juce_graphics/juce_graphics.h>
#include <juce_audio_basics/juce_audio_basics.h>

// A picture of a render: the input above, the output below, on one time axis in
// seconds, so that each echo lines up under the sound it repeats.
namespace WaveformPlot
{
    juce::Image draw (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, double sampleRate);

    // Throws HostError when the file cannot be written.
    void writePng (const juce::Image& image, const juce::File& file);
}
