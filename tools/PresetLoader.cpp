#include "PresetLoader.h"

#include "HostError.h"
#include "state/FactoryPresetList.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    constexpr const char* programsDescription = "the factory presets inside the plug-in";

    juce::String nameWithoutExtension (const juce::String& nameOrFile)
    {
        const juce::String extension (presetFileExtension);
        return (nameOrFile.endsWithIgnoreCase (extension) ? nameOrFile.dropLastCharacters (extension.length()) : nameOrFile).trim();
    }

    bool hasName (const std::vector<PresetLoader::Preset>& presets, const juce::String& name)
    {
        return std::any_of (presets.begin(), presets.end(),
                            [&name] (const PresetLoader::Preset& preset) { return preset.name.equalsIgnoreCase (name); });
    }

    // The reading itself says only that a file it cannot open cannot be read; the system's
    // reason tells a user what to change.
    void checkReadable (const juce::File& file)
    {
        if (const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC); descriptor >= 0)
            ::close (descriptor);
        else
            throw HostError ("cannot read " + file.getFullPathName() + ": " + juce::String (std::strerror (errno)));
    }
}

PresetLoader::PresetLoader (BrackwaterAudioProcessor& processorToSet)
    : processor (processorToSet)
{
    const auto defaultFolder = defaultPresetFolderFor (presetCompanyName, presetProductName);

    if (const auto chosen = processor.presetLibrary.getPresetFolder(); chosen != defaultFolder)
        sources.push_back ({ "the folder chosen in the editor", chosen });

    sources.push_back ({ "the default folder", defaultFolder });
    sources.push_back ({ programsDescription, {} });
}

std::vector<PresetLoader::Preset> PresetLoader::allPresets() const
{
    std::vector<Preset> presets;

    for (const auto& source : sources)
    {
        if (source.folder == juce::File())
        {
            for (int program = 0; program < processor.getNumPrograms(); ++program)
                if (const auto name = processor.getProgramName (program); ! hasName (presets, name))
                    presets.push_back ({ name, &source, {}, program });

            continue;
        }

        for (const auto& file : source.folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + presetFileExtension))
            if (! hasName (presets, file.getFileNameWithoutExtension()))
                presets.push_back ({ file.getFileNameWithoutExtension(), &source, file });
    }

    std::sort (presets.begin(), presets.end(), [] (const Preset& a, const Preset& b) { return a.name.compareNatural (b.name, false) < 0; });
    return presets;
}

PresetLoader::Preset PresetLoader::find (const juce::String& nameOrPath) const
{
    const auto asPath = juce::File::getCurrentWorkingDirectory().getChildFile (nameOrPath);

    if (asPath.existsAsFile())
        return { asPath.getFileNameWithoutExtension(), nullptr, asPath };

    const auto name = nameWithoutExtension (nameOrPath);

    for (const auto& preset : allPresets())
        if (preset.name.equalsIgnoreCase (name))
            return preset;

    juce::StringArray searched;

    for (const auto& source : sources)
        searched.add (source.folder == juce::File() ? source.description : source.description + " " + source.folder.getFullPathName());

    throw HostError ("no preset file " + asPath.getFullPathName() + " and no preset named \"" + nameOrPath + "\" in "
                     + searched.joinIntoString (", ") + " (--list-presets lists them)");
}

juce::String PresetLoader::apply (const juce::String& nameOrPath)
{
    const auto preset = find (nameOrPath);

    if (preset.program < 0)
        return applyFile (preset.file);

    if (FactoryPresetList::names().contains (preset.name))
        return applyFactoryPreset (preset.name);

    // Init is no document: a host's preset menu sets every parameter to its default for it.
    processor.setCurrentProgram (preset.program);
    return {};
}

juce::String PresetLoader::applyFile (const juce::File& file)
{
    checkReadable (file);
    return applyReading (PresetReading::readFile (file, processor.apvts), file.getFullPathName(), file.getFileNameWithoutExtension());
}

juce::String PresetLoader::applyFactoryPreset (const juce::String& name)
{
    return applyReading (FactoryPresetList::read (name, processor.apvts), programsDescription, name);
}

juce::String PresetLoader::applyReading (const PresetReading::Result& reading, const juce::String& origin, const juce::String& presetName)
{
    if (reading.isRefused())
        throw HostError (reading.message + " (" + origin + ": " + reading.reason + ")");

    PresetReading::apply (reading, processor.apvts);
    processor.presetLibrary.setCurrentPresetName (presetName);
    return reading.message;
}
