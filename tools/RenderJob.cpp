#include "RenderJob.h"

#include "AudioFiles.h"
#include "EchoSpacing.h"
#include "FileIdentity.h"
#include "FixedTempoPlayHead.h"
#include "HostError.h"
#include "OfflineRenderer.h"
#include "ParameterDirectory.h"
#include "ParameterValues.h"
#include "PluginLoader.h"
#include "PresetFinder.h"
#include "PresetLoader.h"
#include "ProgressBar.h"
#include "WaveformPlot.h"

#include <cmath>
#include <limits>

namespace
{
    // The sample rate a plug-in is created with for listing its parameters or presets.
    constexpr double listingSampleRate = 48000.0;

    juce::File pluginModule (const RenderOptions& options)
    {
        return options.plugin.has_value() ? *options.plugin : PluginLoader::findInstalled (RenderOptions::installedModuleName);
    }

    void checkFolderExists (const juce::File& destination)
    {
        const auto path = destination.getFullPathName();

        if (! destination.getParentDirectory().isDirectory())
            throw HostError ("cannot write " + path + ": there is no folder "
                             + destination.getParentDirectory().getFullPathName());

        if (destination.isDirectory())
            throw HostError ("cannot write " + path + ": it is a folder");
    }

    // Every file the render reads or writes must be a file of its own, or writing one
    // would destroy another; checked before anything is read or written.
    void checkNoFileIsAnother (const RenderOptions& options)
    {
        std::vector<FileIdentity::NamedPath> paths { { "the input", options.input }, { "the output", options.output } };

        if (options.plot.has_value())
            paths.push_back ({ "the --plot file", *options.plot });

        if (options.preset.has_value())
            if (const auto preset = juce::File::getCurrentWorkingDirectory().getChildFile (*options.preset); preset.existsAsFile())
                paths.push_back ({ "the --preset file", preset });

        FileIdentity::requireDistinct (paths);
    }

    void setParameter (const ParameterDirectory& directory, const juce::String& name, const juce::String& value)
    {
        const auto& entry = directory.lookUp (name);

        try
        {
            entry.parameter->setValueNotifyingHost (ParameterValues::normalisedFromUserText (*entry.parameter, entry.facts.unit, value));
        }
        catch (const HostError& error)
        {
            throw HostError ("bad value for " + entry.id + ": " + error.what());
        }
    }

    void applySettings (juce::AudioPluginInstance& plugin, const ParameterDirectory& directory, const RenderOptions& options)
    {
        if (options.preset.has_value())
            PresetLoader::apply (plugin, PresetFinder::find (*options.preset));

        for (const auto& [name, value] : options.parameterValues)
            setParameter (directory, name, value);
    }

    bool isOn (const juce::AudioProcessorParameter& parameter)
    {
        return parameter.getValue() > 0.5f;
    }

    // A synced delay follows the host's tempo; without one it follows the plug-in's own BPM
    // control, which a musician may not know is there.
    juce::String tempoNote (const ParameterDirectory& directory, const RenderOptions& options)
    {
        const auto* sync = directory.find ("sync");
        const auto* bpm = directory.find ("bpm");

        if (options.bpm.has_value() || sync == nullptr || bpm == nullptr || ! isOn (*sync))
            return {};

        return "note: the delay is synced and no --bpm was given, so it follows the plug-in's own tempo, "
               + ParameterValues::textFor (*bpm, bpm->getValue()) + " BPM; give --bpm for your song's tempo\n";
    }

    juce::String tailNote (bool cutAtLongest)
    {
        if (! cutAtLongest)
            return {};

        return "note: the echoes were still sounding when the tail reached its limit of "
               + juce::String (RenderOptions::longestTailSeconds, 0) + " s; give --tail SECONDS for a longer one\n";
    }

    OfflineRenderer::Tail tailFor (const RenderOptions& options, const ParameterDirectory& directory,
                                   double sampleRate, int inputLength)
    {
        const auto samplesIn = [sampleRate] (double seconds) { return (int) std::ceil (seconds * sampleRate); };

        // Between two repeats the output is silent; only a quiet stretch longer than that gap
        // means that nothing more will come back.
        OfflineRenderer::Tail tail;
        tail.quietLevel = juce::Decibels::decibelsToGain ((float) RenderOptions::quietDecibels);
        tail.quietSamples = samplesIn (RenderOptions::quietSeconds + EchoSpacing::seconds (directory, options.bpm));
        tail.longestSamples = samplesIn (RenderOptions::longestTailSeconds);

        if (options.tailSeconds.has_value())
            tail.exactSamples = samplesIn (*options.tailSeconds);

        if ((double) tail.exactSamples.value_or (tail.longestSamples) + inputLength > std::numeric_limits<int>::max())
            throw HostError ("the input and its tail are too long to render");

        return tail;
    }

    juce::String channelName (int numChannels)
    {
        return numChannels == 1 ? "mono" : "stereo";
    }

    juce::String summary (const juce::File& output, const juce::AudioBuffer<float>& audio, double sampleRate,
                          const AudioFiles::OutputFormat& format)
    {
        return "wrote " + output.getFullPathName() + ": " + juce::String ((double) audio.getNumSamples() / sampleRate, 2)
               + " s, " + juce::String (sampleRate, 0) + " Hz, " + channelName (audio.getNumChannels()) + ", "
               + AudioFiles::describe (format);
    }

