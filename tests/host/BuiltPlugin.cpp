#include "BuiltPlugin.h"

#include "OfflineRenderer.h"
#include "PluginLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace BuiltPlugin
{
    juce::File bundle()
    {
        // Another copy of the bundle, such as the one a package installs, is tested by naming it here.
        if (const auto* chosen = std::getenv ("BRACKWATER_VST3_BUNDLE"); chosen != nullptr && *chosen != 0)
            return juce::File::getCurrentWorkingDirectory().getChildFile (chosen);

        // The binary sits in Brackwater.vst3/Contents/<architecture>/.
        return juce::File (BRACKWATER_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
    }

    std::unique_ptr<juce::AudioPluginInstance> load (int numChannels)
    {
        auto plugin = PluginLoader::loadVst3 (bundle(), sampleRate, blockSize);
        EXPECT_TRUE (OfflineRenderer::useMatchingMainBuses (*plugin, numChannels));
        return plugin;
    }

    std::unique_ptr<juce::AudioPluginInstance> loadLv2()
    {
        auto plugin = PluginLoader::loadLv2 (juce::File (BRACKWATER_LV2_BUNDLE), BRACKWATER_LV2_URI, sampleRate, blockSize);
        EXPECT_TRUE (OfflineRenderer::useMatchingMainBuses (*plugin, 2));
        plugin->prepareToPlay (sampleRate, blockSize);
        return plugin;
    }
}
