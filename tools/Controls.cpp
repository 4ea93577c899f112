/*
 * Collects the processor's parameters once, at construction, then finds them by exact ID in find
 * or by a user's wording in lookUp. The entries keep pointers to the processor's own parameters,
 * so the processor must outlive their use.
 */
#include "Controls.h"

#include "HostError.h"

namespace
{
    constexpr int longestName = 1024;
}

Controls::Controls (juce::AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);

        if (withId == nullptr)
            continue;

        // An ID the table does not hold still gets an entry, reachable by ID and host name.
        const auto facts = ControlNames::factsFor (withId->paramID).value_or (ControlNames::Facts { {}, ControlNames::Unit::none });
        entries.push_back ({ withId->paramID, parameter->getName (longestName), facts, parameter });
    }
}

juce::AudioProcessorParameter* Controls::find (const juce::String& id) const
{
    for (const auto& entry : entries)
        if (entry.id == id)
            return entry.parameter;

    return nullptr;
}

const Controls::Entry& Controls::lookUp (const juce::String& name) const
{
    const auto key = name.trim();
    std::vector<const Entry*> matches;

    // Each entry is added at most once, even if its ID and label both match, so two matches mean
    // two parameters. Without the isNotEmpty test, a blank name would match every entry lacking a
    // label.
    for (const auto& entry : entries)
        if (key.equalsIgnoreCase (entry.id) || key.equalsIgnoreCase (entry.hostName)
            || (entry.facts.editorLabel.isNotEmpty() && key.equalsIgnoreCase (entry.facts.editorLabel)))
            matches.push_back (&entry);

    if (matches.empty())
        throw HostError ("unknown parameter \"" + name + "\" (--list-params shows the IDs, host names and editor labels)");

    if (matches.size() > 1)
        throw HostError ("\"" + name + "\" names both " + matches[0]->id + " and " + matches[1]->id + "; use the ID");

    return *matches.front();
}
