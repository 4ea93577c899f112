#include "RenderOptions.h"

#include "ParameterValues.h"
#include "PluginLoader.h"

#include <cmath>

namespace
{
    constexpr int maximumBlockSize = 65536;
    constexpr int maximumBits = 32;
    constexpr double maximumTailSeconds = 3600.0;
    constexpr double minimumBpm = 1.0;
    constexpr double maximumBpm = 999.0;

    juce::String vst3FolderList()
    {
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
        juce::StringArray folders;

        for (const auto& folder : PluginLoader::standardVst3Folders())
            folders.add (folder.getFullPathName().replace (home, "~"));

        return folders.joinIntoString (", ");
    }

    // The arguments one at a time, accepting both "--option value" and "--option=value".
    class ArgumentReader
    {
    public:
        explicit ArgumentReader (const juce::StringArray& argumentsToRead)
            : arguments (argumentsToRead)
        {}

        bool hasMore() const { return position < arguments.size(); }

        juce::String next()
        {
            auto argument = arguments[position++];

            if (argument.startsWith ("--") && argument.containsChar ('='))
            {
                pendingValue = argument.fromFirstOccurrenceOf ("=", false, false);
                return argument.upToFirstOccurrenceOf ("=", false, false);
            }

            return argument;
        }

        juce::String valueFor (const juce::String& option)
        {
            if (pendingValue.has_value())
                return *std::exchange (pendingValue, std::nullopt);

            if (! hasMore())
                throw UsageError (option + " needs a value");

            return arguments[position++];
        }

        void expectNoValueFor (const juce::String& option)
        {
            if (pendingValue.has_value())
                throw UsageError (option + " takes no value");
        }

    private:
        const juce::StringArray& arguments;
        int position = 0;
        std::optional<juce::String> pendingValue;
    };

    double numberIn (const juce::String& option, const juce::String& text, double minimum, double maximum)
    {
        const auto value = ParameterValues::parseNumber (text);

        if (! value.has_value() || *value < minimum || *value > maximum)
            throw UsageError (option + " needs a number from " + juce::String (minimum) + " to "
                              + juce::String (maximum) + ", not \"" + text + "\"");

        return *value;
    }

    int wholeNumberIn (const juce::String& option, const juce::String& text, int minimum, int maximum)
    {
        const auto value = numberIn (option, text, minimum, maximum);

        if (value != std::floor (value))
            throw UsageError (option + " needs a whole number, not \"" + text + "\"");

        return (int) value;
    }

    std::pair<juce::String, juce::String> parameterAssignment (const juce::String& text)
    {
        const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = text.fromFirstOccurrenceOf ("=", false, false).trim();

        if (! text.containsChar ('=') || id.isEmpty() || value.isEmpty())
            throw UsageError ("--set needs NAME=VALUE, not \"" + text + "\"");

        return { id, value };
    }

    juce::File fileArgument (const juce::String& text)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (text);
    }

    void checkCombination (const RenderOptions& options, const juce::StringArray& files)
    {
        for (const auto& [listing, name] : { std::pair { options.listParameters, "--list-params" },
                                             std::pair { options.listPresets, "--list-presets" } })
        {
            if (listing && ! files.isEmpty())
                throw UsageError (juce::String (name) + " takes no input or output file");

            if (listing)
                return;
        }

        if (files.size() != 2)
            throw UsageError ("expected INPUT and OUTPUT files, got " + juce::String (files.size()) + " file name(s)");
    }
}

