/*
 * Turns the command line into a RenderOptions, or throws UsageError with a sentence for the user,
 * and builds the help and version texts. parse() pulls arguments one at a time from an
 * ArgumentReader, which cuts "--option=value" in two and keeps the value until the option's branch
 * asks for it. Number, format, depth and assignment texts pass through helpers that check them
 * before they are stored. Whatever depends on several arguments waits until the loop has ended:
 * checkCombination() judges the options together with the collected file names, and only then are
 * those names made into files. Each option branch has to call valueFor() or expectNoValueFor()
 * before the next call of next(), or a kept value would go to a later option.
 */
#include "RenderOptions.h"

#include "AudioFiles.h"
#include "ParameterValues.h"

#include <cmath>

namespace
{
    // Both ends count: --block takes 1 up to and including 65536, which also keeps the value well
    // inside an int.
    constexpr int maximumBlockSize = 65536;
    // Limits a tail the user asks for; the help's "at most" figure is longestTailSeconds and
    // concerns a render without --tail.
    constexpr double maximumTailSeconds = 3600.0;
    // These two limits serve the check in parse() and the help text alike, so changing them here
    // changes both.
    constexpr double minimumBpm = 1.0;
    constexpr double maximumBpm = 999.0;

    // The arguments one at a time, accepting both "--option value" and "--option=value".
    class ArgumentReader
    {
    public:
        explicit ArgumentReader (const juce::StringArray& argumentsToRead)
            : arguments (argumentsToRead)
        {}

        bool hasMore() const { return position < arguments.size(); }

        // After "--" every argument is a file name, however it starts.
        bool optionsEnded() const { return endOfOptions; }

        // Call only while hasMore() is true. For "--bpm=120" it returns "--bpm" and keeps "120"
        // for valueFor(); other arguments come back whole.
        juce::String next()
        {
            auto argument = arguments[position++];

            if (! endOfOptions && argument == endOfOptionsMarker)
            {
                // The marker itself is still returned, so the caller has to compare optionsEnded()
                // before and after the call to tell it from a file name.
                endOfOptions = true;
                return argument;
            }

            // Only a double dash is split, and only before the marker, so a file called
            // "take=2.wav" keeps its name. The cut is at the first "=": "--set=feedback=40%"
            // leaves "feedback=40%" as the value.
            if (! endOfOptions && argument.startsWith ("--") && argument.containsChar ('='))
            {
                pendingValue = argument.fromFirstOccurrenceOf ("=", false, false);
                return argument.upToFirstOccurrenceOf ("=", false, false);
            }

            return argument;
        }

        // Takes the value written after "=" if there is one, else the whole next argument,
        // whatever it looks like: in "--preset --" the second argument is the preset's name and
        // does not end the options.
        juce::String valueFor (const juce::String& option)
        {
            // The exchange empties pendingValue, so the next option cannot inherit it. "--preset="
            // counts as given with an empty text and does not swallow the argument after it.
            if (pendingValue.has_value())
                return *std::exchange (pendingValue, std::nullopt);

            if (! hasMore())
                throw UsageError (option + " needs a value");

            return arguments[position++];
        }

        // For switches: "--stereo=yes" is refused here, where it would otherwise leave "yes"
        // behind for the next option that takes a value.
        void expectNoValueFor (const juce::String& option)
        {
            if (pendingValue.has_value())
                throw UsageError (option + " takes no value");
        }

    private:
        static constexpr const char* endOfOptionsMarker = "--";

        // A reference, not a copy: the array has to outlive the reader, as parse()'s parameter
        // does.
        const juce::StringArray& arguments;
        int position = 0;
        bool endOfOptions = false;
        // Set by next() only when the argument had an "=", and empty again once valueFor() has
        // handed it out.
        std::optional<juce::String> pendingValue;
    };

    // Both limits are allowed: with 0 to 3600, "0" passes, while "0" for a range from 1 to 999 is
    // refused. Text that is no number gets the same message as one out of range.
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

        // Compares with the value rounded down: 512.5 becomes 512 and is refused. The range was
        // checked first, so the cast below neither overflows nor drops a fraction.
        if (value != std::floor (value))
            throw UsageError (option + " needs a whole number, not \"" + text + "\"");

