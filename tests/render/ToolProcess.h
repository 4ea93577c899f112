#pragma once

#include <juce_core/juce_core.h>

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

    Result runRenderTool (const juce::StringArray& arguments, ErrorStream errorStream = ErrorStream::file);
}
