/*
 * Gives each hosted parameter a readable ID by joining two sources: the numeric IDs the host
 * reports and the string IDs in the plug-in's state document. The document's strings are hashed as
 * the plug-in's wrapper does, which yields a map from number to string. The constructor looks each
 * parameter up in it and falls back to a four-character code or the bare number. Lookups then
 * search the finished list.
 */
#include "ParameterDirectory.h"

#include "ComponentState.h"
#include "HostError.h"

#include <map>

namespace
{
    // How JUCE's VST3 client turns a string parameter ID into a VST3 parameter ID: the
    // string's hash with the sign bit cleared (some hosts reject negative IDs).
    juce::String vst3IdForStringId (const juce::String& stringId)
    {
        // For example, "bypass" becomes "773352680". The mask has to match the wrapper's exactly,
        // or no parameter would be found by its string ID.
        return juce::String ((juce::uint32) stringId.hashCode() & 0x7fffffffu);
    }

    std::map<juce::String, juce::String> stringIdsByHostId (juce::AudioPluginInstance& plugin)
    {
        std::map<juce::String, juce::String> result;

        const auto document = ComponentState::documentIn (ComponentState::read (plugin));

        // Without a document the map stays empty and all parameters take the fallback ID; this is
        // not an error.
        if (document == nullptr)
            return result;

        for (auto* element : document->getChildIterator())
            if (element->hasAttribute ("id"))
            {
                const auto stringId = element->getStringAttribute ("id");
                result.emplace (vst3IdForStringId (stringId), stringId);
            }

        return result;
    }

    // Reads the number as four bytes, highest first: 1886548852 is 0x70727374, which spells
    // "prst". One byte that is no letter or digit makes the whole result empty, as with 773352680,
    // whose top byte is 0x2e, a full stop.
    juce::String fourCharacterCode (const juce::String& hostId)
    {
        const auto number = (juce::uint32) hostId.getLargeIntValue();
        juce::String code;

        for (int shift = 24; shift >= 0; shift -= 8)
        {
            const auto character = (char) ((number >> shift) & 0xffu);

            if (! juce::CharacterFunctions::isLetterOrDigit (character))
                return {};

            code += character;
        }

        return code;
    }

    juce::String displayIdForHostId (const juce::String& hostId)
    {
        const auto code = fourCharacterCode (hostId);
        return code.isNotEmpty() ? code : hostId;
    }
}

ParameterDirectory::ParameterDirectory (juce::AudioPluginInstance& plugin)
{
    const auto stringIds = stringIdsByHostId (plugin);

    for (auto* parameter : plugin.getParameters())
    {
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);

        if (hosted == nullptr)
            continue;

        const auto hostId = hosted->getParameterID();
        const auto named = stringIds.find (hostId);

        // The document's name comes first, since a hashed ID could by chance spell four letters or
        // digits.
        const auto id = named != stringIds.end() ? named->second : displayIdForHostId (hostId);
        // The entry keeps a bare pointer to a parameter the plug-in owns, so the directory must
        // not be used after the plug-in is destroyed.
        entries.push_back ({ id, hosted->getName (1024), hosted });
    }
}

// Compares case-sensitively and returns the first match in the plug-in's order.
juce::HostedAudioProcessorParameter* ParameterDirectory::find (const juce::String& id) const
{
    for (const auto& entry : entries)
        if (entry.id == id)
            return entry.parameter;

    return nullptr;
}
