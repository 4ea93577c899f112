#include "AudioFiles.h"

#include "HostError.h"

#include <cstring>
#include <limits>

namespace
{
    constexpr int floatWavBits = 32;

    struct WritableFormat
    {
        const char* name;
        juce::StringArray extensions;
        std::vector<int> bitDepths;
        int defaultBits;
        std::function<std::unique_ptr<juce::AudioFormat>()> create;
    };

    const std::vector<WritableFormat>& writableFormats()
    {
        static const std::vector<WritableFormat> formats {
            { "WAV", { ".wav" }, { 16, 24, floatWavBits }, floatWavBits, [] { return std::make_unique<juce::WavAudioFormat>(); } },
            { "AIFF", { ".aif", ".aiff" }, { 16, 24 }, 24, [] { return std::make_unique<juce::AiffAudioFormat>(); } },
            { "FLAC", { ".flac" }, { 16, 24 }, 24, [] { return std::make_unique<juce::FlacAudioFormat>(); } },
        };
        return formats;
    }

    const WritableFormat& writableFormatNamed (const juce::String& name)
    {
        for (const auto& format : writableFormats())
            if (name == format.name)
                return format;

        throw HostError ("no writable format " + name);
    }

    juce::String listOf (const std::vector<int>& numbers)
    {
        juce::StringArray texts;

        for (const auto number : numbers)
            texts.add (juce::String (number));

        return texts.joinIntoString (", ");
    }

    juce::AudioFormatManager& readers()
    {
        static juce::AudioFormatManager manager;

        if (manager.getNumKnownFormats() == 0)
            manager.registerBasicFormats();

        return manager;
    }

    // The chunk of an IFF-style file (WAV's RIFF, AIFF's FORM) that holds the samples.
    struct ChunkLayout
    {
        const char* container;
        const char* dataChunk;
        bool bigEndian;
    };

    juce::uint32 readSize (juce::InputStream& stream, bool bigEndian)
    {
        return (juce::uint32) (bigEndian ? stream.readIntBigEndian() : stream.readInt());
    }

    // JUCE's readers take a file's header at its word and read silence where the samples
    // should be, so a file cut short is found here: its sample chunk claims more bytes
    // than the file has after the chunk's start.
    void checkSampleChunkIsWhole (const juce::File& file, const ChunkLayout& layout)
    {
        juce::FileInputStream stream (file);

        char id[4] {};

        if (! stream.openedOk() || stream.read (id, 4) != 4 || juce::String (id, 4) != layout.container)
            return;

        stream.setPosition (12);

        while (stream.getPosition() + 8 <= stream.getTotalLength())
        {
            stream.read (id, 4);
            const auto size = readSize (stream, layout.bigEndian);
            const auto available = stream.getTotalLength() - stream.getPosition();

            if (juce::String (id, 4) == layout.dataChunk)
            {
                // Streaming recorders write an unknown length as all ones; JUCE then reads to the end.
                if (size != std::numeric_limits<juce::uint32>::max() && (juce::int64) size > available)
                    throw HostError (file.getFullPathName() + " is cut short: its header promises "
                                     + juce::String (size) + " bytes of audio, but only "
                                     + juce::String (available) + " follow");
                return;
            }

            stream.setPosition (stream.getPosition() + size + (size & 1u));
        }

        throw HostError (file.getFullPathName() + " is damaged: it has no chunk of audio samples");
    }

    void writeChunkHeader (juce::OutputStream& stream, const char* id, int size)
    {
        stream.write (id, 4);
        stream.writeInt (size);
    }

    // JUCE writes a float WAV's format chunk in the short form meant for integer samples and
    // no "fact" chunk, which readers such as sox warn about. It leaves a padding chunk in front
    // of the format chunk for a longer header, so the complete one fits in the same bytes:
    // padding, an 18-byte format chunk and a "fact" chunk holding the length in frames.
    void completeFloatWavHeader (const juce::File& file, juce::int64 numFrames)
    {
        constexpr int paddingAt = 12, juceBytesOfPadding = 52, shortFormatBytes = 16, fullFormatBytes = 18, factBytes = 4;
        constexpr int formatAt = paddingAt + 8 + juceBytesOfPadding;
        constexpr int bytesOfPadding = juceBytesOfPadding - (fullFormatBytes - shortFormatBytes) - (8 + factBytes);

        juce::MemoryBlock header;

        {
            juce::FileInputStream stream (file);
            stream.readIntoMemoryBlock (header, formatAt + 8 + shortFormatBytes);
        }

        const auto* bytes = static_cast<const char*> (header.getData());

        if (header.getSize() != (size_t) (formatAt + 8 + shortFormatBytes) || std::memcmp (bytes + paddingAt, "JUNK", 4) != 0
            || juce::ByteOrder::littleEndianInt (bytes + paddingAt + 4) != (juce::uint32) juceBytesOfPadding
            || std::memcmp (bytes + formatAt, "fmt ", 4) != 0
            || juce::ByteOrder::littleEndianInt (bytes + formatAt + 4) != (juce::uint32) shortFormatBytes)
            throw HostError ("cannot complete the header of " + file.getFullPathName());

        juce::FileOutputStream stream (file);

        if (! stream.openedOk() || ! stream.setPosition (paddingAt))
            throw HostError ("cannot write " + file.getFullPathName());

        writeChunkHeader (stream, "JUNK", bytesOfPadding);
        stream.writeRepeatedByte (0, (size_t) bytesOfPadding);
        writeChunkHeader (stream, "fmt ", fullFormatBytes);
        stream.write (bytes + formatAt + 8, (size_t) shortFormatBytes);
        stream.writeShort (0); // no extension follows
        writeChunkHeader (stream, "fact", factBytes);
        stream.writeInt ((int) numFrames);
        stream.flush();

        if (stream.getStatus().failed())
            throw HostError ("could not write all of " + file.getFullPathName());
    }

