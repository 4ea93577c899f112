/*
 * Maps program numbers to presets: 0 resets the parameters to their defaults, and each later
 * number loads the factory preset of that name. The name list is built once, so numbers hold for
 * the whole run.
 */
#include "state/FactoryPrograms.h"

#include "state/FactoryPresetList.h"

namespace
{
    constexpr int initProgram = 0;

    const juce::StringArray& programNames()
    {
        static const auto names = [] {
            juce::StringArray list { initPresetName };
            list.addArray (FactoryPresetList::names());
            return list;
        }();

        return names;
    }

    void resetToDefaults (juce::AudioProcessorValueTreeState& state, PresetLibrary& library)
    {
        // Both calls use the normalised 0 to 1 range, so the default needs no conversion.
        for (auto* parameter : state.processor.getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue());

        library.setCurrentPresetName (initPresetName);
    }
}

int FactoryPrograms::count()
{
    return programNames().size();
}

juce::String FactoryPrograms::name (int index)
{
    return programNames()[index];
}

int FactoryPrograms::indexOf (const juce::String& presetName)
{
    // A name not found gives -1, which the maximum turns into 0.
    return juce::jmax (initProgram, programNames().indexOf (presetName));
}

bool FactoryPrograms::select (int index, juce::AudioProcessorValueTreeState& state, PresetLibrary& library)
{
    if (index == initProgram)
    {
        resetToDefaults (state, library);
        return true;
    }

    // The range check comes first, so no load is tried with the empty name.
    return juce::isPositiveAndBelow (index, count()) && FactoryPresetList::load (name (index), state, library);
}