        return (int) value;
    }

    // Splits at the first "=" and trims both sides, so "Delay Time = 350 ms" gives "Delay Time"
    // and "350 ms", and a further "=" stays in the value. Whether the control exists or takes that
    // value is not checked here.
    std::pair<juce::String, juce::String> parameterAssignment (const juce::String& text)
    {
        const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = text.fromFirstOccurrenceOf ("=", false, false).trim();

        if (! text.containsChar ('=') || id.isEmpty() || value.isEmpty())
            throw UsageError ("--set needs NAME=VALUE, not \"" + text + "\"");

        return { id, value };
    }

    // A relative name is resolved against the current folder, an absolute path is kept as it is.
    // juce::File itself expects a full path, which is why the text is not given to its
    // constructor.
    juce::File fileArgument (const juce::String& text)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (text);
    }

    // The options that each make the tool do one thing other than a render.
    juce::StringArray actionsAskedFor (const RenderOptions& options)
    {
        juce::StringArray actions;

        // The order here is the order in the error message, whatever order the user typed. --help
        // is absent because parse() returns as soon as it meets it.
        for (const auto& [asked, name] : { std::pair { options.showVersion, "--version" },
                                           std::pair { options.listParameters, "--list-params" },
                                           std::pair { options.listPresets, "--list-presets" } })
            if (asked)
                actions.add (name);

        return actions;
    }

    // Runs after all arguments are read, since options and file names may come in any order. The
    // actions are judged first, because they need no files and would fail the counts further down.
    void checkCombination (const RenderOptions& options, const juce::StringArray& files)
    {
        const auto actions = actionsAskedFor (options);

        if (actions.size() > 1)
            throw UsageError (actions.joinIntoString (" and ") + " cannot be used together; give one of them");

        if (actions.size() == 1 && ! files.isEmpty())
            throw UsageError (actions[0] + " takes no input or output file");

        // A single action without files is complete, so the rules for a render do not apply to it.
        if (! actions.isEmpty())
            return;

        if (options.outputFolder.has_value())
        {
            if (files.isEmpty())
                throw UsageError ("--out-dir needs at least one INPUT file");

            if (files.contains (RenderOptions::standardStream))
                throw UsageError ("--out-dir renders files; standard input (-) cannot be one of them");

            if (options.plot.has_value())
                throw UsageError ("--plot draws one render and cannot be used with --out-dir");

            // Any number of inputs from one up is right here, so the demand for exactly two names
            // must not be reached.
            return;
        }

        // "-" counts as a name like any other: "- out.wav" makes two.
        if (files.size() != 2)
            throw UsageError ("expected INPUT and OUTPUT files, got " + juce::String (files.size()) + " file name(s)");
    }

    // Returns the name AudioFiles gives the format rather than the text as typed. Its exception is
    // turned into a UsageError so that main() ends with the status for a bad command line, not the
    // one for a failed render.
    juce::String formatArgument (const juce::String& option, const juce::String& text)
    {
        try
        {
            return AudioFiles::outputFormatNamed (text, std::nullopt).name;
        }
        catch (const std::exception& error)
        {
            throw UsageError (option + ": " + error.what());
        }
    }

    // Any depth some format writes; whether the output's format writes it is known only once
    // the format is.
    int bitDepthArgument (const juce::String& option, const juce::String& text)
    {
        const auto depths = AudioFiles::writableBitDepths();
        const auto value = ParameterValues::parseNumber (text);

        // The number is compared before it is cast, so 24.5 matches no depth instead of passing as
        // 24.
        if (! value.has_value() || std::find (depths.begin(), depths.end(), *value) == depths.end())
        {
            juce::StringArray texts;

            for (const auto depth : depths)
                texts.add (juce::String (depth));

            // Joins all but the last with commas and puts "or" before the last: 16, 24 and 32 read
            // "16, 24 or 32".
            throw UsageError (option + " needs " + texts.joinIntoString (", ", 0, texts.size() - 1) + " or " + texts[texts.size() - 1]
                              + ", not \"" + text + "\"");
        }

        return (int) *value;
    }

    // An option that takes one value, given twice, would silently lose one of them.
    void checkGivenOnce (juce::StringArray& seen, const juce::String& option)
    {
        // The names arrive without their "=value", so "--bpm 90 --bpm=120" is caught as well.
        if (seen.contains (option))
            throw UsageError (option + " is given twice; give it once");

        seen.add (option);
    }
}

