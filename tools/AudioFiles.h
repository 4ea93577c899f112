#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <vector>

struct sf_private_tag;
struct SF_INFO;
class StreamInput;

// Audio files read and written block by block through libsndfile, so that no file is ever
// held whole in memory. Every failure throws HostError with a sentence naming the file.
namespace AudioFiles
{
    struct SndfileCloser
    {
        void operator() (sf_private_tag* sndfile) const;
    };

    using SndfileHandle = std::unique_ptr<sf_private_tag, SndfileCloser>;

    // "WAV, RF64, W64, AIFF, ...": what InputFile accepts.
    juce::String readableFormats();

    // A mono or stereo input in any format libsndfile reads, from a file or, for a stream,
    // from an open descriptor such as standard input.
    class InputFile
    {
    public:
        // Refuses a file that is missing, unreadable, not audio, cut short, without samples or
        // with another number of channels. A file that is a pipe is read as a stream.
        explicit InputFile (const juce::File& file);

        // A stream such as standard input, which stays open for its owner.
        InputFile (int descriptor, const juce::String& name);
        ~InputFile();

        InputFile (const InputFile&) = delete;
        InputFile& operator= (const InputFile&) = delete;

        int getNumChannels() const { return numChannels; }
        double getSampleRate() const { return sampleRate; }

        // Unknown for a stream, whose header cannot be trusted to know its end.
        std::optional<juce::int64> getLengthInFrames() const { return lengthInFrames; }

        // Fills the first channels of the block from its start; returns how many frames it
        // read, fewer than the block holds only at the end of the input. Throws when the end
        // comes well before the length the header states.
        int read (juce::AudioBuffer<float>& block);

    private:
        void openFile (const juce::File& file);
        void openStream (int descriptor, bool handOverDescriptor);
        void takeInfo (const SF_INFO& info, bool lengthIsKnown);
        void checkLayout();
        int readFrames (int wanted);
        void checkReadWhole() const;

        // Declared first: it keeps the stream libsndfile reads open until that is closed.
        std::unique_ptr<StreamInput> stream;
        SndfileHandle sndfile;
        juce::String name;
        int numChannels = 0;
        double sampleRate = 0.0;
        std::optional<juce::int64> lengthInFrames;
        juce::int64 totalFramesRead = 0;
        std::vector<float> interleaved;
        bool quietDecoder = false;
    };

    // How an output file is written: its format follows the file's extension.
    struct OutputFormat
    {
        juce::String name; // "WAV"
        int bitsPerSample; // 32 in a WAV file means floating point
    };

    // The format for this file name and bit depth (the format's own default when not given).
    // Throws HostError for an extension or a bit depth that cannot be written.
    OutputFormat outputFormatFor (const juce::File& file, std::optional<int> bitsPerSample);

    // The format of this name in any letter case ("flac"), as for outputFormatFor.
    OutputFormat outputFormatNamed (const juce::String& name, std::optional<int> bitsPerSample);

    juce::String extensionFor (const OutputFormat& format); // ".wav"

    // Every bit depth some format is written with, in rising order.
    std::vector<int> writableBitDepths();

    // "wav, aiff, flac": the names outputFormatNamed takes.
    juce::String writableFormatNames();

    juce::String describe (const OutputFormat& format); // "WAV, 32-bit float"

    // A file being written; messages name shownAs, the file the user asked for, rather
    // than the hidden file that is written first and moved into its place.
    class OutputFile
    {
    public:
        // longestFrames: as many frames as the render may write at the most, when that is known;
        // a WAV that may be larger than RIFF can count is written as RF64.
        OutputFile (const juce::File& file, const juce::String& shownAs, const OutputFormat& format,
                    double sampleRate, int numChannels, std::optional<juce::int64> longestFrames);

        OutputFile (const OutputFile&) = delete;
        OutputFile& operator= (const OutputFile&) = delete;

        // Writes the block's first numFrames frames of this file's channels.
        void write (const juce::AudioBuffer<float>& block, int numFrames);

        // Completes the header; the file is whole only once this has returned.
        void close();

        // As describe() says it, "RF64 (...)" in place of "WAV" once close() has written one.
        juce::String describeWritten() const;

    private:
        void open (int majorFormat);
        void switchToRf64();
        [[noreturn]] void failWithSystemReason (int errorNumber) const;
        [[noreturn]] void failTooLargeForAiff() const;

        SndfileHandle sndfile;
        juce::String shownPath;
        OutputFormat formatWritten;
        juce::File writtenFile;
        int sampleRateWritten = 0;
        int numChannels = 0;
        juce::int64 bytesPerFrame = 0, bytesWritten = 0;
        bool limitedTo32Bits = false, switchesWhenLarge = false, isRf64 = false;
        std::vector<float> interleaved;
    };
}
