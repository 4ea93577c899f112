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

    bool showHelp = false;
    bool listParameters = false;

    juce::File plugin;
    std::vector<std::pair<juce::String, juce::String>> parameterValues; // ID, plain value text
    std::optional<juce::File> preset;
    std::optional<double> bpm;
    int blockSize = defaultBlockSize;
    std::optional<double> tailSeconds; // the plug-in's own tail length when not given
    std::optional<juce::File> plot;

    juce::File input, output;

    // Throws UsageError.
    static RenderOptions parse (const juce::StringArray& arguments);

    static juce::String usage();
};
