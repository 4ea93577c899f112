/*
 * Turns the presets compiled into the module into one sorted table, built on first use, and
 * answers from it by name. Loading looks the name up, sends the embedded bytes through
 * PresetReading and hands the outcome to the library. The same table filters the user's file list,
 * so that untouched copies of factory presets are left out.
 */
#include "state/FactoryPresetList.h"

#include "FactoryPresets.h"
#include "state/PresetReading.h"

namespace
{
    struct FactoryPreset
    {
        juce::String name;
        // Points at the embedded resource itself; the bytes are not copied and need no freeing.
        const char* data;
        int size;
    };

    const std::vector<FactoryPreset>& factoryPresets()
    {
        static const auto presets = [] {
            std::vector<FactoryPreset> list;

            for (int i = 0; i < FactoryPresets::namedResourceListSize; ++i)
            {
                // The File only splits the name from its extension; nothing on disk is looked up.
                const juce::File file (juce::File::createFileWithoutCheckingPath (FactoryPresets::originalFilenames[i]));
                int size = 0;

                if (const auto* data = FactoryPresets::getNamedResource (FactoryPresets::namedResourceList[i], size))
                    if (file.hasFileExtension (presetFileExtension))
                        list.push_back ({ file.getFileNameWithoutExtension(), data, size });
            }

            std::sort (list.begin(), list.end(), [] (const FactoryPreset& a, const FactoryPreset& b) {
                return a.name.compareNatural (b.name, false) < 0;
            });

            return list;
        }();

        return presets;
    }

    // Only name and bytes count, not the folder, so an untouched copy in a sub-folder is a match
    // too. The name must match in case.
    bool isUnchangedFactoryCopy (const juce::File& file)
    {
        const auto name = file.getFileNameWithoutExtension();

        for (const auto& preset : factoryPresets())
        {
            if (preset.name != name)
                continue;

            juce::MemoryBlock content;
            // Sizes are compared first, so a file of another length is never read. One that cannot
            // be read counts as the user's own and stays listed.
            return file.getSize() == preset.size && file.loadFileAsData (content)
                   && content.matches (preset.data, (size_t) preset.size);
        }

        return false;
    }
}

juce::StringArray FactoryPresetList::names()
{
    juce::StringArray result;

    for (const auto& preset : factoryPresets())
        result.add (preset.name);

    return result;
}

juce::Array<int> FactoryPresetList::userPresetIndices (const PresetLibrary& library)
{
    juce::Array<int> result;
    const auto files = library.getPresetFiles();

    for (int i = 0; i < files.size(); ++i)
        if (! isUnchangedFactoryCopy (files.getReference (i)))
            result.add (i);

    return result;
}

juce::StringArray FactoryPresetList::userPresetNames (const PresetLibrary& library)
{
    juce::StringArray result;
    const auto names = library.getPresetNames();

    // The indices come from the file list, which runs parallel to the names, so the library must
    // not refresh its list in between.
    for (const auto index : userPresetIndices (library))
        result.add (names[index]);

    return result;
}

PresetReading::Result FactoryPresetList::read (const juce::String& name, const juce::AudioProcessorValueTreeState& state)
{
    for (const auto& preset : factoryPresets())
        if (preset.name == name)
            return PresetReading::readText (preset.data, (size_t) preset.size, name, state);

    return { PresetReading::Verdict::refused, {}, name + " is not a factory preset; settings kept", "no factory preset of that name" };
}

bool FactoryPresetList::load (const juce::String& name, juce::AudioProcessorValueTreeState& state, PresetLibrary& library)
{
    // Checked before reading, so an unknown name leaves the library's notice as it was.
    if (! names().contains (name))
        return false;

    const auto reading = read (name, state);
    // Set before applying, so a refusal is reported too; a reading without changes has an empty
    // message and clears the old notice.
    library.setNotice (reading.message);

    if (! PresetReading::apply (reading, state))
        return false;

    library.setCurrentPresetName (name);
    return true;
}
