#include "HostError.h"
#include "Interruption.h"
#include "RenderJob.h"
#include "RenderOptions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <memory>

namespace
{
    enum ExitCode
    {
        success = 0,
        failure = 1,
        badCommandLine = 2
    };

    void tellUser (const juce::String& message)
    {
        std::fprintf (stderr, "brackwater-render: %s\n", message.toRawUTF8());
    }

    int report (const juce::String& message, int code)
    {
        tellUser (message);
        return code;
    }

    // One account of each thing, however many files it concerns: a preset loaded with changes
    // is loaded the same way for every input of --out-dir.
    RenderJob::Warn warnOnce()
    {
        return [told = std::make_shared<juce::StringArray>()] (const juce::String& warning) {
            if (told->addIfNotAlreadyThere (warning))
                tellUser (warning);
        };
    }

    int reportStopped (const Interruption::Stopped& stopped)
    {
        return report (juce::String (stopped.what()) + "; nothing was written", stopped.exitCode());
    }

    void print (const juce::String& text)
    {
        std::fputs (text.toRawUTF8(), stdout);
        std::fflush (stdout);
    }

    // Each file's report as it would be alone; a failure is named and the others go on. A
    // stopping signal ends the file in hand, and the files before it stay done.
    int renderEach (const RenderOptions& options)
    {
        auto code = success;

        try
        {
            RenderJob::renderEach (
                options, [&code] (const RenderJob::FileOutcome& outcome) {
                    if (outcome.succeeded)
                        print (outcome.report + "\n");
                    else
                        code = (ExitCode) report (outcome.report, failure);
                },
                warnOnce());
        }
        catch (const Interruption::Stopped& stopped)
        {
            return report (juce::String (stopped.what()) + "; the file in hand was not written", stopped.exitCode());
        }

        return code;
    }

    int run (const juce::StringArray& arguments)
    {
        const auto options = RenderOptions::parse (arguments);

        if (options.showHelp)
            print (RenderOptions::usage());
        else if (options.showVersion)
            print (RenderOptions::version());
        else if (options.listParameters)
            print (RenderJob::listParameters());
        else if (options.listPresets)
            print (RenderJob::listPresets());
        else if (options.outputFolder.has_value())
            return renderEach (options);
        else if (options.outputToStandardOutput)
            std::fprintf (stderr, "%s\n", RenderJob::render (options, warnOnce()).toRawUTF8());
        else
            print (RenderJob::render (options, warnOnce()) + "\n");

        return success;
    }
}

int main (int argc, char* argv[])
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    // Hosting needs JUCE's message thread: plug-ins are created, configured and asked
    // for their state on it.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    Interruption::catchStopSignals();

    try
    {
        return run (arguments);
    }
    catch (const Interruption::Stopped& stopped)
    {
        return reportStopped (stopped);
    }
    catch (const UsageError& error)
    {
        return report (juce::String (error.what()) + " (see --help)", badCommandLine);
    }
    catch (const std::exception& error)
    {
        // A stopping signal can break off a system call, whose failure is then no news.
        if (const auto signalNumber = Interruption::signalReceived(); signalNumber != 0)
            return reportStopped (Interruption::Stopped (signalNumber));

        return report (error.what(), failure);
    }
}
