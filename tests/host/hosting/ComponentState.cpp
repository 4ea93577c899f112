/*
 * Converts between the state a JUCE host stores for a VST3 and the bytes of the plug-in's
 * component inside it. Reading unwraps the binary XML and decodes the component's text; writing
 * builds the same layout around given bytes and restores it. The component's bytes can in turn be
 * opened as a second binary XML document, the plug-in's own.
 */
#include "ComponentState.h"

#include "HostError.h"

namespace
{
    // JUCE's VST3 hosting keeps the component and controller states, base64-encoded, as
    // children of one XML element wrapped in its binary XML layout.
    const juce::String hostStateTag { "VST3PluginState" };
    const juce::String componentTag { "IComponent" };
}

namespace ComponentState
{
    juce::MemoryBlock read (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock hostState;
        plugin.getStateInformation (hostState);

        const auto hostDocument = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        const auto* component = hostDocument != nullptr ? hostDocument->getChildByName (componentTag) : nullptr;

        juce::MemoryBlock componentState;

        // An unreadable host state leaves component null as well, so this one test covers a
        // missing document, a missing element and text that does not decode.
        if (component == nullptr || ! componentState.fromBase64Encoding (component->getAllSubText()))
            throw HostError ("the plug-in gives no component state");

        return componentState;
    }

    void write (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& componentState)
    {
        juce::XmlElement hostDocument (hostStateTag);
        // MemoryBlock's base64 is JUCE's own variant, not the standard one, so it has to pair with
        // fromBase64Encoding in read.
        hostDocument.createNewChildElement (componentTag)->addTextElement (componentState.toBase64Encoding());

        juce::MemoryBlock hostState;
        juce::AudioProcessor::copyXmlToBinary (hostDocument, hostState);
        plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
    }

    std::unique_ptr<juce::XmlElement> documentIn (const juce::MemoryBlock& componentState)
    {
        return juce::AudioProcessor::getXmlFromBinary (componentState.getData(), (int) componentState.getSize());
    }
}
