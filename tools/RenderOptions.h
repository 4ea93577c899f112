#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

// A command line that cannot be understood; reported together with a pointer to --help.
class UsageError : public std::runtime_error
{
public:
    explicit UsageError (const juce::String& message)
        : std::runtime_error (message.toStdString())
    {
    }
};

struct RenderOptions
{
    static constexpr int defaultBlockSize = 512;

    // In place of INPUT or OUTPUT: standard input or output, as sox and other tools take it.
    static constexpr const char* standardStream = "-";

    // Without --tail the render goes on until the output has stayed this quiet this much
    // longer than the time between two repeats.
    static constexpr double quietDecibels = -90.0;
    static constexpr double quietSeconds = 0.1;
    static constexpr double longestTailSeconds = 60.0;

    bool showHelp = false;
    bool showVersion = false;
    bool listParameters = false;
    bool listPresets = false;

    std::vector<std::pair<juce::String, juce::String>> parameterValues; // name, value text
    std::optional<juce::String> preset;                                 // a path or a preset's name
    std::optional<double> bpm;
    int blockSize = defaultBlockSize;
    std::optional<double> tailSeconds; // until the output is quiet when not given
    std::optional<int> bitsPerSample;  // the output format's own default when not given
    bool stereo = false;               // a mono input is rendered as stereo
    std::optional<juce::File> plot;
    std::optional<juce::String> formatName; // --format; needed where no extension picks one

    juce::File input, output;
    bool inputFromStandardInput = false;
    bool outputToStandardOutput = false;

    // --out-dir: every input rendered into this folder under its own name.
    std::optional<juce::File> outputFolder;
    std::vector<juce::File> inputs;

    // Throws UsageError.
    static RenderOptions parse (const juce::StringArray& arguments);

    static juce::String usage();

    static juce::String version(); // "brackwater-render " and the version
};