RenderOptions RenderOptions::parse (const juce::StringArray& arguments)
{
    RenderOptions options;
    juce::StringArray files;
    ArgumentReader reader (arguments);

    while (reader.hasMore())
    {
        const auto argument = reader.next();

        if (argument == "--help" || argument == "-h")
        {
            reader.expectNoValueFor (argument);
            options.showHelp = true;
            return options;
        }

        if (argument == "--plugin")
            options.plugin = fileArgument (reader.valueFor (argument));
        else if (argument == "--set")
            options.parameterValues.push_back (parameterAssignment (reader.valueFor (argument)));
        else if (argument == "--preset")
            options.preset = reader.valueFor (argument);
        else if (argument == "--bpm")
            options.bpm = numberIn (argument, reader.valueFor (argument), minimumBpm, maximumBpm);
        else if (argument == "--block")
            options.blockSize = wholeNumberIn (argument, reader.valueFor (argument), 1, maximumBlockSize);
        else if (argument == "--tail")
            options.tailSeconds = numberIn (argument, reader.valueFor (argument), 0.0, maximumTailSeconds);
        else if (argument == "--plot")
            options.plot = fileArgument (reader.valueFor (argument));
        else if (argument == "--bits")
            options.bitsPerSample = wholeNumberIn (argument, reader.valueFor (argument), 8, maximumBits);
        else if (argument == "--stereo")
        {
            reader.expectNoValueFor (argument);
            options.stereo = true;
        }
        else if (argument == "--list-params")
        {
            reader.expectNoValueFor (argument);
            options.listParameters = true;
        }
        else if (argument == "--list-presets")
        {
            reader.expectNoValueFor (argument);
            options.listPresets = true;
        }
        else if (argument.startsWith ("-"))
            throw UsageError ("unknown option " + argument);
        else
            files.add (argument);
    }

    checkCombination (options, files);

    if (files.size() == 2)
    {
        options.input = fileArgument (files[0]);
        options.output = fileArgument (files[1]);
    }

    return options;
}

juce::String RenderOptions::usage()
{
    return "Usage:\n"
           "  brackwater-render [options] INPUT OUTPUT\n"
           "  brackwater-render [--plugin PATH.vst3] --list-params\n"
           "  brackwater-render [--plugin PATH.vst3] --list-presets\n"
           "\n"
           "Runs a mono or stereo audio file (WAV, AIFF, FLAC, Ogg Vorbis or MP3) through Brackwater,\n"
           "offline, at the file's own sample rate. OUTPUT's extension picks its format: .wav, .aif,\n"
           ".aiff or .flac.\n"
           "\n"
           "Options:\n"
           "  --preset NAME|FILE   start from a preset: a factory or user preset by its name, in any\n"
           "                       letter case (\"dub echo\"), or a .bw file\n"
           "  --set NAME=VALUE     set a control by its ID, host name or editor label, in any letter\n"
           "                       case, to a value in its own units or as the editor shows it:\n"
           "                       --set \"Delay Time=350 ms\" --set feedback=40% --set cutoff=1.2kHz\n"
           "                       --set sync=on --set subdivision=1/8T; may be repeated; applied\n"
           "                       after --preset\n"
           "  --bpm BPM            the song's tempo, for synced delays ("
           + juce::String (minimumBpm) + " to "
           + juce::String (maximumBpm) + "); without it the plug-in\n"
                                         "                       uses its own BPM control and says so\n"
                                         "  --tail SECONDS       render exactly this long after the input ends (default: until\n"
                                         "                       the echoes have died away: the output has stayed below "
           + juce::String (quietDecibels, 0) + " dBFS\n"
                                               "                       for "
           + juce::String (juce::roundToInt (quietSeconds * 1000.0))
           + " ms longer than the time between two repeats; at most "
           + juce::String (longestTailSeconds, 0) + " s)\n"
                                                    "  --stereo             render a mono input as stereo, as a DAW feeds a mono track into\n"
                                                    "                       a stereo insert\n"
                                                    "  --bits N             bits per sample: WAV 16, 24 or 32 (float, the default); AIFF and\n"
                                                    "                       FLAC 16 or 24 (the default)\n"
                                                    "  --plot FILE.png      also draw the input and output waveforms into a PNG\n"
                                                    "  --plugin PATH.vst3   the VST3 module to load (default: the first "
           + installedModuleName + " in\n"
                                   "                       "
           + vst3FolderList() + ")\n"
                                "  --block N            process in blocks of N samples (default "
           + juce::String (defaultBlockSize) + ")\n"
                                               "  --list-params        list the controls (ID, host name, editor label, unit, default,\n"
                                               "                       range) and exit\n"
                                               "  --list-presets       list the presets --preset finds by name, and exit\n"
                                               "  -h, --help           show this help\n"
                                               "\n"
                                               "Exit status: 0 on success, 1 when the render fails, 2 for a bad command line.\n"
                                               "The output file appears only when the render has succeeded, and no file is ever\n"
                                               "written over the input, the preset or another output.\n";
}
