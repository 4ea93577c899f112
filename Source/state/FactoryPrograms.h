#pragma once

#include "state/PresetLibrary.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The factory presets as a host's own preset menu lists them: a VST3 host's program list and
// the LV2 bundle's presets. "Init", the settings a new instance starts with, comes first, so
// that the program a host takes as current after a fresh start or a user preset is one the
// user can always come back to rather than a factory preset the host would then refuse to load.
namespace FactoryPrograms
{
    int count();

    // Empty for an index out of range.
    juce::String name (int index);

    // The program whose name the loaded preset carries; "Init" for any other preset.
    int indexOf (const juce::String& presetName);

    // Loads the program as the editor's preset menu loads it; false, changing nothing, for an
    // index out of range.
    bool select (int index, juce::AudioProcessorValueTreeState& state, PresetLibrary& library);
}
