#include "StateDocument.h"

namespace
{
    const juce::Identifier paramType { "PARAM" };
    const juce::Identifier idProperty { "id" };
    const juce::Identifier valueProperty { "value" };

    double currentPlainValue (const juce::RangedAudioParameter& parameter)
    {
        return (double) parameter.convertFrom0to1 (parameter.getValue());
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

            const auto value = (double) child[valueProperty];
            const auto& range = parameter->getNormalisableRange();

            const auto safeValue = std::isfinite (value)
                                     ? juce::jlimit ((double) range.start, (double) range.end, value)
                                     : currentPlainValue (*parameter);

            // A NaN compares unequal to everything, so it is always replaced.
            if (safeValue != value)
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
