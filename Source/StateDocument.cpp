#include "StateDocument.h"

namespace
{
    const juce::Identifier paramType { "PARAM" };
    const juce::Identifier idProperty { "id" };
    const juce::Identifier valueProperty { "value" };

    void makeValuesSafe (juce::AudioProcessorValueTreeState& state, juce::ValueTree& tree)
    {
        for (auto child : tree)
        {
            if (! child.hasType (paramType) || ! child.hasProperty (valueProperty))
                continue;

            auto* parameter = state.getParameter (child[idProperty].toString());

            if (parameter == nullptr)
                continue;

            const auto value = (double) child[valueProperty];
            const auto& range = parameter->getNormalisableRange();

            const auto safeValue = std::isfinite (value)
                                     ? juce::jlimit ((double) range.start, (double) range.end, value)
                                     : (double) parameter->convertFrom0to1 (parameter->getValue());

            if (safeValue != value || ! std::isfinite (value))
                child.setProperty (valueProperty, safeValue, nullptr);
        }
    }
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
    state.replaceState (tree);
    return true;
}

std::optional<juce::String> StateDocument::presetNameIn (const juce::XmlElement& document)
{
    if (! document.hasAttribute (presetNameProperty.toString()))
        return std::nullopt;

    return document.getStringAttribute (presetNameProperty.toString());
}
