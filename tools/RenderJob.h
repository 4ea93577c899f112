#pragma once

#include "RenderOptions.h"

// What brackwater-render does once its command line is understood. All throw HostError
// with a sentence for the user when something fails.
namespace RenderJob
{
    // Renders the input through the plug-in and writes the output (and the plot); nothing
    // appears at those paths unless everything succeeded. Returns what it did, one line per
    // fact, the last naming the file written.
    juce::String render (const RenderOptions& options);

    // One line per parameter: ID, host name, editor label, unit, default and range, as a table.
    juce::String listParameters (const RenderOptions& options);

    // The folder --preset looks names up in, then one preset name per line.
    juce::String listPresets (const RenderOptions& options);
}
