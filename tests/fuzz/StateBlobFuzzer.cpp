// Feeds arbitrary bytes to the host state restore, as a host does with a project file that
// may be damaged, truncated or written by another plug-in.

#include "FuzzEnvironment.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
    constexpr std::uint32_t blobMagic = 0x21324356;
    constexpr std::size_t headerSize = 8;

    // Told apart without parsing the text, so the check never leans on the parser it
    // checks: a blob that cannot hold a PARAMETERS element must be refused. What the
    // blob holds is read only as far as both its length field and the data reach.
    bool cannotHoldParameters (const std::uint8_t* data, std::size_t size)
    {
        if (size <= headerSize)
            return true;

        std::uint32_t magic, length;
        std::memcpy (&magic, data, sizeof (magic));
        std::memcpy (&length, data + 4, sizeof (length));

        if (juce::ByteOrder::swapIfBigEndian (magic) != blobMagic)
            return true;

        const auto signedLength = (std::int32_t) juce::ByteOrder::swapIfBigEndian (length);

        if (signedLength <= 0)
            return true;

        const auto* text = data + headerSize;
        const auto* textEnd = text + std::min ((std::size_t) signedLength, size - headerSize);
        const char rootName[] = "parameters";

        return std::search (text, textEnd, rootName, rootName + std::strlen (rootName),
                            [] (std::uint8_t a, char b) { return std::tolower (a) == b; })
               == textEnd;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzEnvironment::processor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    auto& processor = FuzzEnvironment::processor();
    const auto before = FuzzEnvironment::takeSnapshot();

    processor.setStateInformation (data, (int) size);

    if (cannotHoldParameters (data, size))
        FuzzEnvironment::requireUnchanged (before, "a rejected state blob changed the settings");

    FuzzEnvironment::requireStableStateRoundTrip();
    FuzzEnvironment::requireSafeProcessor();
    return 0;
}
