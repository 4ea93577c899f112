#pragma once

#include <juce_core/juce_core.h>

// Where the plug-in and the standalone program keep their files in the user's home: all of them
// in the user's configuration folder, which XDG_CONFIG_HOME moves. Earlier versions kept some of
// them elsewhere; what is found there is either moved once (a settings file) or kept in use where
// it lies (a preset folder, which may hold many files the user knows by their place).
// Header-only, so that the render tool finds the same files without the plug-in's code.

// The user's configuration folder: $XDG_CONFIG_HOME when it names an absolute path (a relative
// one is to be ignored), else where JUCE keeps application data (~/.config). JUCE itself never
// reads the variable.
inline juce::File userConfigurationFolder()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    if (fromEnvironment.startsWithChar ('/'))
        return juce::File (fromEnvironment);

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

// Where a product keeps its presets until the user chooses another folder: in the configuration
// folder, unless a preset folder already lies where earlier versions made it, in JUCE's
// application-data folder, whatever XDG_CONFIG_HOME said. That one stays in use and is never
// moved, so presets the user keeps there stay where they are.
inline juce::File defaultPresetFolderFor (const juce::String& companyName, const juce::String& productName)
{
    const auto inFolder = [&] (const juce::File& parent) {
        return parent.getChildFile (companyName).getChildFile (productName).getChildFile ("Presets");
    };

    const auto current = inFolder (userConfigurationFolder());
    const auto earlier = inFolder (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
    return ! current.exists() && earlier.isDirectory() ? earlier : current;
}

// The settings file that remembers the preset folder the user chose lies in the company's folder
// of the configuration folder, beside the product's folder that holds the default preset folder.
inline juce::File presetSettingsFileFor (const juce::String& companyName, const juce::String& productName)
{
    return userConfigurationFolder().getChildFile (companyName).getChildFile (productName + ".settings");
}

// Where earlier versions kept it: JUCE's default for the same options, a visible folder named
// after the company straight in the home folder. Read once, then moved.
inline juce::File legacyPresetSettingsFileFor (const juce::String& companyName, const juce::String& productName)
{
    return juce::File ("~").getChildFile (companyName).getChildFile (productName + ".settings");
}

// The file whose settings are in force for a reader that moves nothing: the new place once it
// holds a file, the old one until then.
inline juce::File presetSettingsFileToReadFor (const juce::String& companyName, const juce::String& productName)
{
    const auto current = presetSettingsFileFor (companyName, productName);
    const auto legacy = legacyPresetSettingsFileFor (companyName, productName);
    return ! current.exists() && legacy.existsAsFile() ? legacy : current;
}

// The standalone program's own settings (its audio devices, its window's place and the plug-in's
// last state), straight in the configuration folder.
inline juce::File programSettingsFileFor (const juce::String& productName)
{
    return userConfigurationFolder().getChildFile (productName + ".settings");
}

// Where earlier versions of the program kept them, whatever XDG_CONFIG_HOME said. Read once,
// then moved.
inline juce::File legacyProgramSettingsFileFor (const juce::String& productName)
{
    return juce::File ("~/.config").getChildFile (productName + ".settings");
}

// Moves a settings file left in an earlier version's place to the current one, the first time
// it is looked for there: never over a file the current place already holds, never a file onto
// itself. A folder that held nothing else of ours (folderOfItsOwn, if given) goes when the move
// leaves it empty. Returns whether the file moved.
inline bool moveSettingsFromEarlierPlace (const juce::File& earlier, const juce::File& current, const juce::File& folderOfItsOwn = {})
{
    if (current.exists() || ! earlier.existsAsFile() || ! current.getParentDirectory().createDirectory())
        return false;

    if (! earlier.moveFileTo (current))
        return false;

    if (folderOfItsOwn != juce::File() && folderOfItsOwn.isDirectory() && ! folderOfItsOwn.isSymbolicLink())
        folderOfItsOwn.deleteFile();

    return true;
}
