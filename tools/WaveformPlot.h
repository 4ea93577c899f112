#pragma once

#include <juce_graphics/juce_graphics.h>
#include <juce_audio_basics/juce_audio_basics.h>

// A picture of a render: the input above, the output below, on one time axis in
// seconds, so that each echo lines up under the sound it repeats.
namespace WaveformPlot
{
    // The lowest and highest sample of every stretch of a signal that arrives block by block,
    // in constant memory: the stretches grow as the signal does, so a picture of any length
    // has more of them than it has pixel columns.
    class Peaks
    {
    public:
        explicit Peaks (int numChannels);

        void add (const juce::AudioBuffer<float>& block, int numSamples);

        int getNumChannels() const { return (int) stretches.size(); }
        juce::int64 getLength() const { return length; }

        // The range of the samples from first up to last (not included).
        juce::Range<float> rangeOf (int channel, juce::int64 first, juce::int64 last) const;

    private:
        void halveResolution();

        std::vector<std::vector<juce::Range<float>>> stretches;
        juce::int64 samplesPerStretch = 1;
        juce::int64 length = 0;
    };

    juce::Image draw (const Peaks& input, const Peaks& output, double sampleRate);

    // Throws HostError unless the file's extension names a picture format: PNG or JPEG.
    void checkPictureFormat (const juce::File& file);

    // Writes the picture to file in the format shownAs's extension names; messages name
    // shownAs. Throws HostError when the file cannot be written.
    void writePicture (const juce::Image& image, const juce::File& file, const juce::File& shownAs);
}
