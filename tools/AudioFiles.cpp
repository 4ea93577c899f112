#include "AudioFiles.h"

#include "HostError.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace
{
    constexpr int floatWavBits = 32;
    constexpr int framesPerRead = 4096;

    struct WritableFormat
    {
        const char* name;
        juce::StringArray extensions;
        std::vector<int> bitDepths;
        int defaultBits;
        int majorFormat;
    };

    const std::vector<WritableFormat>& writableFormats()
    {
        static const std::vector<WritableFormat> formats {
            { "WAV", { ".wav" }, { 16, 24, floatWavBits }, floatWavBits, SF_FORMAT_WAV },
            { "AIFF", { ".aif", ".aiff" }, { 16, 24 }, 24, SF_FORMAT_AIFF },
            { "FLAC", { ".flac" }, { 16, 24 }, 24, SF_FORMAT_FLAC },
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

    int sampleFormatFor (int bitsPerSample)
    {
        switch (bitsPerSample)
        {
            case 16: return SF_FORMAT_PCM_16;
            case 24: return SF_FORMAT_PCM_24;
            default: return SF_FORMAT_FLOAT;
        }
    }

    juce::String listOf (const std::vector<int>& numbers)
    {
        juce::StringArray texts;

        for (const auto number : numbers)
            texts.add (juce::String (number));

        return texts.joinIntoString (", ");
    }

    juce::String systemReason (int errorNumber)
    {
        return juce::String (std::strerror (errorNumber));
    }

    bool isRegularFile (const juce::File& file)
    {
        struct stat status
        {};

        return stat (file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISREG (status.st_mode);
    }

    // The chunk of an IFF-style file (WAV's RIFF, AIFF's FORM) that holds the samples.
    struct ChunkLayout
    {
        const char* container;
        const char* dataChunk;
        bool bigEndian;
    };

    constexpr ChunkLayout chunkLayouts[] { { "RIFF", "data", false }, { "FORM", "SSND", true } };

    juce::uint32 readSize (juce::InputStream& stream, bool bigEndian)
    {
        return (juce::uint32) (bigEndian ? stream.readIntBigEndian() : stream.readInt());
    }

    // libsndfile takes a file cut short for a shorter one and reads what is there, so a file
    // cut short by a full disk or an interrupted copy is found here: its sample chunk claims
    // more bytes than the file has after the chunk's start.
    void checkSampleChunkIsWhole (const juce::File& file)
    {
        juce::FileInputStream stream (file);
        char id[4] {};

        if (! stream.openedOk() || stream.read (id, 4) != 4)
            return;

        const auto* layout = std::find_if (std::begin (chunkLayouts), std::end (chunkLayouts),
                                           [&id] (const ChunkLayout& candidate) { return std::memcmp (id, candidate.container, 4) == 0; });

        if (layout == std::end (chunkLayouts))
            return;

        stream.setPosition (12);

        while (stream.getPosition() + 8 <= stream.getTotalLength())
        {
            stream.read (id, 4);
            const auto size = readSize (stream, layout->bigEndian);
            const auto available = stream.getTotalLength() - stream.getPosition();

            if (std::memcmp (id, layout->dataChunk, 4) == 0)
            {
                // Streaming recorders write an unknown length as all ones: the samples run to the end.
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

    // libsndfile writes a float WAV's format chunk in the short form meant for integer
    // samples, which readers such as sox warn about. It leaves a padding chunk between the
    // "fact" chunk and the samples, so the complete chunk fits in the same bytes: an 18-byte
    // format chunk, the "fact" chunk, and two bytes less of padding.
    void completeFloatWavHeader (const juce::File& file, const juce::String& shownPath)
    {
        constexpr int formatAt = 12, shortFormatBytes = 16, fullFormatBytes = 18, factBytes = 4;
        constexpr int factAt = formatAt + 8 + shortFormatBytes, paddingAt = factAt + 8 + factBytes;
        constexpr auto extraFormatBytes = (juce::uint32) (fullFormatBytes - shortFormatBytes);

        juce::MemoryBlock header;

        {
            juce::FileInputStream stream (file);
            stream.readIntoMemoryBlock (header, paddingAt + 8);
        }

        const auto* bytes = static_cast<const char*> (header.getData());

        if (header.getSize() != (size_t) (paddingAt + 8) || std::memcmp (bytes + formatAt, "fmt ", 4) != 0
            || juce::ByteOrder::littleEndianInt (bytes + formatAt + 4) != (juce::uint32) shortFormatBytes
            || std::memcmp (bytes + factAt, "fact", 4) != 0 || std::memcmp (bytes + paddingAt, "PAD ", 4) != 0
            || juce::ByteOrder::littleEndianInt (bytes + paddingAt + 4) < extraFormatBytes)
            throw HostError ("cannot complete the header of " + shownPath);

        juce::FileOutputStream stream (file);

        if (! stream.openedOk() || ! stream.setPosition (formatAt))
            throw HostError ("cannot write " + shownPath + ": " + stream.getStatus().getErrorMessage());

        const auto paddingBytes = (int) (juce::ByteOrder::littleEndianInt (bytes + paddingAt + 4) - extraFormatBytes);
        writeChunkHeader (stream, "fmt ", fullFormatBytes);
        stream.write (bytes + formatAt + 8, (size_t) shortFormatBytes);
        stream.writeShort (0); // no extension follows
        stream.write (bytes + factAt, (size_t) (8 + factBytes));
        writeChunkHeader (stream, "PAD ", paddingBytes);
        stream.writeRepeatedByte (0, (size_t) paddingBytes);
        stream.flush();

        if (stream.getStatus().failed())
            throw HostError ("cannot write " + shownPath + ": " + stream.getStatus().getErrorMessage());
    }

    void checkIsAFileWithContents (const juce::File& file)
    {
        const auto path = file.getFullPathName();

        if (! file.exists())
            throw HostError ("no input file at " + path);

        if (! file.existsAsFile())
            throw HostError (path + " is not a file");

        if (isRegularFile (file) && file.getSize() == 0)
            throw HostError (path + " is empty");
    }

    juce::String notReadableMessage (const juce::String& name)
    {
        return name + " is not an audio file this tool can read (it reads " + AudioFiles::readableFormats()
               + "), or it is damaged";
    }
}

namespace AudioFiles
{
    void SndfileCloser::operator() (sf_private_tag* handle) const
    {
        sf_close (handle);
    }

    juce::String readableFormats()
    {
        return "WAV, RF64, W64, AIFF, AIFF-C, CAF, AU, FLAC, Ogg Vorbis, Opus, MP3";
    }

    InputFile::InputFile (const juce::File& file)
        : name (file.getFullPathName())
    {
        checkIsAFileWithContents (file);

        SF_INFO info {};
        sndfile.reset (sf_open (name.toRawUTF8(), SFM_READ, &info));

        if (sndfile == nullptr)
            throw HostError (notReadableMessage (name));

        // Only a file can be looked at twice; a stream's end shows only when it comes.
        if (isRegularFile (file))
            checkSampleChunkIsWhole (file);

        numChannels = info.channels;
        sampleRate = info.samplerate;

        if (info.seekable != 0)
            lengthInFrames = info.frames;

        checkLayout();
    }

    InputFile::InputFile (int descriptor, const juce::String& streamName)
        : name (streamName)
    {
        SF_INFO info {};
        sndfile.reset (sf_open_fd (descriptor, SFM_READ, &info, SF_FALSE));

        if (sndfile == nullptr)
            throw HostError (notReadableMessage (name));

        numChannels = info.channels;
        sampleRate = info.samplerate;
        checkLayout();
    }

    void InputFile::checkLayout()
    {
        if (numChannels != 1 && numChannels != 2)
            throw HostError (name + " has " + juce::String (numChannels) + " channels; only mono and stereo are supported");

        if (! (sampleRate > 0.0))
            throw HostError (name + " has no valid sample rate");

        if (lengthInFrames == 0)
            throw HostError (name + " holds no audio samples");

        interleaved.resize ((size_t) (framesPerRead * numChannels));
    }

    int InputFile::read (juce::AudioBuffer<float>& block)
    {
        jassert (block.getNumChannels() >= numChannels);
        int framesRead = 0;

        while (framesRead < block.getNumSamples())
        {
            const auto wanted = juce::jmin (framesPerRead, block.getNumSamples() - framesRead);
            const auto got = (int) sf_readf_float (sndfile.get(), interleaved.data(), wanted);

            for (int channel = 0; channel < numChannels; ++channel)
            {
                auto* destination = block.getWritePointer (channel, framesRead);

                for (int frame = 0; frame < got; ++frame)
                    destination[frame] = interleaved[(size_t) (frame * numChannels + channel)];
            }

            framesRead += got;

            if (got < wanted)
                break;
        }

        if (sf_error (sndfile.get()) != SF_ERR_NO_ERROR)
            throw HostError ("cannot read the samples of " + name + ": " + sf_strerror (sndfile.get()));

        totalFramesRead += framesRead;

        if (framesRead == 0 && totalFramesRead == 0)
            throw HostError (name + " holds no audio samples");

        return framesRead;
    }

    OutputFormat outputFormatFor (const juce::File& file, std::optional<int> bitsPerSample)
    {
        const auto extension = file.getFileExtension().toLowerCase();
        juce::StringArray known;

        for (const auto& format : writableFormats())
        {
            known.addArray (format.extensions);

            if (format.extensions.contains (extension))
                return outputFormatNamed (format.name, bitsPerSample);
        }

        throw HostError ("cannot write " + file.getFullPathName() + ": the output's extension picks its format, and "
                         + (extension.isEmpty() ? juce::String ("it has none") : "\"" + extension + "\" is not one")
                         + " this tool writes (" + known.joinIntoString (", ") + ")");
    }

    OutputFormat outputFormatNamed (const juce::String& name, std::optional<int> bitsPerSample)
    {
        for (const auto& format : writableFormats())
        {
            if (! name.equalsIgnoreCase (format.name))
                continue;

            const auto bits = bitsPerSample.value_or (format.defaultBits);

            if (std::find (format.bitDepths.begin(), format.bitDepths.end(), bits) == format.bitDepths.end())
                throw HostError (juce::String (format.name) + " files are written with " + listOf (format.bitDepths)
                                 + " bits, not " + juce::String (bits));

            return { format.name, bits };
        }

        throw HostError ("\"" + name + "\" is not a format this tool writes (" + writableFormatNames() + ")");
    }

    juce::String extensionFor (const OutputFormat& format)
    {
        return writableFormatNamed (format.name).extensions[0];
    }

    std::vector<int> writableBitDepths()
    {
        std::vector<int> depths;

        for (const auto& format : writableFormats())
            for (const auto bits : format.bitDepths)
                if (std::find (depths.begin(), depths.end(), bits) == depths.end())
                    depths.push_back (bits);

        std::sort (depths.begin(), depths.end());
        return depths;
    }

    juce::String writableFormatNames()
    {
        juce::StringArray names;

        for (const auto& format : writableFormats())
            names.add (juce::String (format.name).toLowerCase());

        return names.joinIntoString (", ");
    }

    juce::String describe (const OutputFormat& format)
    {
        const auto isFloat = format.name == "WAV" && format.bitsPerSample == floatWavBits;
        return format.name + ", " + juce::String (format.bitsPerSample) + "-bit" + (isFloat ? " float" : "");
    }

    OutputFile::OutputFile (const juce::File& file, const juce::String& shownAs, const OutputFormat& format,
                            double sampleRate, int channels)
        : shownPath (shownAs),
          numChannels (channels),
          interleaved ((size_t) (framesPerRead * channels))
    {
        SF_INFO info {};
        info.samplerate = juce::roundToInt (sampleRate);
        info.channels = channels;
        info.format = writableFormatNamed (format.name).majorFormat | sampleFormatFor (format.bitsPerSample);

        if (sf_format_check (&info) == SF_FALSE)
            throw HostError ("cannot write " + describe (format) + " at " + shownPath);

        errno = 0;
        sndfile.reset (sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info));

        if (sndfile == nullptr)
            failWithSystemReason (errno);

        // Without clipping, libsndfile wraps a sample beyond full scale round to the other sign.
        sf_command (sndfile.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);

        // The peak chunk holds the time of writing, so two renders of the same sound would differ.
        sf_command (sndfile.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);

        if (format.name == "WAV" && format.bitsPerSample == floatWavBits)
            fileWithShortFloatHeader = file;
    }

    void OutputFile::write (const juce::AudioBuffer<float>& block, int numFrames)
    {
        for (int start = 0; start < numFrames; start += framesPerRead)
        {
            const auto frames = juce::jmin (framesPerRead, numFrames - start);

            for (int channel = 0; channel < numChannels; ++channel)
            {
                const auto* source = block.getReadPointer (channel, start);

                for (int frame = 0; frame < frames; ++frame)
                    interleaved[(size_t) (frame * numChannels + channel)] = source[frame];
            }

            errno = 0;

            if (sf_writef_float (sndfile.get(), interleaved.data(), frames) != frames)
                failWithSystemReason (errno);
        }
    }

    void OutputFile::close()
    {
        errno = 0;
        const auto result = sf_close (sndfile.release());

        if (result != SF_ERR_NO_ERROR)
            failWithSystemReason (errno);

        if (fileWithShortFloatHeader.has_value())
            completeFloatWavHeader (*fileWithShortFloatHeader, shownPath);
    }

    void OutputFile::failWithSystemReason (int errorNumber) const
    {
        const auto reason = errorNumber != 0 ? systemReason (errorNumber) : juce::String (sf_strerror (sndfile.get()));
        throw HostError ("cannot write " + shownPath + ": " + reason);
    }
}
