#include "PresetFinder.h"

#include "HostError.h"
#include "PresetLibrary.h"

namespace PresetFinder
{
    juce::File presetFolder()
    {
        return defaultPresetFolderFor (presetCompanyName, presetProductName);
    }

    juce::Array<juce::File> allPresets()
    {
        auto presets = presetFolder().findChildFiles (juce::File::findFiles, false, juce::String ("*") + presetFileExtension);
        presets.sort();
        return presets;
    }

    juce::File find (const juce::String& nameOrPath)
    {
        const auto asPath = juce::File::getCurrentWorkingDirectory().getChildFile (nameOrPath);

        if (asPath.existsAsFile())
            return asPath;

        const juce::String extension (presetFileExtension);
        const auto name = nameOrPath.endsWithIgnoreCase (extension) ? nameOrPath.dropLastCharacters (extension.length()) : nameOrPath;
        juce::StringArray names;

        for (const auto& preset : allPresets())
        {
            if (preset.getFileNameWithoutExtension().equalsIgnoreCase (name.trim()))
                return preset;

            names.add (preset.getFileNameWithoutExtension());
        }

        throw HostError ("no preset file " + asPath.getFullPathName() + " and no preset named \"" + nameOrPath + "\" in "
                         + presetFolder().getFullPathName()
                         + (names.isEmpty() ? juce::String (" (it holds none)") : " (--list-presets lists them)"));
    }
}
