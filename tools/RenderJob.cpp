#include "RenderJob.h"

#include "AudioFiles.h"
#include "Controls.h"
#include "EchoSpacing.h"
#include "FileIdentity.h"
#include "FixedTempoPlayHead.h"
#include "HostError.h"
#include "Interruption.h"
#include "OfflineRenderer.h"
#include "ParameterValues.h"
#include "PluginProcessor.h"
#include "PresetLoader.h"
#include "ProgressBar.h"
#include "Replacement.h"
#include "WaveformPlot.h"

#include <cmath>
#include <unistd.h>

namespace
{
    // Every file the render reads or writes must be a file of its own, or writing one
    // would destroy another; checked before anything is read or written.
    void checkNoFileIsAnother (const RenderOptions& options)
    {
        std::vector<FileIdentity::NamedPath> paths;

        if (! options.inputFromStandardInput)
            paths.push_back ({ "the input", options.input });

        if (! options.outputToStandardOutput)
            paths.push_back ({ "the output", options.output });

        if (options.plot.has_value())
            paths.push_back ({ "the --plot file", *options.plot });

        // The argument may be a preset's name or a path. It joins the check only when it leads to
        // an existing file from the working directory; a bare name such as "dub echo" normally
        // does not.
        if (options.preset.has_value())
            if (const auto preset = juce::File::getCurrentWorkingDirectory().getChildFile (*options.preset); preset.existsAsFile())
                paths.push_back ({ "the --preset file", preset });

        FileIdentity::requireDistinct (paths);
    }

    const Controls::Entry& entryFor (const Controls& controls, const juce::String& name)
    {
        try
        {
            return controls.lookUp (name);
        }
        catch (const HostError& error)
        {
            throw UsageError (error.what());
        }
    }

    // A --set the plug-in cannot take is a command line the tool does not understand.
    void setParameter (const Controls::Entry& entry, const juce::String& value)
    {
        try
        {
            entry.parameter->setValueNotifyingHost (ParameterValues::normalisedFromUserText (*entry.parameter, entry.facts.unit, value));
        }
        catch (const HostError& error)
        {
            throw UsageError ("bad value for " + entry.id + ": " + error.what());
        }
    }

    // Parameter values are normalised to 0 to 1, so a switch counts as on above the midpoint;
    // exactly 0.5 counts as off.
    bool isOn (const juce::AudioProcessorParameter& parameter)
    {
        return parameter.getValue() > 0.5f;
    }

    // The editor's delay-time knob shows a note value ("1/8T") while the delay is synced;
    // typed there, it syncs the delay to that note.
    bool isNoteValueForDelayTime (const Controls& controls, const Controls::Entry& entry,
                                  const juce::String& value)
    {
        const auto* subdivision = controls.find (ParameterIds::subdivision);

        if (entry.id != ParameterIds::delayTime || subdivision == nullptr || ParameterValues::parseNumber (value).has_value())
            return false;

        try
        {
            ParameterValues::normalisedFromPlainText (*subdivision, value);
            return true;
        }
        catch (const HostError&)
        {
            return false;
        }
    }

    // How --set gave the delay time, if it did: the knob takes milliseconds, or a note value
    // that syncs the delay.
    struct DelayTimeSetting
    {
        juce::String assignment; // "Delay Time=350 ms"
        bool asNoteValue = false;
    };

    // The time in milliseconds counts only while sync is off, a note value only while it is
    // on; a delay time that the final settings would leave without effect is refused.
    void checkDelayTimeKept (const Controls& controls, const std::optional<DelayTimeSetting>& delayTime)
    {
        const auto* sync = controls.find (ParameterIds::sync);

        if (sync == nullptr || ! delayTime.has_value() || isOn (*sync) == delayTime->asNoteValue)
            return;

        throw UsageError ("--set " + delayTime->assignment + " would be dropped: the delay follows "
                          + (isOn (*sync) ? juce::String ("the note value while sync is on; give a note value such as --set \"Delay Time=1/8T\", or --set sync=off")
                                          : juce::String ("the time in ms while sync is off; leave out --set sync=off")));
    }

    void applySettings (BrackwaterAudioProcessor& processor, const Controls& controls, const RenderOptions& options, const RenderJob::Warn& warn)
    {
        if (options.preset.has_value())
            if (const auto changes = PresetLoader (processor).apply (*options.preset); changes.isNotEmpty())
                warn (changes);

        std::optional<DelayTimeSetting> delayTime;

        for (const auto& [name, value] : options.parameterValues)
        {
            const auto& entry = entryFor (controls, name);
            const auto asNoteValue = isNoteValueForDelayTime (controls, entry, value);

            if (entry.id == ParameterIds::delayTime)
                delayTime = DelayTimeSetting { name + "=" + value, asNoteValue };

            if (asNoteValue)
            {
                setParameter (entryFor (controls, ParameterIds::sync), "On");
                setParameter (entryFor (controls, ParameterIds::subdivision), value);
            }
            else
            {
                setParameter (entry, value);
            }
        }

        checkDelayTimeKept (controls, delayTime);
    }

