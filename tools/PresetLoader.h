#pragma once

#include "PluginProcessor.h"
#include "state/PresetReading.h"

#include <vector>

// Presets a user names the way the editor's preset menu shows them, looked up where the editor
// finds them: the folder chosen in the editor, then the default preset folder, then the
// programs a host's preset menu offers (Init and the factory presets inside the plug-in). The
// editor's folder is listed with its sub-folders, as its menu lists them; a preset in one is
// named FOLDER/NAME ("Bass/Sub Drop"). The first of a name wins, so a user's own file overrides
// a factory preset of that name.
class PresetLoader
{
public:
    explicit PresetLoader (BrackwaterAudioProcessor& processor);

    struct Source
    {
        juce::String description; // "the folder chosen in the editor", ...
        juce::File folder;        // none for the programs
    };

    struct Preset
    {
        juce::String name;
        juce::String section;           // its sub-folder of the source's folder, '/' between levels
        const Source* source = nullptr; // none for a file named by its path
        juce::File file;                // for a preset in a folder or named by its path
        int program = -1;               // for a program
    };

    // The places searched, in order; a chosen folder only when the editor has one.
    const std::vector<Source>& getSources() const noexcept { return sources; }

    // The name a preset is listed and found under: NAME, or FOLDER/NAME in a sub-folder.
    static juce::String listedName (const Preset& preset);

    // Every preset by its listed name, each once as the search finds it first: the sources in
    // order, each in the order the editor's menu shows it.
    std::vector<Preset> allPresets() const;

    // Makes the preset a user means the processor's settings: a path to an existing file, or
    // the name of a preset in any letter case, with or without ".bw": its listed name, or the
    // bare name of a preset in a sub-folder when no other preset has that name. It is read as the editor
    // reads it, so a file it would load with changes (a value set to the end of its range, a
    // setting left at its default or ignored) is loaded here with the same changes, and their
    // account is returned; empty when the preset was taken as written. Throws HostError when
    // there is no such preset, when a bare name is in several sub-folders (naming each file),
    // and, with the editor's message, for one the editor refuses.
    juce::String apply (const juce::String& nameOrPath);

private:
    Preset find (const juce::String& nameOrPath) const;
    juce::String applyFile (const juce::File& file);
    juce::String applyFactoryPreset (const juce::String& name);
    juce::String applyReading (const PresetReading::Result& reading, const juce::String& origin, const juce::String& presetName);

    BrackwaterAudioProcessor& processor;
    std::vector<Source> sources;
};
