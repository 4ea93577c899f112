#include "PresetFinder.h"

#include "HostError.h"

namespace
{
    const juce::String presetExtension { ".bw" };
}

namespace PresetFinder
{
    juce::File presetFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
            .getChildFile ("Fernhollow")
            .getChildFile ("Brackwater")
            .getChildFile ("Presets");
    }

    juce::Array<juce::File> allPresets()
    {
        auto presets = presetFolder().findChildFiles (juce::File::findFiles, false, "*" + presetExtension);
        presets.sort();
        return presets;
    }

    juce::File find (const juce::String& nameOrPath)
    {
        const auto asPath = juce::File::getCurrentWorkingDirectory().getChildFile (nameOrPath);

        if (asPath.existsAsFile())
            return asPath;

        const auto name = nameOrPath.endsWithIgnoreCase (presetExtension) ? nameOrPath.dropLastCharacters (presetExtension.length())
                                                                          : nameOrPath;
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
