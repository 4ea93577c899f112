/*
 * Loads a preset document into a running plug-in and then proves, by reading the state back, that
 * the plug-in took it. apply() parses the preset, compares its root tag with that of the plug-in's
 * present state, writes the document as binary state and compares the values one by one. The state
 * is read both before and after the write, and the order matters: the earlier reading tells which
 * parameters the plug-in really has. A refused value is found only after the write, so the plug-in
 * already holds the new state when that error is thrown.
 */
#include "PresetLoader.h"

#include "ComponentState.h"
#include "HostError.h"
#include "ParameterValues.h"
#include "state/StrictXmlReader.h"

#include <cmath>

namespace
{
    // The preset as messages name it: its file, or its name among the factory presets.
    juce::String nameOf (const PresetFinder::Preset& preset)
    {
        return preset.file != juce::File() ? preset.file.getFullPathName() : "the factory preset \"" + preset.name + "\"";
    }

    // The existence check comes first so that a missing file gets its own message instead of being
    // reported as damaged. A factory preset has no file and is parsed from the text it carries.
    std::unique_ptr<juce::XmlElement> readDocument (const PresetFinder::Preset& preset)
    {
        if (preset.file != juce::File() && ! preset.file.existsAsFile())
            throw HostError ("no preset file at " + nameOf (preset));

        auto [document, problem] = preset.file != juce::File()
                                       ? StrictXmlReader::readFile (preset.file)
                                       : StrictXmlReader::parse (preset.text.toRawUTF8(), preset.text.getNumBytesAsUTF8());

        if (document == nullptr)
            throw HostError (nameOf (preset) + " is damaged or not a preset: " + problem);

        // A structured binding is not moved implicitly on return, and a unique_ptr cannot be
        // copied, so the move has to be spelled out.
        return std::move (document);
    }

    std::unique_ptr<juce::XmlElement> stateDocument (juce::AudioPluginInstance& plugin)
    {
        auto current = ComponentState::documentIn (ComponentState::read (plugin));

        if (current == nullptr)
            throw HostError ("the plug-in does not keep its state as an XML document");

        return current;
    }

    // Values the plug-in clamps, reads as 0 or passes over leave it with other settings
    // than the preset's; the file's value and the one the plug-in kept differ then.
    bool keptAsWritten (double written, double kept)
    {
        constexpr double tolerance = 1.0e-3; // loose enough for a value snapped to its step
        // The tolerance is relative above 1 and absolute below it. A written 350 allows a
        // difference of 0.35, so a kept 350.3 passes and 350.4 does not; a written 0.2 allows
        // 0.001.
        return std::abs (written - kept) <= tolerance * juce::jmax (1.0, std::abs (written));
    }

    // The plug-in keeps whatever a document holds; the parameters it has are those its own
    // state named before the preset came.
    juce::StringArray parameterIds (const juce::XmlElement& state)
    {
        juce::StringArray ids;

        for (const auto* child : state.getChildIterator())
            if (child->hasAttribute ("id"))
                ids.add (child->getStringAttribute ("id"));

        return ids;
    }

    // Collects every mismatch instead of stopping at the first, so that one message can name them
    // all. Children without an "id" are passed over.
    juce::StringArray refusedValues (const juce::XmlElement& preset, const juce::StringArray& knownIds,
                                     const juce::XmlElement& kept)
    {
        juce::StringArray refused;

        for (const auto* child : preset.getChildIterator())
        {
            if (! child->hasAttribute ("id"))
                continue;

            const auto id = child->getStringAttribute ("id");
            const auto text = child->getStringAttribute ("value");
            const auto written = ParameterValues::parseNumber (text);
            const auto* keptChild = kept.getChildByAttribute ("id", id);

            // Finding the id in the kept state is not enough, since an unknown id from the preset
            // may simply have been stored there; it must also have been known before the load.
            if (keptChild == nullptr || ! knownIds.contains (id))
                refused.add (id + "=\"" + text + "\" (no such parameter)");
            else if (! written.has_value())
                refused.add (id + "=\"" + text + "\" (not a number)");
            else if (const auto keptValue = keptChild->getDoubleAttribute ("value"); ! keptAsWritten (*written, keptValue))
                refused.add (id + "=\"" + text + "\" (the plug-in keeps " + juce::String (keptValue) + ")");
        }

        return refused;
    }

    void requireTakenWhole (juce::AudioPluginInstance& plugin, const juce::XmlElement& preset,
                            const juce::StringArray& knownIds, const juce::String& presetName)
    {
        const auto kept = ComponentState::documentIn (ComponentState::read (plugin));

        if (kept == nullptr)
            throw HostError ("the plug-in gives no state document after loading " + presetName);

        const auto refused = refusedValues (preset, knownIds, *kept);

        if (! refused.isEmpty())
            throw HostError (presetName + " has values the plug-in does not take: " + refused.joinIntoString ("; "));
    }
}

namespace PresetLoader
{
    void apply (juce::AudioPluginInstance& plugin, const PresetFinder::Preset& preset)
    {
        const auto document = readDocument (preset);
        const auto current = stateDocument (plugin);
        const auto expectedTag = current->getTagName();

        // The plug-in quietly ignores a foreign document; saying so here is kinder.
        if (! document->hasTagName (expectedTag))
            throw HostError (nameOf (preset) + " is not a preset of this plug-in (its root is <"
                             + document->getTagName() + ">, not <" + expectedTag + ">)");

        juce::MemoryBlock componentState;
        juce::AudioProcessor::copyXmlToBinary (*document, componentState);
        ComponentState::write (plugin, componentState);
        // The ids come from the state read before the write; taken from the new state, they would
        // include whatever the preset brought along.
        requireTakenWhole (plugin, *document, parameterIds (*current), nameOf (preset));
    }
}
