#include "state/PresetReading.h"

#include "state/Parameters.h"
#include "state/StateDocument.h"
#include "state/StrictXmlReader.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace
{
    const juce::Identifier paramType { "PARAM" };
    const juce::Identifier idProperty { "id" };
    const juce::Identifier valueProperty { "value" };

    // A message lists this many settings by name and counts the rest.
    constexpr int settingsNamedInAMessage = 4;

    // JUCE's own number reading overflows on an exponent with very many digits, and reads text
    // that is no number as 0, so a value is read here, independent of the host's locale. Only a
    // finite number written out in full counts.
    std::optional<double> numberIn (const juce::var& property)
    {
        if (! property.isString())
        {
            const auto value = (double) property;
            return std::isfinite (value) && ! property.isVoid() ? std::optional<double> (value) : std::nullopt;
        }

        auto text = property.toString().trim();

        if (text.startsWithChar ('+'))
            text = text.substring (1);

        const auto utf8 = text.toStdString();
        double value = 0.0;
        const auto [end, error] = std::from_chars (utf8.data(), utf8.data() + utf8.size(), value);

        if (error != std::errc() || end != utf8.data() + utf8.size() || ! std::isfinite (value))
            return std::nullopt;

        return value;
    }

    // Short enough for the header, exact enough to recognise: 1.7, 0.99, 8000.
    juce::String shortNumber (double value)
    {
        auto text = juce::String (value, 4);

        if (text.containsChar ('.'))
            text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

        return text;
    }

    juce::String labelOf (const juce::RangedAudioParameter& parameter)
    {
        if (const auto* spec = Parameters::find (parameter.paramID); spec != nullptr && juce::String (spec->editorLabel).isNotEmpty())
            return spec->editorLabel;

        return parameter.getName (64);
    }

    juce::String listed (const juce::StringArray& items)
    {
        if (items.size() <= settingsNamedInAMessage)
            return items.joinIntoString (", ");

        juce::StringArray named;

        for (int i = 0; i < settingsNamedInAMessage; ++i)
            named.add (items[i]);

        return named.joinIntoString (", ") + " and " + juce::String (items.size() - settingsNamedInAMessage) + " more";
    }

    // What a reading changed, gathered while the tree is built.
    struct Changes
    {
        juce::StringArray clamped; // "Feedback 1.7 set to 0.99"
        juce::StringArray unreadable;
        juce::StringArray defaulted;
        juce::StringArray unknown;

        bool any() const { return ! (clamped.isEmpty() && unreadable.isEmpty() && defaulted.isEmpty() && unknown.isEmpty()); }

        juce::String describe (const juce::String& presetName) const
        {
            juce::StringArray parts;

            if (! clamped.isEmpty())
                parts.add (listed (clamped));

            if (! unreadable.isEmpty())
                parts.add (listed (unreadable) + (unreadable.size() == 1 ? " not a number, set to its default" : " not numbers, set to their defaults"));

            if (! defaulted.isEmpty())
                parts.add (listed (defaulted) + (defaulted.size() == 1 ? " missing, set to its default" : " missing, set to their defaults"));

            if (! unknown.isEmpty())
                parts.add ((unknown.size() == 1 ? "unknown setting " : "unknown settings ") + listed (unknown) + " ignored");

            return presetName + " loaded; " + parts.joinIntoString ("; ");
        }
    };

    PresetReading::Result refusal (const juce::String& presetName, const juce::String& reason)
    {
        return { PresetReading::Verdict::refused, {}, presetName + " is damaged; settings kept", reason };
    }

    // The parameters in the order a new instance's state lists them, by ID, so that a restored
    // state is kept as the same document a new instance keeps. The live tree is not read for
    // it: a host restores state on threads of its own while the message thread may replace it.
    std::vector<const juce::RangedAudioParameter*> parametersInStateOrder (const juce::AudioProcessorValueTreeState& state)
    {
        std::vector<const juce::RangedAudioParameter*> parameters;

        for (auto* parameter : state.processor.getParameters())
            if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
                if (state.getParameter (ranged->paramID) == ranged)
                    parameters.push_back (ranged);

        std::sort (parameters.begin(), parameters.end(),
                   [] (const auto* a, const auto* b) { return a->paramID.compare (b->paramID) < 0; });
        return parameters;
    }

    bool isParameterId (const juce::AudioProcessorValueTreeState& state, const juce::String& id)
    {
        return id.isNotEmpty() && state.getParameter (id) != nullptr;
    }

    // The value a parameter takes from the document, and what had to change to get it.
    double valueFor (const juce::RangedAudioParameter& parameter, const juce::ValueTree& document, Changes& changes)
    {
        const auto defaultValue = (double) parameter.convertFrom0to1 (parameter.getDefaultValue());
        const auto child = document.getChildWithProperty (idProperty, parameter.paramID);

        if (! child.isValid() || ! child.hasProperty (valueProperty))
        {
            changes.defaulted.add (labelOf (parameter));
            return defaultValue;
        }

        const auto number = numberIn (child[valueProperty]);

        if (! number.has_value())
        {
            changes.unreadable.add (labelOf (parameter) + " \"" + child[valueProperty].toString() + "\"");
            return defaultValue;
        }

        const auto& range = parameter.getNormalisableRange();
        const auto limited = juce::jlimit ((double) range.start, (double) range.end, *number);

        // A value saved from a float and read back as a double may lie a hair beyond its end.
        const auto tolerance = 1.0e-6 * juce::jmax (1.0, std::abs ((double) range.end - (double) range.start));

        if (std::abs (limited - *number) > tolerance)
            changes.clamped.add (labelOf (parameter) + " " + child[valueProperty].toString().trim() + " set to " + shortNumber (limited));

        return limited;
    }
}

