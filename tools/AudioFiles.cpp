#include "AudioFiles.h"

#include "HostError.h"
#include "StreamInput.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace
{
    constexpr int floatWavBits = 32;
    // Frames moved per libsndfile call in both directions; it sets the size of the interleaved
    // buffers.
    constexpr int framesPerRead = 4096;

    // What a RIFF WAV or an AIFF file can hold: their sizes are 32-bit counts of bytes, and the
    // header and its other chunks need room beside the samples.
    constexpr juce::int64 headerRoom = 1 << 16;
    constexpr juce::int64 largest32BitFile = (juce::int64) 0xffffffffu - headerRoom;

    // A smaller limit in BRACKWATER_RENDER_LARGEST_32BIT_FILE (bytes) lets a test see the same
    // decisions on small files; the tool's users never need it.
    juce::int64 largest32BitFileBytes()
    {
        static const auto limit = [] {
            const auto given = juce::SystemStats::getEnvironmentVariable ("BRACKWATER_RENDER_LARGEST_32BIT_FILE", {});
            return given.containsOnly ("0123456789") && given.isNotEmpty() ? juce::jmin (given.getLargeIntValue(), largest32BitFile)
                                                                           : largest32BitFile;
        }();

        return limit;
    }

    // One row of the format table. The first extension is the one extensionFor() returns, and
    // majorFormat is the container part of libsndfile's format code, without the sample type.
    struct WritableFormat
    {
        const char* name;
        juce::StringArray extensions;
        std::vector<int> bitDepths;
        int defaultBits;
        int majorFormat;
    };

    // The order of the rows is the order in which formats and extensions are listed in error
    // messages.
    const std::vector<WritableFormat>& writableFormats()
    {
        static const std::vector<WritableFormat> formats {
            { "WAV", { ".wav" }, { 16, 24, floatWavBits }, floatWavBits, SF_FORMAT_WAV },
            { "AIFF", { ".aif", ".aiff" }, { 16, 24 }, 24, SF_FORMAT_AIFF },
            { "FLAC", { ".flac" }, { 16, 24 }, 24, SF_FORMAT_FLAC },
        };
        return formats;
    }

    // Matches the case exactly, so it expects a name spelled as in the table, which is how
    // outputFormatNamed() returns it.
    const WritableFormat& writableFormatNamed (const juce::String& name)
    {
        for (const auto& format : writableFormats())
            if (name == format.name)
                return format;

        throw HostError ("no writable format " + name);
    }

    // Every depth other than 16 and 24 becomes float, so the depth must already have been checked
    // against the format's bitDepths.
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

    // stat follows symbolic links, so a link to a regular file counts as one. Pipes and devices do
    // not, which exempts them from the size and chunk checks.
    bool isRegularFile (const juce::File& file)
    {
        struct stat status
        {};

        return stat (file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISREG (status.st_mode);
    }

    // The chunk of an IFF-style file (WAV's RIFF and RF64, AIFF's FORM) that holds the samples.
    struct ChunkLayout
    {
        const char* container;
        const char* dataChunk;
        bool bigEndian;
    };

    constexpr ChunkLayout chunkLayouts[] { { "RIFF", "data", false }, { "RF64", "data", false }, { "FORM", "SSND", true } };

    // Where a streaming recorder does not know the length yet, and where RF64 keeps it elsewhere.
    constexpr auto unknownSize = std::numeric_limits<juce::uint32>::max();

    // The cast to unsigned keeps sizes of 2 GiB and more from turning negative.
    juce::uint32 readSize (juce::InputStream& stream, bool bigEndian)
    {
        return (juce::uint32) (bigEndian ? stream.readIntBigEndian() : stream.readInt());
    }

    [[noreturn]] void throwCutShort (const juce::String& shownName, juce::int64 promised, juce::int64 available)
    {
        throw HostError (shownName + " is cut short: its header promises " + juce::String (promised)
                         + " bytes of audio, but only " + juce::String (available) + " follow");
    }

    // RF64 gives the sample chunk's real size in its "ds64" chunk, right after the header.
    std::optional<juce::int64> rf64DataSize (juce::InputStream& stream)
    {
        char id[4] {};
        stream.setPosition (12);

        if (stream.read (id, 4) != 4 || std::memcmp (id, "ds64", 4) != 0)
            return std::nullopt;

        stream.readInt();   // the chunk's size
        stream.readInt64(); // the whole file's
        return stream.readInt64();
    }

    // W64 names its chunks by GUIDs, which start with the four letters of their WAV names, and
    // counts each chunk's 24-byte header in its 64-bit size; chunks start on 8 bytes.
    void checkW64SamplesAreWhole (juce::InputStream& stream, const juce::String& shownName)
    {
        constexpr juce::int64 chunkHeaderBytes = 24, firstChunkAt = 40;
        stream.setPosition (firstChunkAt);

        while (stream.getPosition() + chunkHeaderBytes <= stream.getTotalLength())
        {
            char guid[16] {};
            stream.read (guid, 16);
            const auto size = stream.readInt64();
            const auto available = stream.getTotalLength() - stream.getPosition();

            if (std::memcmp (guid, "data", 4) == 0)
            {
                if (size - chunkHeaderBytes > available)
                    throwCutShort (shownName, size - chunkHeaderBytes, available);

                return;
            }

            if (size < chunkHeaderBytes)
                break;

            stream.setPosition (stream.getPosition() - chunkHeaderBytes + ((size + 7) & ~(juce::int64) 7));
        }

        throw HostError (shownName + " is damaged: it has no chunk of audio samples");
    }

    // An Ogg stream is a run of pages, each with its length in its header, and its last page is
    // marked as the end of the stream: a cut one ends inside a page or without that mark.
    void checkOggPagesAreWhole (juce::InputStream& stream, const juce::String& shownName)
    {
        constexpr int pageHeaderBytes = 27, endOfStreamFlag = 0x04;
        stream.setPosition (0);
        int lastPageType = 0;

        while (stream.getPosition() < stream.getTotalLength())
        {
            unsigned char header[pageHeaderBytes] {};

            if (stream.read (header, pageHeaderBytes) != pageHeaderBytes || std::memcmp (header, "OggS", 4) != 0)
                throw HostError (shownName + " is cut short: its last Ogg page is incomplete");

            unsigned char segments[255] {};
            const auto numSegments = (int) header[pageHeaderBytes - 1];

            if (stream.read (segments, numSegments) != numSegments)
                throw HostError (shownName + " is cut short: its last Ogg page is incomplete");

            juce::int64 bodyBytes = 0;

            for (int i = 0; i < numSegments; ++i)
                bodyBytes += segments[i];

            if (stream.getPosition() + bodyBytes > stream.getTotalLength())
                throw HostError (shownName + " is cut short: its last Ogg page is incomplete");

            lastPageType = header[5];
            stream.setPosition (stream.getPosition() + bodyBytes);
        }

        if ((lastPageType & endOfStreamFlag) == 0)
            throw HostError (shownName + " is cut short: its Ogg stream ends without its last page");
    }

    bool startsWithOggPage (const juce::File& file)
    {
        juce::FileInputStream stream (file);
        char id[4] {};
        return stream.openedOk() && stream.read (id, 4) == 4 && std::memcmp (id, "OggS", 4) == 0;
    }

    // libsndfile takes a file cut short for a shorter one and reads what is there, so a file
    // cut short by a full disk or an interrupted copy is found here: its sample chunk claims
    // more bytes than the file has after the chunk's start.
    void checkSampleChunkIsWhole (const juce::File& file, const juce::String& shownName)
    {
        juce::FileInputStream stream (file);
        char id[4] {};

        if (! stream.openedOk() || stream.read (id, 4) != 4)
            return;

        if (std::memcmp (id, "riff", 4) == 0)
        {
            checkW64SamplesAreWhole (stream, shownName);
            return;
        }

        if (std::memcmp (id, "OggS", 4) == 0)
        {
            checkOggPagesAreWhole (stream, shownName);
            return;
        }

        const auto* layout = std::find_if (std::begin (chunkLayouts), std::end (chunkLayouts),
                                           [&id] (const ChunkLayout& candidate) { return std::memcmp (id, candidate.container, 4) == 0; });

        if (layout == std::end (chunkLayouts))
            return;

        const auto isRf64 = std::memcmp (id, "RF64", 4) == 0;
        const auto largeDataSize = isRf64 ? rf64DataSize (stream) : std::nullopt;
        stream.setPosition (12);

        while (stream.getPosition() + 8 <= stream.getTotalLength())
        {
            stream.read (id, 4);
            const auto size = readSize (stream, layout->bigEndian);
            const auto available = stream.getTotalLength() - stream.getPosition();

            if (std::memcmp (id, layout->dataChunk, 4) == 0)
            {
                const auto promised = size == unknownSize && largeDataSize.has_value() ? *largeDataSize : (juce::int64) size;

                // Streaming recorders write an unknown length as all ones: the samples run to the end.
                if ((size != unknownSize || largeDataSize.has_value()) && promised > available)
                    throwCutShort (shownName, promised, available);

                return;
            }

            stream.setPosition (stream.getPosition() + size + (size & 1u));
        }

        throw HostError (shownName + " is damaged: it has no chunk of audio samples");
    }

    // Decoders such as MP3's write their warnings to the process's standard error, where they
    // would land among the tool's own lines; the damage they warn of is reported by the tool.
    class QuietStandardError
    {
    public:
        explicit QuietStandardError (bool quiet)
        {
            if (! quiet)
                return;

            std::fflush (stderr);
            saved = ::dup (STDERR_FILENO);
            const auto nowhere = ::open ("/dev/null", O_WRONLY | O_CLOEXEC);

            if (nowhere >= 0)
            {
                ::dup2 (nowhere, STDERR_FILENO);
                ::close (nowhere);
            }
        }

        ~QuietStandardError()
        {
            if (saved < 0)
                return;

            ::dup2 (saved, STDERR_FILENO);
            ::close (saved);
        }

        QuietStandardError (const QuietStandardError&) = delete;
        QuietStandardError& operator= (const QuietStandardError&) = delete;

    private:
        int saved = -1;
    };

    // writeInt stores the size little-endian, as RIFF needs it.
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
        // This puts "fact" at 12 + 8 + 16 = 36 and the padding at 36 + 8 + 4 = 48, so 56 bytes
        // cover all three headers. In the new layout "fact" moves to 38 and the padding to 50;
        // with two bytes less in it, the padding ends where it did and the samples stay in place.
        constexpr int factAt = formatAt + 8 + shortFormatBytes, paddingAt = factAt + 8 + factBytes;
        constexpr auto extraFormatBytes = (juce::uint32) (fullFormatBytes - shortFormatBytes);

        juce::MemoryBlock header;

        {
            // The inner scope closes this stream before the same file is opened for writing.
            juce::FileInputStream stream (file);
            stream.readIntoMemoryBlock (header, paddingAt + 8);
        }

        const auto* bytes = static_cast<const char*> (header.getData());

        // Nothing is written unless every chunk is exactly where it is expected. The last
        // condition also keeps the unsigned subtraction below from wrapping when there are fewer
        // than two bytes of padding.
        if (header.getSize() != (size_t) (paddingAt + 8) || std::memcmp (bytes + formatAt, "fmt ", 4) != 0
            || juce::ByteOrder::littleEndianInt (bytes + formatAt + 4) != (juce::uint32) shortFormatBytes
            || std::memcmp (bytes + factAt, "fact", 4) != 0 || std::memcmp (bytes + paddingAt, "PAD ", 4) != 0
            || juce::ByteOrder::littleEndianInt (bytes + paddingAt + 4) < extraFormatBytes)
            throw HostError ("cannot complete the header of " + shownPath);

        juce::FileOutputStream stream (file);

        // A FileOutputStream on an existing file keeps its contents and starts at the end, so the
        // position has to be moved back to the format chunk.
        if (! stream.openedOk() || ! stream.setPosition (formatAt))
            throw HostError ("cannot write " + shownPath + ": " + stream.getStatus().getErrorMessage());

        const auto paddingBytes = (int) (juce::ByteOrder::littleEndianInt (bytes + paddingAt + 4) - extraFormatBytes);
        writeChunkHeader (stream, "fmt ", fullFormatBytes);
        stream.write (bytes + formatAt + 8, (size_t) shortFormatBytes);
        stream.writeShort (0); // no extension follows
        // Comes from the copy in memory, because the longer format chunk has by now overwritten
        // the first two bytes of "fact" in the file.
        stream.write (bytes + factAt, (size_t) (8 + factBytes));
        writeChunkHeader (stream, "PAD ", paddingBytes);
        stream.writeRepeatedByte (0, (size_t) paddingBytes);
        // Pushes the buffered bytes out, so that a failed write shows in the status checked next.
        stream.flush();

        if (stream.getStatus().failed())
            throw HostError ("cannot write " + shownPath + ": " + stream.getStatus().getErrorMessage());
    }

    // libsndfile writes an RF64's peak chunk whatever it is told, with the time of writing in
    // it; without the time, two renders of the same sound are the same file.
    void clearPeakTime (const juce::File& file, const juce::String& shownPath)
    {
        constexpr int headerBytes = 512, firstChunkAt = 12, timeInPeak = 4;
        juce::MemoryBlock header;

        {
            juce::FileInputStream stream (file);
            stream.readIntoMemoryBlock (header, headerBytes);
        }

        const auto* bytes = static_cast<const char*> (header.getData());

        for (size_t at = firstChunkAt; at + 8 <= header.getSize();)
        {
            const auto size = juce::ByteOrder::littleEndianInt (bytes + at + 4);

            if (std::memcmp (bytes + at, "data", 4) == 0)
                return;

            if (std::memcmp (bytes + at, "PEAK", 4) == 0)
            {
                juce::FileOutputStream stream (file);

                if (! stream.openedOk() || ! stream.setPosition ((juce::int64) (at + 8 + timeInPeak)))
                    throw HostError ("cannot write " + shownPath + ": " + stream.getStatus().getErrorMessage());

                stream.writeInt (0);
                stream.flush();

                if (stream.getStatus().failed())
                    throw HostError ("cannot write " + shownPath + ": " + stream.getStatus().getErrorMessage());

                return;
            }

            at += 8 + size + (size & 1u);
        }
    }

    void checkIsAFileWithContents (const juce::File& file, const juce::String& shownName)
    {
        if (! file.exists())
            throw HostError ("no input file at " + shownName);

        if (! file.existsAsFile())
            throw HostError (shownName + " is not a file");

        if (isRegularFile (file) && file.getSize() == 0)
            throw HostError (shownName + " is empty");
    }

    // Opened here first so that a file the user may not read is reported with the system's reason.
    int openToRead (const juce::File& file)
    {
        const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

        if (descriptor < 0)
            throw HostError ("cannot read " + file.getFullPathName() + ": " + systemReason (errno));

        return descriptor;
    }

    bool isSeekableFile (int descriptor)
    {
        struct stat status
        {};

        return fstat (descriptor, &status) == 0 && S_ISREG (status.st_mode);
    }

    juce::String notReadableMessage (const juce::String& name)
    {
        return name + " is not an audio file this tool can read (it reads " + AudioFiles::readableFormats()
               + "), or it is damaged";
    }
}

