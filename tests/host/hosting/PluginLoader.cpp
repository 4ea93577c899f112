/*
 * Turns a plug-in on disk into a running instance through JUCE's hosting. Both loaders check that
 * the path exists, set up their format and share one routine that looks for descriptions,
 * instantiates the first and throws HostError at the step that fails. They differ in what
 * identifies the plug-in: a VST3 by its module's path, an LV2 by its URI, which the format knows
 * only after a search.
 */
#include "PluginLoader.h"

#include "HostError.h"

namespace
{
    // notFound: what to say when the format finds no plug-in there.
    std::unique_ptr<juce::AudioPluginInstance> instantiate (juce::AudioPluginFormat& format,
                                                            const juce::String& fileOrIdentifier,
                                                            const juce::String& where,
                                                            const juce::String& notFound,
                                                            double sampleRate, int blockSize)
    {
        juce::OwnedArray<juce::PluginDescription> descriptions;
        format.findAllTypesForFile (descriptions, fileOrIdentifier);

        // Checked before getFirst, which gives a null pointer on an empty array and is
        // dereferenced below.
        if (descriptions.isEmpty())
            throw HostError (notFound);

        juce::String error;
        auto plugin = format.createInstanceFromDescription (*descriptions.getFirst(), sampleRate, blockSize, error);

        // The format's own message is added only when there is one, so the text does not end in a
        // bare colon.
        if (plugin == nullptr)
            throw HostError ("could not create the plug-in in " + where
                             + (error.isEmpty() ? juce::String() : ": " + error));

        return plugin;
    }

    void throwUnlessExists (const juce::File& file)
    {
        // exists accepts a folder as well as a file, which matters because plug-in bundles are
        // folders.
        if (! file.exists())
            throw HostError ("no plug-in module at " + file.getFullPathName());
    }
}

namespace PluginLoader
{
    std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::File& module,
                                                         double sampleRate, int blockSize)
    {
        throwUnlessExists (module);
        juce::VST3PluginFormat format;
        const auto path = module.getFullPathName();
        // The path serves both as the identifier to search for and as the place named in errors.
        return instantiate (format, path, path, path + " is not a loadable VST3 module", sampleRate, blockSize);
    }

    std::unique_ptr<juce::AudioPluginInstance> loadLv2 (const juce::File& bundle, const juce::String& uri,
                                                        double sampleRate, int blockSize)
    {
        throwUnlessExists (bundle);
        juce::LV2PluginFormat format;
        // Has to run before instantiate, because a URI says nothing about where its bundle lies.
        // The search takes the folder that contains the bundle and does not descend further.
        format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
        const auto path = bundle.getFullPathName();
        return instantiate (format, uri, path, path + " holds no LV2 plug-in " + uri, sampleRate, blockSize);
    }
}
