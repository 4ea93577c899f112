#include "StreamInput.h"

#include "HostError.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
    constexpr size_t headerBytes = 12;
    constexpr size_t copyBytes = 1 << 16;

    juce::String systemReason()
    {
        return juce::String (std::strerror (errno));
    }

    // Fewer bytes than asked for only at the end of the stream.
    size_t readUpTo (int descriptor, char* bytes, size_t wanted, const juce::String& name)
    {
        size_t got = 0;

        while (got < wanted)
        {
            const auto count = ::read (descriptor, bytes + got, wanted - got);

            if (count < 0)
                throw HostError ("cannot read " + name + ": " + systemReason());

            if (count == 0)
                break;

            got += (size_t) count;
        }

        return got;
    }

    bool writeAll (int descriptor, const char* bytes, size_t count)
    {
        while (count > 0)
        {
            const auto written = ::write (descriptor, bytes, count);

            if (written < 0 && errno == EINTR)
                continue;

            if (written <= 0)
                return false;

            bytes += written;
            count -= (size_t) written;
        }

        return true;
    }

    // The formats libsndfile reads from a pipe as they come, without seeking back.
    bool isReadFrontToBack (const char* header, size_t length)
    {
        const auto startsWith = [&] (const char* text, size_t at) {
            const auto size = std::strlen (text);
            return length >= at + size && std::memcmp (header + at, text, size) == 0;
        };

        return (startsWith ("RIFF", 0) && startsWith ("WAVE", 8)) || startsWith (".snd", 0);
    }

    // Hands the header and then the rest of the stream on into the pipe until either ends. The
    // stop signals go to the thread that renders, so that they break off its wait for input.
    void handOn (int source, bool closeSource, int pipe, std::vector<char> header)
    {
        sigset_t stopSignals;
        sigemptyset (&stopSignals);

        for (const auto signalNumber : { SIGINT, SIGTERM, SIGHUP })
            sigaddset (&stopSignals, signalNumber);

        pthread_sigmask (SIG_BLOCK, &stopSignals, nullptr);

        std::vector<char> bytes (copyBytes);
        auto open = writeAll (pipe, header.data(), header.size());

        while (open)
        {
            const auto count = ::read (source, bytes.data(), bytes.size());

            if (count < 0 && errno == EINTR)
                continue;

            open = count > 0 && writeAll (pipe, bytes.data(), (size_t) count);
        }

        ::close (pipe);

        if (closeSource)
            ::close (source);
    }
}

StreamInput::StreamInput (int descriptor, const juce::String& name, bool handOverDescriptor)
{
    std::vector<char> header (headerBytes);
    header.resize (readUpTo (descriptor, header.data(), header.size(), name));

    if (isReadFrontToBack (header.data(), header.size()))
    {
        int ends[2] {};

        if (::pipe2 (ends, O_CLOEXEC) != 0)
            throw HostError ("cannot read " + name + ": " + systemReason());

        pipeToRead = ends[0];

        // The thread ends by itself when the stream does or the reader closes its end; it may
        // still wait for input when the render stops, so it is not joined.
        std::thread (handOn, descriptor, handOverDescriptor, ends[1], std::move (header)).detach();
        return;
    }

    const auto closeWhenDone = [&] {
        if (handOverDescriptor)
            ::close (descriptor);
    };

    keptFile = std::make_unique<juce::TemporaryFile> (".stream");
    juce::FileOutputStream kept (keptFile->getFile());

    if (! kept.openedOk())
        throw HostError ("cannot keep " + name + " in " + keptFile->getFile().getFullPathName() + ": "
                         + kept.getStatus().getErrorMessage());

    std::vector<char> bytes (copyBytes);
    kept.write (header.data(), header.size());

    while (const auto count = readUpTo (descriptor, bytes.data(), bytes.size(), name))
        if (! kept.write (bytes.data(), count))
            break;

    kept.flush();
    closeWhenDone();

    if (kept.getStatus().failed())
        throw HostError ("cannot keep " + name + " in " + keptFile->getFile().getFullPathName() + ": "
                         + kept.getStatus().getErrorMessage());
}

StreamInput::~StreamInput()
{
    if (pipeToRead.has_value())
        ::close (*pipeToRead);
}

std::optional<juce::File> StreamInput::getKeptFile() const
{
    if (keptFile == nullptr)
        return std::nullopt;

    return keptFile->getFile();
}
