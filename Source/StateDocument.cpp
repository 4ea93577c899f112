#include "StateDocument.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <cstring>

namespace
{
    constexpr juce::uint32 hostBlobMagic = 0x21324356;
    constexpr int hostBlobHeaderSize = 8;
    constexpr juce::int64 largestDocumentFile = 1 << 20;

    // A state document is two levels deep; JUCE's XML reader recurses once per level and runs
    // out of stack long before it runs out of text.
    constexpr int deepestNesting = 16;

    const juce::Identifier paramType { "PARAM" };
    const juce::Identifier idProperty { "id" };
    const juce::Identifier valueProperty { "value" };

    double currentPlainValue (const juce::RangedAudioParameter& parameter)
    {
        return (double) parameter.convertFrom0to1 (parameter.getValue());
    }

    // JUCE's own number reading overflows on an exponent with very many digits, so a value
    // written as text is read here, independent of the host's locale. Text that is no
    // number reads as 0, as it would in JUCE; a number too large for a double is non-finite.
    double plainValueOf (const juce::var& property)
    {
        if (! property.isString())
            return (double) property;

        auto text = property.toString().trimStart();

        if (text.startsWithChar ('+'))
            text = text.substring (1);

        const auto utf8 = text.toStdString();
        double value = 0.0;
        const auto [end, error] = std::from_chars (utf8.data(), utf8.data() + utf8.size(), value);
        juce::ignoreUnused (end);

        if (error == std::errc::result_out_of_range)
            return std::numeric_limits<double>::infinity();

        return error == std::errc() ? value : 0.0;
    }

    // The parameter state binds a child to its parameter by ID alone, whatever the child's
    // type, so every child that names a parameter is checked.
    void makeValuesSafe (juce::AudioProcessorValueTreeState& state, juce::ValueTree& tree)
    {
        for (auto child : tree)
        {
            if (! child.hasProperty (valueProperty))
                continue;

            auto* parameter = state.getParameter (child[idProperty].toString());

            if (parameter == nullptr)
                continue;

            const auto value = plainValueOf (child[valueProperty]);
            const auto& range = parameter->getNormalisableRange();

            const auto safeValue = std::isfinite (value)
                                       ? juce::jlimit ((double) range.start, (double) range.end, value)
                                       : currentPlainValue (*parameter);

            // Stored as a number, so that nothing reads the text again.
            child.setProperty (valueProperty, safeValue, nullptr);
        }
    }

