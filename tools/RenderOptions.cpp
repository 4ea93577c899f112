#include "RenderOptions.h"

#include "ParameterValues.h"

#include <cmath>

namespace
{
    constexpr int maximumBlockSize = 65536;
    constexpr double maximumTailSeconds = 3600.0;
    constexpr double minimumBpm = 1.0;
    constexpr double maximumBpm = 999.0;

    // The arguments one at a time, accepting both "--option value" and "--option=value".
    class ArgumentReader
    {
    public:
        explicit ArgumentReader (const juce::StringArray& argumentsToRead) : arguments (argumentsToRead) {}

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
            throw UsageError ("--set needs ID=VALUE, not \"" + text + "\"");

        return { id, value };
    }

    juce::File fileArgument (const juce::String& text)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (text);
    }

    void checkCombination (const RenderOptions& options, const juce::StringArray& files)
    {
        if (options.plugin == juce::File())
            throw UsageError ("--plugin PATH.vst3 is required");

        if (options.listParameters)
        {
            if (! files.isEmpty())
                throw UsageError ("--list-params takes no input or output file");

            return;
        }

        if (files.size() != 2)
            throw UsageError ("expected INPUT.wav and OUTPUT.wav, got " + juce::String (files.size()) + " file name(s)");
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

        if (argument == "--plugin")             options.plugin = fileArgument (reader.valueFor (argument));
        else if (argument == "--set")           options.parameterValues.push_back (parameterAssignment (reader.valueFor (argument)));
        else if (argument == "--preset")        options.preset = fileArgument (reader.valueFor (argument));
        else if (argument == "--bpm")           options.bpm = numberIn (argument, reader.valueFor (argument), minimumBpm, maximumBpm);
        else if (argument == "--block")         options.blockSize = wholeNumberIn (argument, reader.valueFor (argument), 1, maximumBlockSize);
        else if (argument == "--tail")          options.tailSeconds = numberIn (argument, reader.valueFor (argument), 0.0, maximumTailSeconds);
        else if (argument == "--plot")          options.plot = fileArgument (reader.valueFor (argument));
        else if (argument == "--list-params")   { reader.expectNoValueFor (argument); options.listParameters = true; }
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
           "  brackwater-render --plugin PATH.vst3 [options] INPUT.wav OUTPUT.wav\n"
           "  brackwater-render --plugin PATH.vst3 --list-params\n"
           "\n"
           "Runs a mono or stereo WAV file through a VST3 plug-in, offline, at the file's own\n"
           "sample rate, and writes the result as a 32-bit float WAV file.\n"
           "\n"
           "Options:\n"
           "  --plugin PATH.vst3   the VST3 module to load (required)\n"
           "  --set ID=VALUE       set a parameter to a plain value in its own units, e.g.\n"
           "                       --set delayTime=350 --set sync=on --set subdivision=1/8;\n"
           "                       may be repeated; applied after --preset\n"
           "  --preset FILE.bw     start from the settings in a preset file\n"
           "  --bpm BPM            give the plug-in a host tempo of BPM beats per minute\n"
           "                       (" + juce::String (minimumBpm) + " to " + juce::String (maximumBpm)
                                   + "); without it the plug-in sees no host tempo\n"
           "  --block N            process in blocks of N samples (default "
                                   + juce::String (defaultBlockSize) + ")\n"
           "  --tail SECONDS       silence appended after the input so that the echoes can\n"
           "                       ring out (default: the plug-in's own tail length)\n"
           "  --plot FILE.png      also draw the input and output waveforms into a PNG\n"
           "  --list-params        list the parameters (ID, name, range, default) and exit\n"
           "  -h, --help           show this help\n"
           "\n"
           "Exit status: 0 on success, 1 when the render fails, 2 for a bad command line.\n"
           "The output file appears only when the render has succeeded.\n";
}