    void moveIntoPlace (juce::TemporaryFile& temporary)
    {
        if (! temporary.overwriteTargetFileWithTemporary())
            throw HostError ("cannot write " + temporary.getTargetFile().getFullPathName());
    }

    // Both files are written beside their targets first and moved into place only when
    // both are complete, so that a failure leaves nothing half-written.
    void writeResults (const RenderOptions& options, const AudioFiles::OutputFormat& format,
                       const AudioFiles::Audio& input, const juce::AudioBuffer<float>& output)
    {
        juce::TemporaryFile audioFile (options.output, juce::TemporaryFile::useHiddenFile);
        AudioFiles::write (output, input.sampleRate, format, audioFile.getFile());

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

    AudioFiles::Audio readInput (const RenderOptions& options)
    {
        auto input = AudioFiles::read (options.input);

        if (options.stereo && input.samples.getNumChannels() == 1)
        {
            input.samples.setSize (2, input.samples.getNumSamples(), true);
            input.samples.copyFrom (1, 0, input.samples, 0, 0, input.samples.getNumSamples());
        }

        return input;
    }

    juce::String table (const std::vector<juce::StringArray>& columns)
    {
        std::vector<int> widths;

        for (const auto& column : columns)
        {
            int width = 0;

            for (const auto& text : column)
                width = juce::jmax (width, text.length());

            widths.push_back (width + 2);
        }

        juce::String text;

        for (int row = 0; row < columns.front().size(); ++row)
        {
            juce::String line;

            for (size_t column = 0; column < columns.size(); ++column)
                line << (column + 1 < columns.size() ? columns[column][row].paddedRight (' ', widths[column])
                                                     : columns[column][row]);

            text << line.trimEnd() << "\n";
        }

        return text;
    }

    juce::String unitColumnText (ControlNames::Unit unit)
    {
        return unit == ControlNames::Unit::fraction ? "0-1 or %" : ControlNames::symbolFor (unit);
    }
}

namespace RenderJob
{
    juce::String render (const RenderOptions& options)
    {
        const auto format = AudioFiles::outputFormatFor (options.output, options.bitsPerSample);
        checkFolderExists (options.output);

        if (options.plot.has_value())
            checkFolderExists (*options.plot);

        checkNoFileIsAnother (options);

        const auto input = readInput (options);
        const auto sampleRate = input.sampleRate;
        const auto numChannels = input.samples.getNumChannels();

        // Declared first, so that it outlives the plug-in that may point at it.
        std::optional<FixedTempoPlayHead> playHead;

        if (options.bpm.has_value())
            playHead.emplace (*options.bpm, sampleRate);

        auto plugin = PluginLoader::loadVst3 (pluginModule (options), sampleRate, options.blockSize);

        if (! PluginLoader::useMatchingMainBuses (*plugin, numChannels))
            throw HostError ("the plug-in does not accept " + channelName (numChannels) + " audio");

        const ParameterDirectory directory (*plugin);
        applySettings (*plugin, directory, options);

        const auto tail = tailFor (options, directory, sampleRate, input.samples.getNumSamples());
        ProgressBar progress ((input.samples.getNumSamples() + tail.exactSamples.value_or (0)) / sampleRate);
        OfflineRenderer renderer (*plugin, sampleRate, options.blockSize);
        const auto result = renderer.render (input.samples, tail, playHead ? &*playHead : nullptr,
                                             [&progress] (double fractionDone) { progress.show (fractionDone); });
        progress.finish();

        writeResults (options, format, input, result.audio);
        return tempoNote (directory, options) + tailNote (result.cutAtLongest)
               + summary (options.output, result.audio, sampleRate, format);
    }

    juce::String listParameters (const RenderOptions& options)
    {
        auto plugin = PluginLoader::loadVst3 (pluginModule (options), listingSampleRate, options.blockSize);
        const ParameterDirectory directory (*plugin);

        // The range goes last: a list of choices can make it long.
        juce::StringArray ids { "ID" }, names { "Host name" }, labels { "Editor label" }, units { "Unit" },
            defaults { "Default" }, ranges { "Range" };

        for (const auto& entry : directory.getEntries())
        {
            ids.add (entry.id);
            names.add (entry.hostName);
            labels.add (entry.facts.editorLabel.isNotEmpty() ? entry.facts.editorLabel : "-");
            units.add (entry.facts.unit == ControlNames::Unit::none ? "-" : unitColumnText (entry.facts.unit));
            defaults.add (ParameterValues::textFor (*entry.parameter, entry.parameter->getDefaultValue()));
            ranges.add (ParameterValues::describeRange (*entry.parameter));
        }

        return table ({ ids, names, labels, units, defaults, ranges });
    }

    juce::String listPresets (const RenderOptions& options)
    {
        // Loading the plug-in lets it put its factory presets into the folder first.
        const auto plugin = PluginLoader::loadVst3 (pluginModule (options), listingSampleRate, options.blockSize);
        juce::String text = "presets in " + PresetFinder::presetFolder().getFullPathName() + ":\n";

        for (const auto& preset : PresetFinder::allPresets())
            text << "  " << preset.getFileNameWithoutExtension() << "\n";

        return text;
    }
}
