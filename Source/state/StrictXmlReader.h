#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// Reads the small XML documents that presets and host state are kept in, and nothing more
// elaborate: elements with attributes, the five predefined entities and character
// references, comments, processing instructions outside the root element and CDATA sections
// inside it (the last three passed over). No DOCTYPE, no entity of a document's own, no name
// beyond ASCII. It walks the text once, front to back, without recursion, so no input can
// make it loop or run out of stack, and it refuses anything beyond the limits below instead
// of trying harder.
//
// JUCE's own XML reader is never given a file or a host's state blob: every document that
// becomes settings comes through here, the compiled-in factory presets too.
namespace StrictXmlReader
{
    // A preset file or state document is about 1 KiB, two elements deep, with attribute
    // values no longer than a file name; these leave generous room around that.
    inline constexpr std::size_t largestDocument = 1 << 20;
    inline constexpr int deepestNesting = 8;
    inline constexpr std::size_t longestName = 256;
    inline constexpr std::size_t longestAttributeValue = 4096;
    inline constexpr int mostAttributesPerElement = 64;

    struct Result
    {
        std::unique_ptr<juce::XmlElement> document; // nullptr when the text was refused
        juce::String problem;                       // why it was refused, with the byte it was met at
    };

    // The text ends at its first zero byte, as a C string does, or after numBytes.
    Result parse (const void* text, std::size_t numBytes);

    // The whole file, after a UTF-8 byte order mark if it starts with one. A file larger
    // than largestDocument is refused without being read.
    Result readFile (const juce::File& file);
}
