/*
 * Writes and reads WAV files for the tests and edits their headers. write() and read() go through
 * JUCE's WAV format, while markLengthUnknown() patches the bytes directly at the place
 * dataChunkStart() finds. Problems are reported as GoogleTest failures, and the caller still gets
 * control back.
 */
#include "WavFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace WavFixtures
{
    void write (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bitsPerSample)
    {
        // createOutputStream() appends to an existing file, so an old one has to go first.
        file.deleteFile();
        auto stream = file.createOutputStream();
        ASSERT_NE (stream, nullptr) << file.getFullPathName();

        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), bitsPerSample, {}, 0));
        ASSERT_NE (writer, nullptr);
        // The writer owns the stream only once it has been created; releasing it earlier would
        // leak it on failure.
        stream.release();

        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
    }

    Contents read (const juce::File& file)
    {
        Contents contents;

        if (! file.existsAsFile())
        {
            ADD_FAILURE() << "no file at " << file.getFullPathName();
            return contents;
        }

        // The final true makes JUCE delete the stream if no reader can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));

        if (reader == nullptr)
        {
            ADD_FAILURE() << file.getFullPathName() << " is not a readable WAV file";
            return contents;
        }

        contents.sampleRate = reader->sampleRate;
        contents.bitsPerSample = (int) reader->bitsPerSample;
        contents.isFloat = reader->usesFloatingPointData;
        contents.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&contents.samples, 0, contents.samples.getNumSamples(), 0, true, true);
        return contents;
    }

    // Returns the offset of the chunk's id, with its size 4 bytes and its samples 8 bytes further
    // on, or the block's size if there is no such chunk.
    size_t dataChunkStart (const juce::MemoryBlock& wav)
    {
        const auto* bytes = static_cast<const char*> (wav.getData());

        // Skips the 12 bytes of "RIFF", size and "WAVE".
        for (size_t position = 12; position + 8 <= wav.getSize();)
        {
            const auto size = (size_t) juce::ByteOrder::littleEndianInt (bytes + position + 4);

            if (std::memcmp (bytes + position, "data", 4) == 0)
                return position;

            // Chunks are padded to an even length: one of 3 bytes at 12 puts the next at 24.
            position += 8 + size + (size & 1u);
        }

        ADD_FAILURE() << "no data chunk in the WAV file";
        return wav.getSize();
    }

    void markLengthUnknown (const juce::File& file)
    {
        juce::MemoryBlock wav;
        ASSERT_TRUE (file.loadFileAsData (wav));
        const auto dataStart = dataChunkStart (wav);
        ASSERT_LT (dataStart, wav.getSize());

        // The same four bytes in either byte order, so no conversion is needed. They replace the
        // RIFF size at offset 4 and the data size; the samples stay as they are.
        const juce::uint32 unknown = 0xffffffff;
        wav.copyFrom (&unknown, 4, sizeof (unknown));
        wav.copyFrom (&unknown, (int) dataStart + 4, sizeof (unknown));
        ASSERT_TRUE (file.replaceWithData (wav.getData(), wav.getSize()));
    }
}
