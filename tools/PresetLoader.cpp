#include "PresetLoader.h"

#include "ComponentState.h"
#include "HostError.h"

namespace
{
    std::unique_ptr<juce::XmlElement> readDocument (const juce::File& presetFile)
    {
        const auto path = presetFile.getFullPathName();

        if (! presetFile.existsAsFile())
            throw HostError ("no preset file at " + path);

        auto document = juce::parseXML (presetFile);

        if (document == nullptr)
            throw HostError (path + " is not an XML document");

        return document;
    }

    juce::String stateDocumentTag (juce::AudioPluginInstance& plugin)
    {
        const auto current = ComponentState::documentIn (ComponentState::read (plugin));

        if (current == nullptr)
            throw HostError ("the plug-in does not keep its state as an XML document");

        return current->getTagName();
    }
}

namespace PresetLoader
{
    void apply (juce::AudioPluginInstance& plugin, const juce::File& presetFile)
    {
        const auto document = readDocument (presetFile);
        const auto expectedTag = stateDocumentTag (plugin);

        // The plug-in quietly ignores a foreign document; saying so here is kinder.
        if (! document->hasTagName (expectedTag))
            throw HostError (presetFile.getFullPathName() + " is not a preset of this plug-in (its root is <"
                             + document->getTagName() + ">, not <" + expectedTag + ">)");

        juce::MemoryBlock componentState;
        juce::AudioProcessor::copyXmlToBinary (*document, componentState);
        ComponentState::write (plugin, componentState);
    }
}
