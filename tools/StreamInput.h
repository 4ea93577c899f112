#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

// An input that cannot seek (a pipe, standard input from a pipe) made readable for libsndfile,
// which reads only a few formats front to back and the others (FLAC, Ogg, CAF, MP3, ...) only
// from a file it can seek in. The stream's first bytes tell which kind it is: a WAV or an AU
// stream is handed on as it comes, anything else is first kept whole in a temporary file.
// Throws HostError naming the stream when reading it fails.
class StreamInput
{
public:
    // Reads from descriptor; closes it once the stream has been read when it is handed over.
    StreamInput (int descriptor, const juce::String& name, bool handOverDescriptor);
    ~StreamInput();

    StreamInput (const StreamInput&) = delete;
    StreamInput& operator= (const StreamInput&) = delete;

    // The read end of a pipe that carries the whole stream, open while this object lives; none
    // when the stream was kept in a file.
    std::optional<int> getPipe() const { return pipeToRead; }

    // The file that holds the whole stream; none when it is handed on through the pipe.
    std::optional<juce::File> getKeptFile() const;

private:
    std::unique_ptr<juce::TemporaryFile> keptFile;
    std::optional<int> pipeToRead;
};
