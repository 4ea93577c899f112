#pragma once

#include "state/Parameters.h"
#include "state/PresetLibrary.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// Every parameter's value and the preset name at one moment: what an undo step goes back
// to and what each side of an A/B comparison keeps.
struct SettingsSnapshot
{
    std::array<float, Parameters::count> values {};
    juce::String presetName;

    static SettingsSnapshot capture (juce::AudioProcessorValueTreeState& state, const PresetLibrary& library);

    // Sets every parameter and the preset name, as loading a preset does.
    void apply (juce::AudioProcessorValueTreeState& state, PresetLibrary& library) const;

    // Sets only the parameters, and the preset name, in which this differs from the other
    // snapshot; whatever else changed in the meantime (host automation) stays as it is now.
    void applyWhereDifferent (const SettingsSnapshot& other, juce::AudioProcessorValueTreeState& state,
                              PresetLibrary& library) const;

    // This snapshot with the parameters marked in `taken` copied from the other one.
    SettingsSnapshot withParametersFrom (const SettingsSnapshot& other, const std::array<bool, Parameters::count>& taken) const;

    bool operator== (const SettingsSnapshot& other) const;
    bool operator!= (const SettingsSnapshot& other) const { return ! operator== (other); }
};
