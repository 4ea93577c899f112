/*
 * Serves the presets embedded in the module from one sorted list, built on first use and shared by
 * all three functions. Names and contents come from that list, so the only files read are those in
 * the user's folder, to tell unchanged copies from the user's own presets. Loading goes through
 * the strict parser, then the state, then the library's current name.
 */
#include "state/FactoryPresetList.h"

#include "FactoryPresets.h"
#include "state/StateDocument.h"
#include "state/StrictXmlReader.h"

namespace
{
    struct FactoryPreset
    {
        juce::String name;
        // Points into the module's own data, which is not copied.
        const char* data;
        int size;
    };

    const std::vector<FactoryPreset>& factoryPresets()
    {
        static const auto presets = [] {
            std::vector<FactoryPreset> list;

            for (int i = 0; i < FactoryPresets::namedResourceListSize; ++i)
            {
                const juce::File file (juce::File::createFileWithoutCheckingPath (FactoryPresets::originalFilenames[i]));
                int size = 0;

                // The call fills in size, so it has to come before the entry is built; resources
                // with another extension are passed over.
                if (const auto* data = FactoryPresets::getNamedResource (FactoryPresets::namedResourceList[i], size))
                    if (file.hasFileExtension (presetFileExtension))
                        list.push_back ({ file.getFileNameWithoutExtension(), data, size });
            }

            // Natural order without regard to case puts "Pad 2" before "pad 10".
            std::sort (list.begin(), list.end(), [] (const FactoryPreset& a, const FactoryPreset& b) {
                return a.name.compareNatural (b.name, false) < 0;
            });

            return list;
        }();

        return presets;
    }

    bool isUnchangedFactoryCopy (const juce::File& file)
    {
        const auto name = file.getFileNameWithoutExtension();

        for (const auto& preset : factoryPresets())
        {
            if (preset.name != name)
                continue;

            juce::MemoryBlock content;
            // The sizes are compared first, so a file of another length is never read. One that
            // cannot be read counts as the user's and stays listed.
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

juce::StringArray FactoryPresetList::userPresetNames (const PresetLibrary& library)
{
    juce::StringArray result;

    for (const auto& file : library.getPresetFiles())
        if (! isUnchangedFactoryCopy (file))
            result.add (file.getFileNameWithoutExtension());

    return result;
}

bool FactoryPresetList::load (const juce::String& name, juce::AudioProcessorValueTreeState& state, PresetLibrary& library)
{
    for (const auto& preset : factoryPresets())
    {
        if (preset.name != name)
            continue;

        const auto document = StrictXmlReader::parse (preset.data, (size_t) preset.size).document;

        if (document == nullptr || ! StateDocument::restore (state, *document))
            return false;

        // Reached only after a successful restore, so a failed load keeps the old name. The
        // library also moves its position to a file of this name, if its folder has one, at its
        // next refresh.
        library.setCurrentPresetName (name);
        return true;
    }

    return false;
}
