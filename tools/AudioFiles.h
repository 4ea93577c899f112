#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

namespace AudioFiles
{
    struct Audio
    {
        juce::AudioBuffer<float> samples;
        double sampleRate = 0.0;
    };

    // A whole mono or stereo file in any format this build reads (WAV, AIFF, FLAC, Ogg
    // Vorbis, MP3). Throws HostError saying what is wrong when the file is missing, is not
    // audio, is damaged or cut short, holds no samples, or has another number of channels.
    Audio read (const juce::File& file);

    // "WAV, AIFF, FLAC, Ogg Vorbis, MP3": what read() accepts.
    juce::String readableFormats();

    // How an output file is written: its format follows the file's extension.
    struct OutputFormat
    {
        juce::String name; // "WAV"
        int bitsPerSample; // 32 in a WAV file means floating point
    };

    // The format for this file name and bit depth (the format's own default when not given).
    // Throws HostError for an extension or a bit depth that cannot be written.
    OutputFormat outputFormatFor (const juce::File& file, std::optional<int> bitsPerSample);

    juce::String describe (const OutputFormat& format); // "WAV, 32-bit float"

    // Throws HostError when the file cannot be written completely.
    void write (const juce::AudioBuffer<float>& samples, double sampleRate, const OutputFormat& format,
                const juce::File& file);
}
