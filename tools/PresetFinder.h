#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Presets a user names the way the plug-in's preset bar shows them, looked up where the
// editor finds them: the folder chosen in the editor (as its settings file remembers it),
// then the default preset folder, then the factory presets compiled into the plug-in. The
// first of a name wins, so a user's own file overrides a factory preset of that name.
namespace PresetFinder
{
    struct Source
    {
        juce::String description; // "the folder chosen in the editor", ...
        juce::File folder;        // none for the factory presets
    };

    struct Preset
    {
        juce::String name;
        const Source* source = nullptr;
        juce::File file;   // for a preset in a folder
        juce::String text; // for a factory preset
    };

    // The places searched, in order; a chosen folder only when the editor has one.
    const std::vector<Source>& sources();

    // Every preset by name, each name once as the search finds it first, in natural order.
    std::vector<Preset> allPresets();

    // The preset a user means: a path to an existing file, or the name of a preset in any
    // letter case, with or without ".bw". Throws HostError when neither.
    Preset find (const juce::String& nameOrPath);
}
