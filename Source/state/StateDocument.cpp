#include "state/StateDocument.h"

#include "state/StrictXmlReader.h"

#include <charconv>
#include <limits>

namespace
{
    constexpr juce::uint32 hostBlobMagic = 0x21324356;
    constexpr int hostBlobHeaderSize = 8;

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
}

std::unique_ptr<juce::XmlElement> StateDocument::readHostBlob (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= hostBlobHeaderSize || juce::ByteOrder::littleEndianInt (data) != hostBlobMagic)
        return {};

    const auto textLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (textLength <= 0)
        return {};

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
