#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// brackwater-render run as a child process, the way a user or a script runs it.
namespace ToolProcess
{
    struct Result
    {
        int exitCode = -1;
        juce::String standardOutput, standardError;
    };

    enum class ErrorStream
    {
        file,    // as in a script or a pipe
        terminal // a pseudo-terminal, as in an interactive shell
    };

    struct Options
    {
        ErrorStream errorStream = ErrorStream::file;
        juce::File workingDirectory;    // the test's own when not set
        std::optional<juce::File> home; // HOME for the tool; the test's own when not set
    };

    Result runRenderTool (const juce::StringArray& arguments, const Options& options);

    Result runRenderTool (const juce::StringArray& arguments, ErrorStream errorStream = ErrorStream::file);
}