    void checkWholeFile (const juce::File& file, const juce::AudioFormat& format)
    {
        if (dynamic_cast<const juce::WavAudioFormat*> (&format) != nullptr)
            checkSampleChunkIsWhole (file, { "RIFF", "data", false });
        else if (dynamic_cast<const juce::AiffAudioFormat*> (&format) != nullptr)
            checkSampleChunkIsWhole (file, { "FORM", "SSND", true });
    }

    std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file)
    {
        const auto path = file.getFullPathName();

        if (! file.exists())
            throw HostError ("no input file at " + path);

        if (! file.existsAsFile())
            throw HostError (path + " is not a file");

        if (file.getSize() == 0)
            throw HostError (path + " is empty");

        for (int i = 0; i < readers().getNumKnownFormats(); ++i)
        {
            auto* format = readers().getKnownFormat (i);
            auto stream = file.createInputStream();

            if (stream == nullptr)
                throw HostError ("cannot read " + path);

            std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (stream.release(), true));

            if (reader != nullptr)
            {
                checkWholeFile (file, *format);
                return reader;
            }
        }

        throw HostError (path + " is not an audio file this tool can read (it reads "
                         + AudioFiles::readableFormats() + "), or it is damaged");
    }
}

namespace AudioFiles
{
    juce::String readableFormats()
    {
        juce::StringArray names;

        for (int i = 0; i < readers().getNumKnownFormats(); ++i)
            names.add (readers().getKnownFormat (i)->getFormatName().upToFirstOccurrenceOf (" file", false, true));

        return names.joinIntoString (", ");
    }

    Audio read (const juce::File& file)
    {
        const auto reader = openReader (file);
        const auto path = file.getFullPathName();
        const auto numChannels = (int) reader->numChannels;

        if (numChannels != 1 && numChannels != 2)
            throw HostError (path + " has " + juce::String (numChannels) + " channels; only mono and stereo are supported");

        if (! (reader->sampleRate > 0.0))
            throw HostError (path + " has no valid sample rate");

        if (reader->lengthInSamples <= 0)
            throw HostError (path + " holds no audio samples");

        if (reader->lengthInSamples > std::numeric_limits<int>::max())
            throw HostError (path + " is too long");

        Audio audio;
        audio.sampleRate = reader->sampleRate;
        audio.samples.setSize (numChannels, (int) reader->lengthInSamples);

        if (! reader->read (&audio.samples, 0, audio.samples.getNumSamples(), 0, true, true))
            throw HostError ("cannot read the samples of " + path + "; it may be damaged");

        return audio;
    }

    OutputFormat outputFormatFor (const juce::File& file, std::optional<int> bitsPerSample)
    {
        const auto extension = file.getFileExtension().toLowerCase();
        juce::StringArray known;

        for (const auto& format : writableFormats())
        {
            known.addArray (format.extensions);

            if (! format.extensions.contains (extension))
                continue;

            const auto bits = bitsPerSample.value_or (format.defaultBits);

            if (std::find (format.bitDepths.begin(), format.bitDepths.end(), bits) == format.bitDepths.end())
                throw HostError (juce::String (format.name) + " files are written with " + listOf (format.bitDepths)
                                 + " bits, not " + juce::String (bits));

            return { format.name, bits };
        }

        throw HostError ("cannot write " + file.getFullPathName() + ": the output's extension picks its format, and "
                         + (extension.isEmpty() ? juce::String ("it has none") : "\"" + extension + "\" is not one")
                         + " this tool writes (" + known.joinIntoString (", ") + ")");
    }

    juce::String describe (const OutputFormat& format)
    {
        const auto isFloat = format.name == "WAV" && format.bitsPerSample == floatWavBits;
        return format.name + ", " + juce::String (format.bitsPerSample) + "-bit" + (isFloat ? " float" : "");
    }

    void write (const juce::AudioBuffer<float>& samples, double sampleRate, const OutputFormat& outputFormat,
                const juce::File& file)
    {
        const auto path = file.getFullPathName();
        auto stream = std::make_unique<juce::FileOutputStream> (file);

        if (! stream->openedOk() || ! stream->setPosition (0) || ! stream->truncate().wasOk())
            throw HostError ("cannot write " + path);

        const auto format = writableFormatNamed (outputFormat.name).create();

        {
            std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
                stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), outputFormat.bitsPerSample, {}, 0));

            if (writer == nullptr)
                throw HostError ("cannot write " + describe (outputFormat) + " at " + path);

            stream.release(); // the writer owns it now

            if (! writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()))
                throw HostError ("cannot write " + path);
        }

        if (outputFormat.name == "WAV" && outputFormat.bitsPerSample == floatWavBits)
            completeFloatWavHeader (file, samples.getNumSamples());

        // The writer finishes the header when it closes; a full disk shows as a short file.
        const auto dataBytes = (juce::int64) samples.getNumSamples() * samples.getNumChannels() * (outputFormat.bitsPerSample / 8);

        if (outputFormat.name != "FLAC" && file.getSize() < dataBytes)
            throw HostError ("could not write all of " + path);
    }
}
