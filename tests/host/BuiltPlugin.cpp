#include "BuiltPlugin.h"

#include "PluginLoader.h"

#include <gtest/gtest.h>

namespace BuiltPlugin
{
    juce::File bundle()
    {
        // The binary sits in Brackwater.vst3/Contents/<architecture>/.
        return juce::File (BRACKWATER_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
    }

    std::unique_ptr<juce::AudioPluginInstance> load (int numChannels)
    {
        auto plugin = PluginLoader::loadVst3 (bundle(), sampleRate, blockSize);
        EXPECT_TRUE (PluginLoader::useMatchingMainBuses (*plugin, numChannels));
        return plugin;
    }
}