    // The parameter state resets a parameter that the document does not name to its default;
    // naming it with its current value keeps it as it is.
    void addMissingParameters (juce::AudioProcessorValueTreeState& state, juce::ValueTree& tree)
    {
        for (auto* processorParameter : state.processor.getParameters())
        {
            const auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processorParameter);

            if (parameter == nullptr || tree.getChildWithProperty (idProperty, parameter->paramID).isValid())
                continue;

            juce::ValueTree child (paramType);
            child.setProperty (idProperty, parameter->paramID, nullptr);
            child.setProperty (valueProperty, currentPlainValue (*parameter), nullptr);
            tree.appendChild (child, nullptr);
        }
    }

    bool startsWith (const char* position, const char* end, const char* prefix)
    {
        const auto length = std::strlen (prefix);
        return (size_t) (end - position) >= length && std::memcmp (position, prefix, length) == 0;
    }

    const char* skipPast (const char* position, const char* end, const char* terminator)
    {
        const auto* found = std::search (position, end, terminator, terminator + std::strlen (terminator));
        return found == end ? end : found + std::strlen (terminator);
    }

    // Past the '>' that closes a tag, stepping over quoted attribute values.
    const char* skipTag (const char* position, const char* end)
    {
        char quote = 0;

        for (; position < end; ++position)
        {
            if (quote != 0)
            {
                if (*position == quote)
                    quote = 0;
            }
            else if (*position == '"' || *position == '\'')
            {
                quote = *position;
            }
            else if (*position == '>')
            {
                return position + 1;
            }
        }

        return end;
    }

    // JUCE's reader also takes "<?" inside a quoted attribute value for an instruction.
    bool containsInstruction (const char* position, const char* end)
    {
        const char instruction[] = "<?";
        return std::search (position, end, instruction, instruction + 2) != end;
    }

    // An element that names an attribute twice is not well-formed; JUCE would set its
    // parameter from one of the values and save the other.
    bool hasUniqueAttributes (const juce::XmlElement& element)
    {
        juce::StringArray names;

        for (int i = 0; i < element.getNumAttributes(); ++i)
            if (! names.addIfNotAlreadyThere (element.getAttributeName (i)))
                return false;

        for (const auto* child : element.getChildIterator())
            if (! hasUniqueAttributes (*child))
                return false;

        return true;
    }

    // JUCE's XML reader loops for ever on a processing instruction followed by text inside an
    // element, overflows its stack on deep nesting, and follows a DOCTYPE to other files. A
    // state document has none of these, so text that has any is refused before it is parsed.
    bool hasPlainMarkup (const char* text, const char* end)
    {
        int depth = 0;

        for (auto* position = std::find (text, end, '<'); position < end; position = std::find (position, end, '<'))
        {
            if (startsWith (position, end, "<!--"))
            {
                position = skipPast (position + 4, end, "-->");
            }
            else if (startsWith (position, end, "<![CDATA["))
            {
                position = skipPast (position + 9, end, "]]>");
            }
            else if (startsWith (position, end, "<!") || (startsWith (position, end, "<?") && depth > 0))
            {
                return false;
            }
            else if (startsWith (position, end, "<?"))
            {
                position = skipPast (position + 2, end, "?>");
            }
            else if (startsWith (position, end, "</"))
            {
                --depth;
                position = skipTag (position, end);
            }
            else
            {
                const auto* tagEnd = skipTag (position, end);
                const auto selfClosing = tagEnd - position >= 2 && tagEnd[-1] == '>' && tagEnd[-2] == '/';

                if (containsInstruction (position + 1, tagEnd))
                    return false;

                if (! selfClosing && ++depth > deepestNesting)
                    return false;

                position = tagEnd;
            }
        }

        return true;
    }

    // The text ends at a zero byte, as it does for JUCE's own readers. Bytes that are not
    // UTF-8 are refused here: JUCE's string conversion would read past the end of a
    // sequence cut short.
    std::unique_ptr<juce::XmlElement> parseText (const char* text, size_t numBytes)
    {
        const auto* end = std::find (text, text + numBytes, '\0');
        const auto length = (int) (end - text);

        if (length == 0 || ! juce::CharPointer_UTF8::isValidString (text, length) || ! hasPlainMarkup (text, end))
            return {};

        auto document = juce::parseXML (juce::String::fromUTF8 (text, length));

        if (document == nullptr || ! hasUniqueAttributes (*document))
            return {};

        return document;
    }
}

std::unique_ptr<juce::XmlElement> StateDocument::readHostBlob (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= hostBlobHeaderSize || juce::ByteOrder::littleEndianInt (data) != hostBlobMagic)
        return {};

    const auto textLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (textLength <= 0)
        return {};

    return parseText (static_cast<const char*> (data) + hostBlobHeaderSize,
                      (size_t) juce::jmin (sizeInBytes - hostBlobHeaderSize, textLength));
}

std::unique_ptr<juce::XmlElement> StateDocument::readFile (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! file.existsAsFile() || file.getSize() > largestDocumentFile || ! file.loadFileAsData (bytes))
        return {};

    const auto* text = static_cast<const char*> (bytes.getData());
    auto numBytes = bytes.getSize();

    if (numBytes >= 3 && juce::CharPointer_UTF8::isByteOrderMark (text))
    {
        text += 3;
        numBytes -= 3;
    }

    return parseText (text, numBytes);
}

std::unique_ptr<juce::XmlElement> StateDocument::createXml (juce::AudioProcessorValueTreeState& state,
                                                            const juce::String& presetName)
{
    auto copy = state.copyState();
    copy.setProperty (presetNameProperty, presetName, nullptr);
    return copy.createXml();
}

bool StateDocument::restore (juce::AudioProcessorValueTreeState& state, const juce::XmlElement& document)
{
    if (! document.hasTagName (rootType.toString()))
        return false;

    auto tree = juce::ValueTree::fromXml (document);

    if (! tree.isValid())
        return false;

    makeValuesSafe (state, tree);
    addMissingParameters (state, tree);
    state.replaceState (tree);
    return true;
}

std::optional<juce::String> StateDocument::presetNameIn (const juce::XmlElement& document)
{
    if (! document.hasAttribute (presetNameProperty.toString()))
        return std::nullopt;

    return document.getStringAttribute (presetNameProperty.toString());
}
