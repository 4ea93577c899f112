#pragma once

#include "state/PresetLibrary.h"
#include "state/PresetReading.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The presets that come with the plug-in, as the editor's preset menu offers them: read from
// inside the module, so every format and every kind of install has them, and never written
// (saving under one's name makes a preset in the user's folder).
namespace FactoryPresetList
{
    // In the natural order of their names.
    juce::StringArray names();

    // The names of the user's folder as the menu lists them below the factory presets: without
    // the unchanged copies of factory presets that the plug-in writes into a new folder, which
    // would list each of those twice. A copy that differs in any byte (the user saved over it)
    // is the user's and stays, under the same name as the factory original.
    juce::StringArray userPresetNames (const PresetLibrary& library);

    // The same presets as positions in the library's lists.
    juce::Array<int> userPresetIndices (const PresetLibrary& library);

    // The factory preset of this name, read as any preset file is read.
    PresetReading::Result read (const juce::String& name, const juce::AudioProcessorValueTreeState& state);

    // Loads the factory preset of this name, as loading a file does, leaving the reading's
    // message as the library's notice; false, changing nothing, for a name that is not one.
    bool load (const juce::String& name, juce::AudioProcessorValueTreeState& state, PresetLibrary& library);
}
