#pragma once

#include "RenderOptions.h"

// What brackwater-render does once its command line is understood. Both throw
// HostError with a sentence for the user when something fails.
namespace RenderJob
{
    // Renders the input through the plug-in and writes the output (and the plot); nothing
    // appears at those paths unless everything succeeded. Returns a one-line summary.
    juce::String render (const RenderOptions& options);

    // One line per parameter: ID, name, default and range, as a table.
    juce::String listParameters (const RenderOptions& options);
}
