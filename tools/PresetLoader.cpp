#include "PresetLoader.h"

#include "HostError.h"
#include "ParameterValues.h"
#include "state/StateDocument.h"
#include "state/StrictXmlReader.h"

#include <cerrno>
#include <cmath>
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

    // Every document that becomes settings is read by the plug-in's own reader, as the editor
    // reads a preset file.
    std::unique_ptr<juce::XmlElement> readDocument (const juce::File& file)
    {
        if (! file.existsAsFile())
            throw HostError ("no preset file at " + file.getFullPathName());

        if (const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC); descriptor >= 0)
            ::close (descriptor);
        else
            throw HostError ("cannot read " + file.getFullPathName() + ": " + juce::String (std::strerror (errno)));

        auto [document, problem] = StrictXmlReader::readFile (file);

        if (document == nullptr)
            throw HostError (file.getFullPathName() + " is damaged or not a preset: " + problem);

        return std::move (document);
    }

    // Values the processor clamps or passes over leave it with other settings than the
    // preset's; the file's value and the one the processor kept differ then.
    bool keptAsWritten (double written, double kept)
    {
        constexpr double tolerance = 1.0e-3; // loose enough for a value snapped to its step
        return std::abs (written - kept) <= tolerance * juce::jmax (1.0, std::abs (written));
    }

    juce::StringArray refusedValues (const juce::XmlElement& preset, juce::AudioProcessorValueTreeState& state)
    {
        juce::StringArray refused;

        for (const auto* child : preset.getChildIterator())
        {
            if (! child->hasAttribute ("id"))
                continue;

            const auto id = child->getStringAttribute ("id");
            const auto text = child->getStringAttribute ("value");
            const auto written = ParameterValues::parseNumber (text);
            const auto* parameter = state.getParameter (id);

            if (parameter == nullptr)
                refused.add (id + "=\"" + text + "\" (no such parameter)");
            else if (! written.has_value())
                refused.add (id + "=\"" + text + "\" (not a number)");
            else if (const auto kept = (double) parameter->convertFrom0to1 (parameter->getValue()); ! keptAsWritten (*written, kept))
                refused.add (id + "=\"" + text + "\" (the plug-in keeps " + juce::String (kept) + ")");
        }

        return refused;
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

void PresetLoader::apply (const juce::String& nameOrPath)
{
    const auto preset = find (nameOrPath);

    // A program is chosen as a host's preset menu chooses it.
    if (preset.program >= 0)
        processor.setCurrentProgram (preset.program);
    else
        applyFile (preset.file);
}

void PresetLoader::applyFile (const juce::File& file)
{
    const auto document = readDocument (file);
    const auto expectedTag = StateDocument::rootType.toString();

    // The processor quietly ignores a foreign document; saying so here is kinder.
    if (! document->hasTagName (expectedTag) || ! StateDocument::restore (processor.apvts, *document))
        throw HostError (file.getFullPathName() + " is not a preset of this plug-in (its root is <" + document->getTagName()
                         + ">, not <" + expectedTag + ">)");

    processor.presetLibrary.setCurrentPresetName (file.getFileNameWithoutExtension());

    if (const auto refused = refusedValues (*document, processor.apvts); ! refused.isEmpty())
        throw HostError (file.getFullPathName() + " has values the plug-in does not take: " + refused.joinIntoString ("; "));
}
