#include "RenderJob.h"

#include "AudioFiles.h"
#include "FixedTempoPlayHead.h"
#include "HostError.h"
#include "OfflineRenderer.h"
#include "ParameterDirectory.h"
#include "ParameterValues.h"
#include "PluginLoader.h"
#include "PresetLoader.h"
#include "ProgressBar.h"
#include "WaveformPlot.h"

#include <cmath>
#include <limits>

namespace
{
    // A plug-in may report an endless tail; a render without --tail stops here.
    constexpr double longestDefaultTailSeconds = 60.0;

    // The sample rate and block size a plug-in is created with for listing its parameters.
    constexpr double listingSampleRate = 48000.0;

    void checkFolderExists (const juce::File& destination)
    {
        const auto path = destination.getFullPathName();

        if (! destination.getParentDirectory().isDirectory())
            throw HostError ("cannot write " + path + ": there is no folder "
                             + destination.getParentDirectory().getFullPathName());

        if (destination.isDirectory())
            throw HostError ("cannot write " + path + ": it is a folder");
    }

    void setParameter (const ParameterDirectory& directory, const juce::String& id, const juce::String& value)
    {
        auto* parameter = directory.find (id);

        if (parameter == nullptr)
            throw HostError ("unknown parameter ID \"" + id + "\" (--list-params shows the IDs)");

        float normalised = 0.0f;

        try
        {
            normalised = ParameterValues::normalisedFromPlainText (*parameter, value);
        }
        catch (const HostError& error)
        {
            throw HostError ("bad value for " + id + ": " + error.what());
        }

        parameter->setValueNotifyingHost (normalised);
    }

    void applySettings (juce::AudioPluginInstance& plugin, const RenderOptions& options)
    {
        if (options.preset.has_value())
            PresetLoader::apply (plugin, *options.preset);

        if (options.parameterValues.empty())
            return;

        const ParameterDirectory directory (plugin);

        for (const auto& [id, value] : options.parameterValues)
            setParameter (directory, id, value);
    }

    int tailLengthInSamples (const RenderOptions& options, const juce::AudioPluginInstance& plugin,
                             double sampleRate, int inputLength)
    {
        const auto pluginTail = plugin.getTailLengthSeconds();
        const auto seconds = options.tailSeconds.value_or (std::isfinite (pluginTail)
                                                               ? juce::jlimit (0.0, longestDefaultTailSeconds, pluginTail)
                                                               : longestDefaultTailSeconds);
        const auto samples = std::ceil (seconds * sampleRate);

        if (samples + inputLength > std::numeric_limits<int>::max())
            throw HostError ("the input and its tail are too long to render");

        return (int) samples;
    }

    juce::String channelName (int numChannels)
    {
        return numChannels == 1 ? "mono" : "stereo";
    }

    juce::String summary (const juce::File& output, const juce::AudioBuffer<float>& audio, double sampleRate)
    {
        return "wrote " + output.getFullPathName() + ": " + juce::String ((double) audio.getNumSamples() / sampleRate, 2)
               + " s, " + juce::String (sampleRate, 0) + " Hz, " + channelName (audio.getNumChannels()) + ", 32-bit float";
    }

    void moveIntoPlace (juce::TemporaryFile& temporary)
    {
        if (! temporary.overwriteTargetFileWithTemporary())
            throw HostError ("cannot write " + temporary.getTargetFile().getFullPathName());
    }

    // Both files are written beside their targets first and moved into place only when
    // both are complete, so that a failure leaves nothing half-written.
    void writeResults (const RenderOptions& options, const AudioFiles::Audio& input, const juce::AudioBuffer<float>& output)
    {
        juce::TemporaryFile audioFile (options.output, juce::TemporaryFile::useHiddenFile);
        AudioFiles::writeFloatWav (output, input.sampleRate, audioFile.getFile());

        std::optional<juce::TemporaryFile> plotFile;

        if (options.plot.has_value())
        {
            plotFile.emplace (*options.plot, juce::TemporaryFile::useHiddenFile);
            WaveformPlot::writePng (WaveformPlot::draw (input.samples, output, input.sampleRate), plotFile->getFile());
        }

        moveIntoPlace (audioFile);

        if (plotFile.has_value())
            moveIntoPlace (*plotFile);
    }
}

namespace RenderJob
{
    juce::String render (const RenderOptions& options)
    {
        checkFolderExists (options.output);

        if (options.plot.has_value())
            checkFolderExists (*options.plot);

        const auto input = AudioFiles::readWav (options.input);
        const auto sampleRate = input.sampleRate;
        const auto numChannels = input.samples.getNumChannels();

        // Declared first, so that it outlives the plug-in that may point at it.
        std::optional<FixedTempoPlayHead> playHead;

        if (options.bpm.has_value())
            playHead.emplace (*options.bpm, sampleRate);

        auto plugin = PluginLoader::loadVst3 (options.plugin, sampleRate, options.blockSize);

        if (! PluginLoader::useMatchingMainBuses (*plugin, numChannels))
            throw HostError ("the plug-in does not accept " + channelName (numChannels) + " audio");

        applySettings (*plugin, options);

        const auto tailSamples = tailLengthInSamples (options, *plugin, sampleRate, input.samples.getNumSamples());

        ProgressBar progress ((input.samples.getNumSamples() + tailSamples) / sampleRate);
        OfflineRenderer renderer (*plugin, sampleRate, options.blockSize);
        const auto output = renderer.render (input.samples, tailSamples, playHead ? &*playHead : nullptr,
                                             [&progress] (double fractionDone) { progress.show (fractionDone); });
        progress.finish();

        writeResults (options, input, output);
        return summary (options.output, output, sampleRate);
    }

    juce::String listParameters (const RenderOptions& options)
    {
        auto plugin = PluginLoader::loadVst3 (options.plugin, listingSampleRate, options.blockSize);
        const ParameterDirectory directory (*plugin);

        // The range goes last: a list of choices can make it long.
        juce::StringArray ids { "ID" }, names { "Name" }, defaults { "Default" }, ranges { "Range" };

        for (const auto& entry : directory.getEntries())
        {
            ids.add (entry.id);
            names.add (entry.parameter->getName (1024));
            ranges.add (ParameterValues::describeRange (*entry.parameter));
            defaults.add (ParameterValues::textFor (*entry.parameter, entry.parameter->getDefaultValue()));
        }

        const auto widthOf = [] (const juce::StringArray& column)
        {
            int width = 0;

            for (const auto& text : column)
                width = juce::jmax (width, text.length());

            return width + 2;
        };

        juce::String table;

        for (int row = 0; row < ids.size(); ++row)
            table << ids[row].paddedRight (' ', widthOf (ids)) << names[row].paddedRight (' ', widthOf (names))
                  << defaults[row].paddedRight (' ', widthOf (defaults)) << ranges[row] << "\n";

        return table;
    }
}
