/*
 * Turns what a user typed for a preset into settings of the processor. The constructor fixes the
 * places to search, allPresets flattens them into one list without repeated names, and find tries
 * the text as a path before matching it against that list. From there apply takes one of three
 * ways: a file, a factory preset or a plain program. The first two meet in applyReading, which
 * either throws or changes the parameters. A Preset points into the loader's sources, so that
 * pointer is good only while the loader lives.
 */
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

    // The extension goes before the trim, so "Lead .bw" gives "Lead"; its letter case does not
    // matter.
    juce::String nameWithoutExtension (const juce::String& nameOrFile)
    {
        const juce::String extension (presetFileExtension);
        return (nameOrFile.endsWithIgnoreCase (extension) ? nameOrFile.dropLastCharacters (extension.length()) : nameOrFile).trim();
    }

    bool isListed (const std::vector<PresetLoader::Preset>& presets, const juce::String& listedName)
    {
        return std::any_of (presets.begin(), presets.end(), [&listedName] (const PresetLoader::Preset& preset) {
            return PresetLoader::listedName (preset).equalsIgnoreCase (listedName);
        });
    }

    // Names are compared as find compares them, without regard to case: once a user's "warm pad"
    // is in, a factory "Warm Pad" is left out, so no entry is listed that its name could not
    // reach.
    void addUnlessListed (std::vector<PresetLoader::Preset>& presets, PresetLoader::Preset preset)
    {
        if (! isListed (presets, PresetLoader::listedName (preset)))
            presets.push_back (std::move (preset));
    }

    // A bare name that several sub-folders hold cannot be told apart; the user is shown each file
    // and the two ways of naming one.
    [[noreturn]] void refuseAmbiguous (const juce::String& typed, const std::vector<PresetLoader::Preset>& matches)
    {
        juce::StringArray files;

        for (const auto& preset : matches)
            files.add (preset.file.getFullPathName());

        throw HostError ("\"" + typed + "\" names " + juce::String ((int) matches.size()) + " presets in different folders: "
                         + files.joinIntoString (", ") + "; pass the path of one, or its folder and name as --list-presets shows it (\""
                         + PresetLoader::listedName (matches.front()) + "\")");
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

    // Left out when it is the default folder, which would otherwise be searched and named twice.
    if (const auto chosen = processor.presetLibrary.getPresetFolder(); chosen != defaultFolder)
        sources.push_back ({ "the folder chosen in the editor", chosen });

    sources.push_back ({ "the default folder", defaultFolder });
    // An empty File marks the programs; allPresets and find test for that, not for the
    // description.
    sources.push_back ({ programsDescription, {} });
}

juce::String PresetLoader::listedName (const Preset& preset)
{
    return preset.section.isEmpty() ? preset.name : preset.section + "/" + preset.name;
}

std::vector<PresetLoader::Preset> PresetLoader::allPresets() const
{
    std::vector<Preset> presets;
    const auto& library = processor.presetLibrary;

    for (const auto& source : sources)
    {
        if (source.folder == juce::File())
        {
            // The program number is kept because apply selects Init by it, and because 0 or more
            // tells a program from a file.
            for (int program = 0; program < processor.getNumPrograms(); ++program)
                addUnlessListed (presets, { processor.getProgramName (program), {}, &source, {}, program });
        }
        else if (source.folder == library.getPresetFolder())
        {
            // Three parallel lists: index i must mean the same preset in each of them.
            const auto names = library.getPresetNames();
            const auto sections = library.getPresetSections();
            const auto files = library.getPresetFiles();

            for (int i = 0; i < files.size(); ++i)
                addUnlessListed (presets, { names[i], sections[i], &source, files[i] });
        }
        else
        {
            // The editor never shows this folder once another is chosen, and the library lists
            // only its own; the renderer still finds the presets kept at its top.
            auto files = source.folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + presetFileExtension);
            // The folder search promises no order; natural order puts "Pad 2" before "Pad 10".
            std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
                return a.getFileName().compareNatural (b.getFileName(), false) < 0;
            });

            for (const auto& file : files)
                addUnlessListed (presets, { file.getFileNameWithoutExtension(), {}, &source, file });
        }
    }

    return presets;
}

PresetLoader::Preset PresetLoader::find (const juce::String& nameOrPath) const
{
    const auto asPath = juce::File::getCurrentWorkingDirectory().getChildFile (nameOrPath);

    // A file wins over a name: with a file called Init in the working directory, "Init" loads that
    // file and not the program. Its source stays null, since none of the listed places supplied
    // it.
    if (asPath.existsAsFile())
        return { asPath.getFileNameWithoutExtension(), {}, nullptr, asPath };

    const auto name = nameWithoutExtension (nameOrPath);
    const auto presets = allPresets();

    // The full listed name is tried first, so a top-level "Sub Drop" is taken at once even if
    // "Bass/Sub Drop" exists too.
    for (const auto& preset : presets)
        if (listedName (preset).equalsIgnoreCase (name))
            return preset;

    std::vector<Preset> inSubFolders;

    for (const auto& preset : presets)
        if (preset.section.isNotEmpty() && preset.name.equalsIgnoreCase (name))
            inSubFolders.push_back (preset);

    if (inSubFolders.size() == 1)
        return inSubFolders.front();

    // This call does not return, so the error below is left for no match at all.
    if (inSubFolders.size() > 1)
        refuseAmbiguous (nameOrPath, inSubFolders);

    juce::StringArray searched;

    for (const auto& source : sources)
        searched.add (source.folder == juce::File() ? source.description : source.description + " " + source.folder.getFullPathName());

    throw HostError ("no preset file " + asPath.getFullPathName() + " and no preset named \"" + nameOrPath + "\" in "
                     + searched.joinIntoString (", ") + " (--list-presets lists them)");
}

juce::String PresetLoader::apply (const juce::String& nameOrPath)
{
    const auto preset = find (nameOrPath);

    // Files keep the default program of -1, whether found by path or in a folder.
    if (preset.program < 0)
        return applyFile (preset.file);

    // The name compared here is the processor's own spelling, not what the user typed in some
    // other letter case.
    if (FactoryPresetList::names().contains (preset.name))
        return applyFactoryPreset (preset.name);

    // Init is no document: a host's preset menu sets every parameter to its default for it.
    processor.setCurrentProgram (preset.program);
    return {};
}

juce::String PresetLoader::applyFile (const juce::File& file)
{
    // Comes before the reading, so that a file that cannot be opened is reported with the system's
    // reason.
    checkReadable (file);
    return applyReading (PresetReading::readFile (file, processor.apvts), file.getFullPathName(), file.getFileNameWithoutExtension());
}

juce::String PresetLoader::applyFactoryPreset (const juce::String& name)
{
    return applyReading (FactoryPresetList::read (name, processor.apvts), programsDescription, name);
}

juce::String PresetLoader::applyReading (const PresetReading::Result& reading, const juce::String& origin, const juce::String& presetName)
{
    // Thrown before anything is changed, so a refused preset leaves the parameters and the current
    // preset name as they were.
    if (reading.isRefused())
        throw HostError (reading.message + " (" + origin + ": " + reading.reason + ")");

    PresetReading::apply (reading, processor.apvts);
    processor.presetLibrary.setCurrentPresetName (presetName);
    return reading.message;
}
