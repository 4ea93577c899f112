#include "PluginLoader.h"

#include "HostError.h"

namespace PluginLoader
{
    std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::File& module,
                                                         double sampleRate, int blockSize)
    {
        const auto path = module.getFullPathName();

        if (! module.exists())
            throw HostError ("no plug-in module at " + path);

        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> descriptions;
        format.findAllTypesForFile (descriptions, path);

        if (descriptions.isEmpty())
            throw HostError (path + " is not a loadable VST3 module");

        juce::String error;
        auto plugin = format.createInstanceFromDescription (*descriptions.getFirst(), sampleRate, blockSize, error);

        if (plugin == nullptr)
            throw HostError ("could not create the plug-in in " + path
                             + (error.isEmpty() ? juce::String() : ": " + error));

        return plugin;
    }

    bool useMatchingMainBuses (juce::AudioPluginInstance& plugin, int numChannels)
    {
        const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (numChannels);

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (channelSet);
        layout.outputBuses.add (channelSet);

        return plugin.setBusesLayout (layout);
    }
}
