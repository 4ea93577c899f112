#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <sys/types.h>

// brackwater-render run as a child process, the way a user or a script runs it.
namespace ToolProcess
{
    struct Result
    {
        int exitCode = -1; // 128 and the signal's number for a process a signal ended
        juce::String standardOutput, standardError;
        long peakResidentKilobytes = 0; // the child's largest resident size, as getrusage counts it
    };

    enum class ErrorStream
    {
        file,    // as in a script or a pipe
        terminal // a pseudo-terminal, as in an interactive shell
    };

    struct Options
    {
        ErrorStream errorStream = ErrorStream::file;
        juce::File workingDirectory;              // the test's own when not set
        std::optional<juce::File> home;           // HOME for the tool; the test's own when not set
        std::optional<juce::File> standardInput;  // nothing to read when not set
        std::optional<juce::File> standardOutput; // kept as Result::standardOutput when not set
        bool standardInputThroughAPipe = false;   // standardInput's bytes fed through a pipe, as by cat
    };

    // The tool, started and still running until finish() waits for it.
    class Started
    {
    public:
        Started (const juce::StringArray& arguments, const Options& options);
        ~Started();

        pid_t getProcessId() const;
        Result finish();

    private:
        struct Child;
        std::unique_ptr<Child> child;
    };

    Result runRenderTool (const juce::StringArray& arguments, const Options& options);

    Result runRenderTool (const juce::StringArray& arguments, ErrorStream errorStream = ErrorStream::file);
}
