/*
 * Builds the host's parameter objects from the parameter table, one for each entry and in table
 * order. The kind of an entry picks the JUCE class, and choice entries share the list of note
 * values defined here.
 */
#include "state/Parameters.h"

namespace
{
    std::unique_ptr<juce::RangedAudioParameter> createParameter (const Parameters::Spec& spec)
    {
        const juce::ParameterID parameterId { spec.id, 0 };

        switch (spec.kind)
        {
            case Parameters::Kind::toggle:
                // A toggle's default is on only above one half: 1.0 gives on, 0.5 gives off.
                return std::make_unique<juce::AudioParameterBool> (parameterId, spec.hostName, spec.defaultValue > 0.5f);

            case Parameters::Kind::choice:
                return std::make_unique<juce::AudioParameterChoice> (parameterId, spec.hostName,
                                                                     Subdivisions::getSubdivisionNames(),
                                                                     (int) spec.defaultValue);

            case Parameters::Kind::continuous:
                break;
        }

        return std::make_unique<juce::AudioParameterFloat> (parameterId, spec.hostName,
                                                            juce::NormalisableRange<float> (spec.minimum, spec.maximum,
                                                                                            spec.interval, spec.skew),
                                                            spec.defaultValue);
    }
}

const juce::StringArray& Subdivisions::getSubdivisionNames()
{
    // A choice parameter's value is the position here, so inserting or reordering names would
    // change what saved presets mean. The dotted values therefore have to stay at 14 to 17, behind
    // "1/64" at 13.
    static const juce::StringArray names { "8/1", "4/1", "2/1", "1/1", "1/2", "1/2T", "1/4",
                                           "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32", "1/64",
                                           "1/2D", "1/4D", "1/8D", "1/16D" };
    jassert (names.size() == count);
    return names;
}

const Parameters::Spec* Parameters::find (const juce::String& parameterId)
{
    const auto index = indexOf (parameterId.toStdString());
    // An index that is not below count means the id was not found. The pointer leads into the
    // table, so the caller does not own it.
    return index < count ? &table[index] : nullptr;
}

juce::AudioProcessorValueTreeState::ParameterLayout createBrackwaterParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& spec : Parameters::table)
        layout.add (createParameter (spec));

    return layout;
}
