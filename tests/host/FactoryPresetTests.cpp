#include "BuiltPlugin.h"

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
