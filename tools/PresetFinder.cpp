/*
 * Gathers presets from an ordered list of places and picks the one a user names. The list of
 * places is worked out once and kept; the presets are collected anew on each call, and an earlier
 * place hides later presets of the same name. A search tries the text as a file path first and
 * only then as a preset name. Each preset found by name points to its place in the kept list and
 * carries either a file or the preset's text.
 */
#include "PresetFinder.h"

#include "HostError.h"
#include "FactoryPresets.h"
#include "state/PresetLibrary.h"
#include "state/StrictXmlReader.h"

#include <optional>

namespace
{
    // The folder the editor's settings file names, when it names an existing one. The file is
    // read with the strict reader, as the plug-in reads it, never with JUCE's.
    std::optional<juce::File> chosenFolder()
    {
        const auto settingsFile = presetSettingsFileToReadFor (presetCompanyName, presetProductName);

        if (! settingsFile.existsAsFile())
            return std::nullopt;

        const auto settings = StrictXmlReader::readFile (settingsFile).document;

        if (settings == nullptr)
            return std::nullopt;

        // The setting is a child element whose "name" attribute is the key and whose "val"
        // attribute is the path.
        const auto* value = settings->getChildByAttribute ("name", presetFolderSettingKey);
        const auto path = value != nullptr ? value->getStringAttribute ("val") : juce::String();

        // A missing setting leaves an empty path, which is not absolute and so ends here. The
        // absolute check comes first because juce::File expects a full path.
        if (! juce::File::isAbsolutePath (path) || ! juce::File (path).isDirectory())
            return std::nullopt;

        return juce::File (path);
    }

    // Takes the extension off in any letter case and trims afterwards, so "Warm Pad .bw" becomes
    // "Warm Pad".
    juce::String nameWithoutExtension (const juce::String& nameOrFile)
    {
        const juce::String extension (presetFileExtension);
        return (nameOrFile.endsWithIgnoreCase (extension) ? nameOrFile.dropLastCharacters (extension.length()) : nameOrFile).trim();
    }

    bool hasName (const std::vector<PresetFinder::Preset>& presets, const juce::String& name)
    {
        return std::any_of (presets.begin(), presets.end(),
                            [&name] (const PresetFinder::Preset& preset) { return preset.name.equalsIgnoreCase (name); });
    }

    // Presets keep the address of source, so it must be an element of the list sources() returns,
    // not a temporary copy. Subfolders are not searched, and names already present are skipped.
    void addFolder (std::vector<PresetFinder::Preset>& presets, const PresetFinder::Source& source)
    {
        for (const auto& file : source.folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + presetFileExtension))
            if (! hasName (presets, file.getFileNameWithoutExtension()))
                presets.push_back ({ file.getFileNameWithoutExtension(), &source, file, {} });
    }

    void addFactoryPresets (std::vector<PresetFinder::Preset>& presets, const PresetFinder::Source& source)
    {
        for (int i = 0; i < FactoryPresets::namedResourceListSize; ++i)
        {
            // The embedded name is not a full path; this File serves only to split off the name
            // and extension and is never opened.
            const auto file = juce::File::createFileWithoutCheckingPath (FactoryPresets::originalFilenames[i]);
            int size = 0;
            const auto* data = FactoryPresets::getNamedResource (FactoryPresets::namedResourceList[i], size);

            if (data != nullptr && file.hasFileExtension (presetFileExtension) && ! hasName (presets, file.getFileNameWithoutExtension()))
                presets.push_back ({ file.getFileNameWithoutExtension(), &source, {}, juce::String::fromUTF8 (data, size) });
        }
    }
}

namespace PresetFinder
{
    const std::vector<Source>& sources()
    {
        // Built on the first call and unchanged afterwards, so the pointers held by presets stay
        // valid until the program ends. A folder chosen in the editor later is not noticed by a
        // running process.
        static const auto list = [] {
            std::vector<Source> found;
            const auto defaultFolder = defaultPresetFolderFor (presetCompanyName, presetProductName);

            // When the chosen folder is the default one it is listed only once, under the
            // default's description.
            if (const auto chosen = chosenFolder(); chosen.has_value() && *chosen != defaultFolder)
                found.push_back ({ "the folder chosen in the editor", *chosen });

            found.push_back ({ "the default folder", defaultFolder });
            found.push_back ({ "the factory presets inside the plug-in", {} });
            return found;
        }();

        return list;
    }

    std::vector<Preset> allPresets()
    {
        std::vector<Preset> presets;

        for (const auto& source : sources())
        {
            // An empty folder marks the factory presets.
            if (source.folder == juce::File())
                addFactoryPresets (presets, source);
            else
                addFolder (presets, source);
        }

        // Sorting waits until all places are read, since their order decides which duplicate is
        // kept. Natural order puts "Pad 2" before "Pad 10".
        std::sort (presets.begin(), presets.end(), [] (const Preset& a, const Preset& b) { return a.name.compareNatural (b.name, false) < 0; });
        return presets;
    }

    Preset find (const juce::String& nameOrPath)
    {
        // A relative path is taken from the working directory, while an absolute one stays as it
        // is.
        const auto asPath = juce::File::getCurrentWorkingDirectory().getChildFile (nameOrPath);

        // An existing file wins over a preset of the same name, and its source stays null because
        // it came from none of the listed places.
        if (asPath.existsAsFile())
            return { asPath.getFileNameWithoutExtension(), nullptr, asPath, {} };

        const auto name = nameWithoutExtension (nameOrPath);

        // The preset is returned by copy, as the vector lives only for this loop.
        for (const auto& preset : allPresets())
            if (preset.name.equalsIgnoreCase (name))
                return preset;

        juce::StringArray searched;

        for (const auto& source : sources())
            searched.add (source.folder == juce::File() ? source.description : source.description + " " + source.folder.getFullPathName());

        throw HostError ("no preset file " + asPath.getFullPathName() + " and no preset named \"" + nameOrPath + "\" in "
                         + searched.joinIntoString (", ") + " (--list-presets lists them)");
    }
}