// Throws UsageError at the first argument that does not fit. File names may stand between options:
// "in.wav --stereo out.wav" is understood like "--stereo in.wav out.wav".
RenderOptions RenderOptions::parse (const juce::StringArray& arguments)
{
    RenderOptions options;
    juce::StringArray files, seen;
    ArgumentReader reader (arguments);

    while (reader.hasMore())
    {
        // Has to be read before next(), which may change it: true here means the argument is a
        // file name, even a second "--".
        const auto optionsEndedBefore = reader.optionsEnded();
        const auto argument = reader.next();

        if (optionsEndedBefore)
        {
            files.add (argument);
            continue;
        }

        // The options ended with this very argument, so it is the marker and not a file.
        if (reader.optionsEnded())
            continue;

        // --set is exempt because its assignments add up, kept in the order given.
        if (argument.startsWith ("--") && argument != "--set")
            checkGivenOnce (seen, argument);

        // Returns at once, so neither later arguments nor the combination can turn a call for help
        // into an error; a mistake before it still does.
        if (argument == "--help" || argument == "-h")
        {
            reader.expectNoValueFor (argument);
            options.showHelp = true;
            return options;
        }

        if (argument == "--set")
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
        else if (argument == "--format")
            options.formatName = formatArgument (argument, reader.valueFor (argument));
        else if (argument == "--out-dir")
            options.outputFolder = fileArgument (reader.valueFor (argument));
        else if (argument == "--bits")
            options.bitsPerSample = bitDepthArgument (argument, reader.valueFor (argument));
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
        else if (argument == "--version")
        {
            reader.expectNoValueFor (argument);
            options.showVersion = true;
        }
        else if (argument.startsWith ("-") && argument != standardStream)
            throw UsageError ("unknown option " + argument);
        else
            files.add (argument);
    }

    // Comes before the names are handed out: past this point there is at least one input with
    // --out-dir, and otherwise two names, or none when an action was asked for.
    checkCombination (options, files);

    if (options.outputFolder.has_value())
    {
        for (const auto& name : files)
            options.inputs.push_back (fileArgument (name));
    }
    else if (files.size() == 2)
    {
        // "-" means the standard stream even after "--"; a file of that name has to be given as
        // "./-". The two files below are filled in all the same, with a path ending in "-", so
        // these flags must be asked first.
        options.inputFromStandardInput = files[0] == standardStream;
        options.outputToStandardOutput = files[1] == standardStream;
        options.input = fileArgument (files[0]);
        options.output = fileArgument (files[1]);
    }

    return options;
}

// Limits, defaults and format lists are joined in from the constants and AudioFiles and follow
// them. The option names, the depths under --bits, the extensions and the exit statuses are plain
// text, to be changed by hand together with parse(), AudioFiles or main().
juce::String RenderOptions::usage()
{
    return "Usage:\n"
           "  brackwater-render [options] INPUT OUTPUT\n"
           "  brackwater-render [options] INPUT... --out-dir FOLDER\n"
           "  brackwater-render --list-params\n"
           "  brackwater-render --list-presets\n"
           "  brackwater-render --version\n"
           "\n"
           "Runs a mono or stereo audio file through Brackwater, offline, at the file's own sample\n"
           "rate, block by block. It reads "
           + AudioFiles::readableFormats() + ".\n"
                                             "OUTPUT's extension picks its format: .wav, .aif, .aiff or .flac. \"-\" as INPUT reads\n"
                                             "standard input (a WAV, FLAC or other self-describing stream); as OUTPUT it writes\n"
                                             "standard output, in the --format given (WAV when none), and the report goes to\n"
                                             "standard error.\n"
                                             "\n"
                                             "Options:\n"
                                             "  --preset NAME|FILE   start from a preset: a factory or user preset by its name, in any\n"
                                             "                       letter case (\"dub echo\"), or a .bw file\n"
                                             "  --set NAME=VALUE     set a control by its ID, host name or editor label, in any letter\n"
                                             "                       case, to a value in its own units or as the editor shows it:\n"
                                             "                       --set \"Delay Time=350 ms\" --set feedback=40% --set cutoff=1.2kHz\n"
                                             "                       --set \"Delay Time=1/8T\" (a note value syncs the delay); may be\n"
                                             "                       repeated; applied after --preset\n"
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
                                                    "  --format NAME        the output's format where no extension picks it (standard\n"
                                                    "                       output, --out-dir): "
           + AudioFiles::writableFormatNames() + "\n"
                                                 "  --out-dir FOLDER     render every INPUT into FOLDER under its own name, with the\n"
                                                 "                       --format's extension; one that fails leaves the others done\n"
                                                 "  --plot FILE.png      also draw the input and output waveforms into a PNG (or a JPEG\n"
                                                 "                       for .jpg and .jpeg)\n"
                                                 "  --block N            process in blocks of N samples (default "
           + juce::String (defaultBlockSize) + ")\n"
                                               "  --list-params        list the controls (ID, host name, editor label, unit, default,\n"
                                               "                       range) and exit\n"
                                               "  --list-presets       list the presets --preset finds by name, and exit\n"
                                               "  --version            print the tool's version, and exit\n"
                                               "  -h, --help           show this help\n"
                                               "  --                   ends the options: every argument after it is a file name,\n"
                                               "                       so that a file may start with \"-\"\n"
                                               "\n"
                                               "Every option but --set may be given once.\n"
                                               "Exit status: 0 on success, 1 when the render fails, 2 for a bad command line,\n"
                                               "130, 143 or 129 when SIGINT, SIGTERM or SIGHUP stopped it.\n"
                                               "The output file appears only when the render has succeeded, and no file is ever\n"
                                               "written over the input, the preset, another output or a write-protected file.\n";
}

// Ends with its own line break because run() prints it as it is. The leading juce::String makes
// "+" join texts, which two plain literals cannot do.
juce::String RenderOptions::version()
{
    return juce::String ("brackwater-render ") + BRACKWATER_VERSION + "\n";
}