    // A synced delay follows the host's tempo; without one it follows the plug-in's own BPM
    // control, which a musician may not know is there.
    juce::String tempoNote (const Controls& controls, const RenderOptions& options)
    {
        const auto* sync = controls.find (ParameterIds::sync);
        const auto* bpm = controls.find (ParameterIds::bpm);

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

    OfflineRenderer::Tail tailFor (const RenderOptions& options, const Controls& controls, double sampleRate)
    {
        const auto samplesIn = [sampleRate] (double seconds) { return (juce::int64) std::ceil (seconds * sampleRate); };

        // Between two repeats the output is silent; only a quiet stretch longer than that gap
        // means that nothing more will come back.
        OfflineRenderer::Tail tail;
        tail.quietLevel = juce::Decibels::decibelsToGain ((float) RenderOptions::quietDecibels);
        tail.quietSamples = samplesIn (RenderOptions::quietSeconds + EchoSpacing::seconds (controls, options.bpm));
        tail.longestSamples = samplesIn (RenderOptions::longestTailSeconds);

        if (options.tailSeconds.has_value())
            tail.exactSamples = samplesIn (*options.tailSeconds);

        return tail;
    }

    juce::String channelName (int numChannels)
    {
        return numChannels == 1 ? "mono" : "stereo";
    }

    juce::String summary (const Replacement& output, juce::int64 length, int numChannels, double sampleRate,
                          const juce::String& formatWritten)
    {
        return "wrote " + output.describeTarget() + ": " + juce::String ((double) length / sampleRate, 2) + " s, "
               + juce::String (sampleRate, 0) + " Hz, " + channelName (numChannels) + ", " + formatWritten;
    }

    // The most frames the render can write, known when the input's length is: the input and
    // its tail, exactly as long as asked or at most the longest automatic one.
    std::optional<juce::int64> longestRender (const AudioFiles::InputFile& input, const RenderOptions& options)
    {
        if (! input.getLengthInFrames().has_value())
            return std::nullopt;

        const auto tailSeconds = options.tailSeconds.value_or (RenderOptions::longestTailSeconds);
        return *input.getLengthInFrames() + (juce::int64) std::ceil (tailSeconds * input.getSampleRate());
    }

    // What the progress bar can count on before the render: the input, when its length is
    // known, and a tail of a given length.
    std::optional<double> knownSeconds (const AudioFiles::InputFile& input, const RenderOptions& options)
    {
        if (! input.getLengthInFrames().has_value())
            return std::nullopt;

        // Lengths are added in seconds: 441000 frames at 44100 Hz with --tail 2 give 12. Without
        // --tail nothing is added, as the automatic tail cannot be foreseen.
        return (double) *input.getLengthInFrames() / input.getSampleRate() + options.tailSeconds.value_or (0.0);
    }

    // A format the tool does not write, or a depth the format is not written with, is a command
    // line the tool does not understand, found as soon as the output is known.
    AudioFiles::OutputFormat formatAsAsked (const std::function<AudioFiles::OutputFormat()>& pick)
    {
        try
        {
            return pick();
        }
        catch (const HostError& error)
        {
            throw UsageError (error.what());
        }
    }

    // The output's extension picks its format; where there is none to pick (standard output,
    // --out-dir) --format does, WAV when not given. A --format the extension contradicts is
    // refused rather than one of them ignored.
    AudioFiles::OutputFormat outputFormatFor (const RenderOptions& options)
    {
        if (options.outputToStandardOutput || options.outputFolder.has_value())
            return formatAsAsked ([&] { return AudioFiles::outputFormatNamed (options.formatName.value_or ("WAV"), options.bitsPerSample); });

        const auto format = formatAsAsked ([&] { return AudioFiles::outputFormatFor (options.output, options.bitsPerSample); });

        if (options.formatName.has_value() && *options.formatName != format.name)
            throw UsageError ("--format " + options.formatName->toLowerCase() + " and the output's extension ("
                              + options.output.getFileExtension() + ") name different formats; give one of them");

        return format;
    }

    std::unique_ptr<AudioFiles::InputFile> openInput (const RenderOptions& options)
    {
        if (options.inputFromStandardInput)
            return std::make_unique<AudioFiles::InputFile> (STDIN_FILENO, "standard input");

        return std::make_unique<AudioFiles::InputFile> (options.input);
    }

    // The waveforms of a render, gathered block by block for --plot.
    struct Waveforms
    {
        WaveformPlot::Peaks input, output;
    };

    // Lays out columns of text, each padded to its longest cell plus two spaces: cells "ID" and
    // "bpm" give a width of 5. There must be at least one column, and the first one sets the
    // number of rows, so the others should be equally long.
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

            // The last column is left unpadded, which is why callers put the one with the longest
            // text there; the trim then removes the padding left over when that last cell is
            // empty.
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
    juce::String render (const RenderOptions& options, const Warn& warn)
    {
        checkNoFileIsAnother (options);
        const auto output = options.outputToStandardOutput ? std::make_unique<Replacement> (Replacement::StandardOutput {})
                                                           : std::make_unique<Replacement> (options.output);
        const auto format = outputFormatFor (options);

        if (options.plot.has_value())
            WaveformPlot::checkPictureFormat (*options.plot);

        std::optional<Replacement> plotFile;

        if (options.plot.has_value())
            plotFile.emplace (*options.plot);

        const auto inputFile = openInput (options);
        auto& input = *inputFile;
        const auto sampleRate = input.getSampleRate();
        const auto numChannels = options.stereo ? 2 : input.getNumChannels();

        // Declared first, so that it outlives the plug-in that may point at it.
        std::optional<FixedTempoPlayHead> playHead;

        if (options.bpm.has_value())
            playHead.emplace (*options.bpm, sampleRate);

        BrackwaterAudioProcessor processor;

        if (! OfflineRenderer::useMatchingMainBuses (processor, numChannels))
            throw HostError ("the plug-in does not accept " + channelName (numChannels) + " audio");

        const Controls controls (processor);
        applySettings (processor, controls, options, warn);
        Interruption::stopIfAsked();

        std::optional<Waveforms> plot;

        if (plotFile.has_value())
            plot.emplace (Waveforms { WaveformPlot::Peaks (numChannels), WaveformPlot::Peaks (numChannels) });

        AudioFiles::OutputFile audio (output->getFileToWrite(), output->describeTarget(), format, sampleRate, numChannels,
                                      longestRender (input, options));

        const auto source = [&] (juce::AudioBuffer<float>& block) {
            const auto count = input.read (block);
            Interruption::stopIfAsked();

            if (numChannels > input.getNumChannels())
                block.copyFrom (1, 0, block, 0, 0, count);

            if (plot.has_value())
                plot->input.add (block, count);

            return count;
        };

        const auto sink = [&] (const juce::AudioBuffer<float>& block, int count) {
            audio.write (block, count);

            if (plot.has_value())
                plot->output.add (block, count);
        };

        ProgressBar progress (knownSeconds (input, options));
        OfflineRenderer renderer (processor, sampleRate, options.blockSize);
        const auto result = renderer.render (source, tailFor (options, controls, sampleRate), playHead ? &*playHead : nullptr,
                                             sink, [&] (juce::int64 done) { progress.show ((double) done / sampleRate); });
        progress.finish();
        audio.close();

        if (plot.has_value())
            WaveformPlot::writePicture (WaveformPlot::draw (plot->input, plot->output, sampleRate),
                                        plotFile->getFileToWrite(), *options.plot);

        // Both files are moved into place only when both are complete.
        Interruption::stopIfAsked();
        output->commit();

        if (plotFile.has_value())
            plotFile->commit();

        return tempoNote (controls, options) + tailNote (result.cutAtLongest)
               + summary (*output, result.length, numChannels, sampleRate, audio.describeWritten());
    }

    void renderEach (const RenderOptions& options, const std::function<void (const FileOutcome&)>& tell, const Warn& warn)
    {
        const auto extension = AudioFiles::extensionFor (outputFormatFor (options));
        std::vector<RenderOptions> renders;
        std::vector<FileIdentity::NamedPath> paths;

        for (const auto& input : options.inputs)
        {
            auto single = options;
            single.outputFolder.reset();
            single.formatName.reset();
            single.input = input;
            single.output = options.outputFolder->getChildFile (input.getFileNameWithoutExtension() + extension);
            renders.push_back (single);
            paths.push_back ({ "the input " + input.getFileName(), input });
            paths.push_back ({ "the output for " + input.getFileName(), single.output });
        }

        FileIdentity::requireDistinct (paths);

        for (const auto& single : renders)
        {
            try
            {
                tell ({ render (single, warn), true });
            }
            catch (const HostError& error)
            {
                tell ({ error.what(), false });
            }
        }
    }

    juce::String listParameters()
    {
        BrackwaterAudioProcessor processor;
        const Controls controls (processor);

        // The range goes last: a list of choices can make it long.
        juce::StringArray ids { "ID" }, names { "Host name" }, labels { "Editor label" }, units { "Unit" },
            defaults { "Default" }, ranges { "Range" };

        for (const auto& entry : controls.getEntries())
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

    juce::String listPresets()
    {
        BrackwaterAudioProcessor processor;
        const PresetLoader presets (processor);
        juce::String text = "presets by name, looked up in this order (the first of a name wins):\n";

        for (const auto& source : presets.getSources())
            text << "  " << source.description << (source.folder != juce::File() ? " " + source.folder.getFullPathName() : juce::String()) << "\n";

        juce::StringArray names, origins;

        for (const auto& preset : presets.allPresets())
        {
            names.add ("  " + PresetLoader::listedName (preset));
            origins.add ("(" + preset.source->description + ")");
        }

        return text + table ({ names, origins });
    }
}
