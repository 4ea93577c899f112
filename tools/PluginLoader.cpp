/*
 * Finds a VST3 module in the usual folders, creates a plug-in instance from it and sets its
 * channel layout. Failures to find or load throw HostError naming the path or folders, whereas a
 * refused layout is only a false return.
 */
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
        // The module is scanned for the plug-in types it holds; if there are several, the first
        // one found is created.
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

    // The order is the search order of findInstalled, so a module in the user's own folder wins
    // over a system-wide one.
    juce::Array<juce::File> standardVst3Folders()
    {
        return { juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3"),
                 juce::File ("/usr/local/lib/vst3"),
                 juce::File ("/usr/lib/vst3") };
    }

    juce::File findInstalled (const juce::String& moduleName)
    {
        juce::StringArray searched;

        for (const auto& folder : standardVst3Folders())
        {
            const auto module = folder.getChildFile (moduleName);

            // Only a folder counts as installed here, while loadVst3 takes any path that exists.
            if (module.isDirectory())
                return module;

            searched.add (folder.getFullPathName());
        }

        throw HostError ("no " + moduleName + " installed in " + searched.joinIntoString (", ")
                         + "; install it, or name the module with --plugin PATH.vst3");
    }

    bool useMatchingMainBuses (juce::AudioPluginInstance& plugin, int numChannels)
    {
        const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (numChannels);

        // The layout names one input and one output bus with the same channels, such as stereo for
        // 2.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (channelSet);
        layout.outputBuses.add (channelSet);

        return plugin.setBusesLayout (layout);
    }
}
