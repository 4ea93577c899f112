#pragma once

#include <juce_core/juce_core.h>

// Presets a user names the way the plug-in's preset bar shows them. The plug-in keeps its
// factory presets and the user's own in one folder; it must have been loaded once (so that
// it has put its factory presets there) before names are looked up.
namespace PresetFinder
{
    // The plug-in's default preset folder in the user's application-data folder.
    juce::File presetFolder();

    // Every preset file in that folder, sorted by name.
    juce::Array<juce::File> allPresets();

    // The preset file a user means: a path to an existing file, or the name of a preset in
    // the folder in any letter case, with or without ".bw". Throws HostError when neither.
    juce::File find (const juce::String& nameOrPath);
}
