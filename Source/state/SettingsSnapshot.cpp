/*
 * Copies parameter values and the preset name between the live state and a snapshot, wholly or in
 * part. A slot in values belongs to the parameter at the same index of Parameters::table, and
 * capturing and applying both walk that table.
 */
#include "state/SettingsSnapshot.h"

namespace
{
    // A value a parameter already holds is not sent again, so the host sees only real changes.
    void setParameter (juce::AudioProcessorValueTreeState& state, size_t index, float value)
    {
        const auto* id = Parameters::table[index].id;
        auto* parameter = state.getParameter (id);
        const auto* current = state.getRawParameterValue (id);

        // An exact comparison is enough here, because a captured value was read from this same
        // atomic. An ID the state does not know is passed over.
        if (parameter == nullptr || current == nullptr || current->load() == value)
            return;

        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

SettingsSnapshot SettingsSnapshot::capture (juce::AudioProcessorValueTreeState& state, const PresetLibrary& library)
{
    SettingsSnapshot snapshot;

    // An ID the state does not know leaves its slot at 0.
    for (size_t i = 0; i < Parameters::count; ++i)
        if (const auto* value = state.getRawParameterValue (Parameters::table[i].id))
            snapshot.values[i] = value->load();

    snapshot.presetName = library.getCurrentPresetName();
    return snapshot;
}

void SettingsSnapshot::apply (juce::AudioProcessorValueTreeState& state, PresetLibrary& library) const
{
    for (size_t i = 0; i < Parameters::count; ++i)
        setParameter (state, i, values[i]);

    library.setCurrentPresetName (presetName);
}

void SettingsSnapshot::applyWhereDifferent (const SettingsSnapshot& other, juce::AudioProcessorValueTreeState& state,
                                            PresetLibrary& library) const
{
    // With 0.5 here and 0.8 in the other, 0.5 is set; where both hold 0.3, a live 0.6 stays.
    for (size_t i = 0; i < Parameters::count; ++i)
        if (values[i] != other.values[i])
            setParameter (state, i, values[i]);

    if (presetName != other.presetName)
        library.setCurrentPresetName (presetName);
}

SettingsSnapshot SettingsSnapshot::withParametersFrom (const SettingsSnapshot& other,
                                                       const std::array<bool, Parameters::count>& taken) const
{
    auto result = *this;

    // Only values are taken over; the preset name stays this snapshot's own.
    for (size_t i = 0; i < Parameters::count; ++i)
        if (taken[i])
            result.values[i] = other.values[i];

    return result;
}

bool SettingsSnapshot::operator== (const SettingsSnapshot& other) const
{
    return values == other.values && presetName == other.presetName;
}
