#pragma once

#include <juce_core/juce_core.h>

// A one-line progress bar on stderr. It stays silent when stderr is not a terminal
// and for renders that finish within about a second, so that scripts and short jobs
// see clean output.
class ProgressBar
{
public:
    ProgressBar();

    void show (double fraction);
    void finish();

private:
    void draw (double fraction);

    const bool onTerminal;
    const juce::uint32 startTime;
    juce::uint32 lastDrawTime = 0;
    bool drawn = false;
};
