/*
 * Moves settings between the live parameter tree and XML. Host blobs and files become documents
 * through StrictXmlReader; restore then has PresetReading check a document and apply it, while
 * createXml goes the other way.
 */
#include "state/StateDocument.h"

#include "state/PresetReading.h"
#include "state/StrictXmlReader.h"

namespace
{
    constexpr juce::uint32 hostBlobMagic = 0x21324356;
    constexpr int hostBlobHeaderSize = 8;
}

std::unique_ptr<juce::XmlElement> StateDocument::readHostBlob (const void* data, int sizeInBytes)
{
    // The size test comes before the magic is read, so both 4-byte header fields lie inside the
    // data.
    if (data == nullptr || sizeInBytes <= hostBlobHeaderSize || juce::ByteOrder::littleEndianInt (data) != hostBlobMagic)
        return {};

    const auto textLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    // A length of 0x80000000 or more turns negative in the cast and stops here, before the size_t
    // conversion below could make it huge.
    if (textLength <= 0)
        return {};

    // A 100-byte blob claiming 500 bytes of text is read for 92.
    return StrictXmlReader::parse (static_cast<const char*> (data) + hostBlobHeaderSize,
                                   (size_t) juce::jmin (sizeInBytes - hostBlobHeaderSize, textLength))
        .document;
}

std::unique_ptr<juce::XmlElement> StateDocument::readFile (const juce::File& file)
{
    return StrictXmlReader::readFile (file).document;
}

std::unique_ptr<juce::XmlElement> StateDocument::createXml (juce::AudioProcessorValueTreeState& state,
                                                            const juce::String& presetName)
{
    auto copy = state.copyState();
    copy.setProperty (presetNameProperty, presetName, nullptr);
    return copy.createXml();
}

PresetReading::Result StateDocument::restore (juce::AudioProcessorValueTreeState& state, const juce::XmlElement& document)
{
    auto reading = PresetReading::readDocument (&document, {}, presetNameIn (document).value_or ("The session"), state);
    // Does nothing for a refusal, so the verdict needs no test here.
    PresetReading::apply (reading, state);
    return reading;
}

std::optional<juce::String> StateDocument::presetNameIn (const juce::XmlElement& document)
{
    // Keeps a missing name apart from an empty one, so restore's fallback covers only the former.
    if (! document.hasAttribute (presetNameProperty.toString()))
        return std::nullopt;

    return document.getStringAttribute (presetNameProperty.toString());
}