PresetReading::Result PresetReading::readDocument (const juce::XmlElement* document, const juce::String& problem,
                                                   const juce::String& presetName, const juce::AudioProcessorValueTreeState& state)
{
    if (document == nullptr)
        return refusal (presetName, problem);

    // The state's type is read from the one place it is named, not from the live tree, which
    // another thread may be replacing while a host restores its state.
    const auto rootType = StateDocument::rootType.toString();

    if (! document->hasTagName (rootType))
        return refusal (presetName, "not a preset of this plug-in: its root is <" + document->getTagName() + ">, not <" + rootType + ">");

    const auto source = juce::ValueTree::fromXml (*document);

    if (! source.isValid())
        return refusal (presetName, "its settings cannot be read");

    // A fresh tree with every parameter once; the document's own properties and whatever it
    // holds besides the parameters travel with it.
    juce::ValueTree tree (StateDocument::rootType);
    tree.copyPropertiesFrom (source, nullptr);
    Changes changes;

    for (const auto* parameter : parametersInStateOrder (state))
    {
        juce::ValueTree child (paramType);
        child.setProperty (idProperty, parameter->paramID, nullptr);
        child.setProperty (valueProperty, valueFor (*parameter, source, changes), nullptr);
        tree.appendChild (child, nullptr);
    }

    for (const auto& child : source)
    {
        const auto id = child[idProperty].toString();

        if (isParameterId (state, id))
            continue;

        if (id.isNotEmpty() && child.hasProperty (valueProperty))
            changes.unknown.add ("\"" + id + "\"");

        tree.appendChild (child.createCopy(), nullptr);
    }

    if (! changes.any())
        return { Verdict::clean, tree, {}, {} };

    return { Verdict::adjusted, tree, changes.describe (presetName), {} };
}

PresetReading::Result PresetReading::readText (const void* text, std::size_t numBytes, const juce::String& presetName,
                                               const juce::AudioProcessorValueTreeState& state)
{
    const auto parsed = StrictXmlReader::parse (text, numBytes);
    return readDocument (parsed.document.get(), parsed.problem, presetName, state);
}

PresetReading::Result PresetReading::readFile (const juce::File& file, const juce::AudioProcessorValueTreeState& state)
{
    const auto presetName = file.getFileNameWithoutExtension();

    if (! file.existsAsFile())
        return { Verdict::refused, {}, presetName + " is no longer in the preset folder; settings kept", "no file at " + file.getFullPathName() };

    if (! file.hasReadAccess())
        return refusal (presetName, "the file cannot be read");

    const auto parsed = StrictXmlReader::readFile (file);
    return readDocument (parsed.document.get(), parsed.problem, presetName, state);
}

bool PresetReading::apply (const Result& reading, juce::AudioProcessorValueTreeState& state)
{
    if (reading.isRefused() || ! reading.state.isValid())
        return false;

    state.replaceState (reading.state.createCopy());
    return true;
}
