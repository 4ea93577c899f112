#pragma once

#include <juce_core/juce_core.h>

// A one-line progress bar on stderr for renders of more than about a second of audio.
// It stays silent when stderr is not a terminal, so that scripts see clean output.
class ProgressBar
{
public:
    explicit ProgressBar (double renderSeconds);

    void show (double fraction);
    void finish();

private:
    void draw (double fraction);

    const bool enabled;
    juce::uint32 lastDrawTime = 0;
    bool drawn = false;
};
