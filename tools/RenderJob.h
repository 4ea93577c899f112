#pragma once

#include "RenderOptions.h"

#include <functional>

// What brackwater-render does once its command line is understood. All throw HostError
// with a sentence for the user when something fails.
namespace RenderJob
{
    // Told, as soon as it is known, what the render does otherwise than the command line asked
    // and still goes on with: the settings a preset was loaded with in place of its own.
    using Warn = std::function<void (const juce::String& warning)>;

    // Renders the input through the plug-in and writes the output (and the plot); nothing
    // appears at those paths unless everything succeeded. Returns what it did, one line per
    // fact, the last naming the file written.
    juce::String render (const RenderOptions& options, const Warn& warn);

    struct FileOutcome
    {
        juce::String report; // what render() returned, or why it failed
        bool succeeded;
    };

    // --out-dir: every input rendered as render() does, one after another, each outcome told
    // as soon as it is known; a failed one leaves the others done. Throws, before anything is
    // rendered, when any two of the inputs and outputs are the same file, and for a command
    // line the tool does not understand.
    void renderEach (const RenderOptions& options, const std::function<void (const FileOutcome&)>& tell, const Warn& warn);

    // One line per parameter: ID, host name, editor label, unit, default and range, as a table.
    juce::String listParameters();

    // Where --preset looks names up, in order, then one preset name per line with where it is.
    juce::String listPresets();
}
