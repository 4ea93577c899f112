#include "BuiltPlugin.h"
#include "ComponentState.h"

#include <gtest/gtest.h>

#include <algorithm>

// The editor's preset menu reads the factory presets from inside the module, so the module a
// host loads must carry every one of them, byte for byte, whatever folder it was installed in.
TEST (HostFactoryPresets, TheBuiltModuleCarriesEveryFactoryPreset)
{
    const auto module = BuiltPlugin::bundle().findChildFiles (juce::File::findFiles, true, "*.so");
    ASSERT_EQ (module.size(), 1);

    juce::MemoryBlock moduleBytes;
    ASSERT_TRUE (module[0].loadFileAsData (moduleBytes));
    const auto* begin = static_cast<const char*> (moduleBytes.getData());
    const auto* end = begin + moduleBytes.getSize();

    const auto presets = juce::File (BRACKWATER_FACTORY_PRESET_DIR).findChildFiles (juce::File::findFiles, false, "*.bw");
    ASSERT_FALSE (presets.isEmpty());

    for (const auto& preset : presets)
    {
        SCOPED_TRACE (preset.getFileName());
        juce::MemoryBlock presetBytes;
        ASSERT_TRUE (preset.loadFileAsData (presetBytes));
        const auto* text = static_cast<const char*> (presetBytes.getData());

        EXPECT_NE (std::search (begin, end, text, text + presetBytes.getSize()), end);
    }
}

// Chosen from the host's program list, each factory preset sets the values its file holds and
// its name, as the editor's menu does; the host's current program follows.
TEST (HostFactoryPresets, EachProgramInTheHostsListLoadsItsPreset)
{
    auto presets = juce::File (BRACKWATER_FACTORY_PRESET_DIR).findChildFiles (juce::File::findFiles, false, "*.bw");
    std::sort (presets.begin(), presets.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFileName().compareNatural (b.getFileName(), false) < 0;
    });

    auto plugin = BuiltPlugin::load();
    ASSERT_EQ (plugin->getNumPrograms(), presets.size() + 1);

    for (int i = 0; i < presets.size(); ++i)
    {
        const auto name = presets[i].getFileNameWithoutExtension();
        SCOPED_TRACE (name);
        const auto program = i + 1;
        EXPECT_EQ (plugin->getProgramName (program), name);

        plugin->setCurrentProgram (program);

        const auto document = ComponentState::documentIn (ComponentState::read (*plugin));
        const auto file = juce::parseXML (presets[i]);
        ASSERT_NE (document, nullptr);
        ASSERT_NE (file, nullptr);
        EXPECT_EQ (document->getStringAttribute ("metaLoadedPresetName"), name);
        EXPECT_EQ (plugin->getCurrentProgram(), program);

        for (const auto* expected : file->getChildIterator())
        {
            const auto id = expected->getStringAttribute ("id");
            const auto* loaded = document->getChildByAttribute ("id", id);
            ASSERT_NE (loaded, nullptr) << id;
            const auto value = expected->getDoubleAttribute ("value");
            EXPECT_NEAR (loaded->getDoubleAttribute ("value"), value, 1.0e-4 * juce::jmax (1.0, std::abs (value))) << id;
        }
    }
}