namespace AudioFiles
{
    // Drops the result of sf_close, so an error while closing an output is reported only through
    // OutputFile::close().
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
        checkIsAFileWithContents (file, name);
        const auto descriptor = openToRead (file);

        if (isRegularFile (file))
        {
            ::close (descriptor);
            openFile (file);
        }
        else
        {
            openStream (descriptor, true);
        }
    }

    InputFile::InputFile (int descriptor, const juce::String& streamName)
        : name (streamName)
    {
        if (! isSeekableFile (descriptor))
        {
            openStream (descriptor, false);
            return;
        }

        SF_INFO info {};

        {
            const QuietStandardError quiet (true);
            sndfile.reset (sf_open_fd (descriptor, SFM_READ, &info, SF_FALSE));
        }

        takeInfo (info, false);
    }

    InputFile::~InputFile() = default;

    void InputFile::openFile (const juce::File& file)
    {
        SF_INFO info {};

        {
            const QuietStandardError quiet (true);
            sndfile.reset (sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info));
        }

        // libsndfile cannot even open an Ogg file cut short, which it looks for the end of.
        if (sndfile == nullptr && startsWithOggPage (file))
            checkSampleChunkIsWhole (file, name);

        if (sndfile == nullptr)
            throw HostError (notReadableMessage (name));

        checkSampleChunkIsWhole (file, name);
        takeInfo (info, true);
    }

    void InputFile::openStream (int descriptor, bool handOverDescriptor)
    {
        stream = std::make_unique<StreamInput> (descriptor, name, handOverDescriptor);

        if (const auto kept = stream->getKeptFile())
        {
            checkIsAFileWithContents (*kept, name);
            openFile (*kept);
            return;
        }

        SF_INFO info {};
        sndfile.reset (sf_open_fd (*stream->getPipe(), SFM_READ, &info, SF_FALSE));
        takeInfo (info, false);
    }

    void InputFile::takeInfo (const SF_INFO& info, bool lengthIsKnown)
    {
        if (sndfile == nullptr)
            throw HostError (notReadableMessage (name));

        numChannels = info.channels;
        sampleRate = info.samplerate;
        quietDecoder = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;

        if (lengthIsKnown && info.seekable != 0)
            lengthInFrames = info.frames;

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

        // Sized only after the channel count is known to be 1 or 2; stereo gives 4096 * 2 = 8192
        // floats.
        interleaved.resize ((size_t) (framesPerRead * numChannels));
    }

    int InputFile::read (juce::AudioBuffer<float>& block)
    {
        jassert (block.getNumChannels() >= numChannels);
        int framesRead = 0;

        while (framesRead < block.getNumSamples())
        {
            const auto wanted = juce::jmin (framesPerRead, block.getNumSamples() - framesRead);
            const auto got = readFrames (wanted);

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
        {
            // A decoder that loses its way before the stated end has met the place of the cut.
            totalFramesRead += framesRead;
            checkReadWhole();
            throw HostError ("cannot read the samples of " + name + ": " + sf_strerror (sndfile.get()));
        }

        totalFramesRead += framesRead;

        if (framesRead == 0 && totalFramesRead == 0)
            throw HostError (name + " holds no audio samples");

        if (framesRead < block.getNumSamples())
            checkReadWhole();

        return framesRead;
    }

    int InputFile::readFrames (int wanted)
    {
        const QuietStandardError quiet (quietDecoder);
        return (int) sf_readf_float (sndfile.get(), interleaved.data(), wanted);
    }

    // A compressed file whose header states its length but whose frames stop well before it:
    // the rest was cut off. Decoders may end a frame or two off the stated length.
    void InputFile::checkReadWhole() const
    {
        if (! lengthInFrames.has_value())
            return;

        const auto tolerance = juce::jmax ((juce::int64) framesPerRead, *lengthInFrames / 50);

        if (totalFramesRead + tolerance < *lengthInFrames)
            throw HostError (name + " is cut short: its header promises " + juce::String (*lengthInFrames)
                             + " frames of audio, but only " + juce::String (totalFramesRead) + " could be read");
    }

    OutputFormat outputFormatFor (const juce::File& file, std::optional<int> bitsPerSample)
    {
        const auto extension = file.getFileExtension().toLowerCase();
        juce::StringArray known;

        for (const auto& format : writableFormats())
        {
            // Gathered along the way, so that when no row matches, the message below can list all
            // the extensions.
            known.addArray (format.extensions);

            if (format.extensions.contains (extension))
                return outputFormatNamed (format.name, bitsPerSample);
        }

        throw HostError ("cannot write " + file.getFullPathName() + ": the output's extension picks its format, and "
                         + (extension.isEmpty() ? juce::String ("it has none") : "\"" + extension + "\" is not one")
                         + " this tool writes (" + known.joinIntoString (", ") + ")");
    }

    // Ignores the case of the name but returns the table's spelling, which later exact comparisons
    // rely on. Without a depth the format's default applies: "wav" gives WAV with 32 bits, "flac"
    // gives FLAC with 24, and "flac" with 32 throws.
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

    // The first extension in the row wins, so AIFF gives ".aif".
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
                            double sampleRate, int channels, std::optional<juce::int64> longestFrames)
        : shownPath (shownAs),
          formatWritten (format),
          writtenFile (file),
          sampleRateWritten (juce::roundToInt (sampleRate)),
          numChannels (channels),
          bytesPerFrame ((juce::int64) channels * format.bitsPerSample / 8),
          interleaved ((size_t) (framesPerRead * channels))
    {
        // Decided before the first byte where the length is known: a WAV that may pass what
        // RIFF can count is an RF64 from the start. Where it is not (a stream of unknown length),
        // the WAV becomes an RF64 when it is about to pass that.
        const auto longestBytes = longestFrames.has_value() ? std::optional<juce::int64> (*longestFrames * bytesPerFrame) : std::nullopt;
        const auto mayPassLimit = ! longestBytes.has_value() || *longestBytes > largest32BitFileBytes();
        const auto majorFormat = writableFormatNamed (format.name).majorFormat;

        limitedTo32Bits = majorFormat != SF_FORMAT_FLAC;
        switchesWhenLarge = majorFormat == SF_FORMAT_WAV && ! longestBytes.has_value();

        if (majorFormat == SF_FORMAT_AIFF && longestBytes.has_value() && mayPassLimit)
            failTooLargeForAiff();

        open (majorFormat == SF_FORMAT_WAV && longestBytes.has_value() && mayPassLimit ? SF_FORMAT_RF64 : majorFormat);
    }

    void OutputFile::open (int majorFormat)
    {
        SF_INFO info {};
        info.samplerate = sampleRateWritten;
        info.channels = numChannels;
        info.format = majorFormat | sampleFormatFor (formatWritten.bitsPerSample);

        if (sf_format_check (&info) == SF_FALSE)
            throw HostError ("cannot write " + describe (formatWritten) + " at " + shownPath);

        errno = 0;
        sndfile.reset (sf_open (writtenFile.getFullPathName().toRawUTF8(), SFM_WRITE, &info));

        if (sndfile == nullptr)
            failWithSystemReason (errno);

        // Without clipping, libsndfile wraps a sample beyond full scale round to the other sign.
        sf_command (sndfile.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);

        // The peak chunk holds the time of writing, so two renders of the same sound would differ.
        sf_command (sndfile.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);

        isRf64 = majorFormat == SF_FORMAT_RF64;
    }

    // The samples written so far go, block by block, into an RF64 that takes the file's place.
    void OutputFile::switchToRf64()
    {
        const auto written = writtenFile.getSiblingFile (writtenFile.getFileName() + ".wav");

        if (sf_close (sndfile.release()) != SF_ERR_NO_ERROR || ! writtenFile.moveFileTo (written))
            failWithSystemReason (errno);

        const juce::ScopedValueSetter<bool> noMoreSwitches (switchesWhenLarge, false);
        open (SF_FORMAT_RF64);

        SF_INFO info {};
        const SndfileHandle earlier (sf_open (written.getFullPathName().toRawUTF8(), SFM_READ, &info));

        while (earlier != nullptr)
        {
            const auto frames = (int) sf_readf_float (earlier.get(), interleaved.data(), framesPerRead);

            if (frames <= 0)
                break;

            if (sf_writef_float (sndfile.get(), interleaved.data(), frames) != frames)
                failWithSystemReason (errno);
        }

        written.deleteFile();

        if (earlier == nullptr)
            throw HostError ("cannot write " + shownPath + ": the samples written before it grew past "
                             + juce::String (largest32BitFileBytes()) + " bytes could not be read back");
    }

    void OutputFile::failTooLargeForAiff() const
    {
        throw HostError ("cannot write " + shownPath + ": an AIFF file holds at most " + juce::String (largest32BitFileBytes())
                         + " bytes of audio, fewer than this render may need; write it as WAV (RF64 when it is larger) or FLAC");
    }

    void OutputFile::write (const juce::AudioBuffer<float>& block, int numFrames)
    {
        for (int start = 0; start < numFrames; start += framesPerRead)
        {
            const auto frames = juce::jmin (framesPerRead, numFrames - start);

            // Before the block is laid out: the switch copies through the same buffer.
            if (limitedTo32Bits && ! isRf64 && bytesWritten + frames * bytesPerFrame > largest32BitFileBytes())
            {
                if (! switchesWhenLarge)
                    failTooLargeForAiff();

                switchToRf64();
            }

            for (int channel = 0; channel < numChannels; ++channel)
            {
                const auto* source = block.getReadPointer (channel, start);

                for (int frame = 0; frame < frames; ++frame)
                    interleaved[(size_t) (frame * numChannels + channel)] = source[frame];
            }

            bytesWritten += frames * bytesPerFrame;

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

        if (isRf64)
            clearPeakTime (writtenFile, shownPath);
        else if (formatWritten.name == "WAV" && formatWritten.bitsPerSample == floatWavBits)
            completeFloatWavHeader (writtenFile, shownPath);
    }

    juce::String OutputFile::describeWritten() const
    {
        const auto description = describe (formatWritten);
        return isRf64 ? "RF64 (a WAV beyond 4 GiB), " + description.fromFirstOccurrenceOf (", ", false, false) : description;
    }

    // An errorNumber of zero means the system gave no reason, and libsndfile's own message is used
    // instead.
    void OutputFile::failWithSystemReason (int errorNumber) const
    {
        const auto reason = errorNumber != 0 ? systemReason (errorNumber) : juce::String (sf_strerror (sndfile.get()));
        throw HostError ("cannot write " + shownPath + ": " + reason);
    }
}
