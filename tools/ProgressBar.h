#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// A one-line progress bar on stderr for renders of more than about a second of audio.
// It stays silent when stderr is not a terminal, so that scripts see clean output.
class ProgressBar
{
public:
    // The bar fills evenly over the seconds known to come (the input, and a tail of a
    // given length); an automatic tail, whose length shows only as it ends, is counted in
    // seconds after the full bar, as is all of an input of unknown length.
    explicit ProgressBar (std::optional<double> knownSeconds);

    // A render that stops before finish() leaves the terminal on a fresh line, so that the
    // message saying why starts at its beginning rather than after the bar.
    ~ProgressBar();

    ProgressBar (const ProgressBar&) = delete;
    ProgressBar& operator= (const ProgressBar&) = delete;

    void show (double secondsDone);
    void finish();

private:
    void draw (double secondsDone);
    void endLine();

    const std::optional<double> knownSeconds;
    const bool enabled;
    juce::uint32 lastDrawTime = 0;
    double lastSecondsDone = 0.0;
    bool drawn = false;
    bool lineEnded = false;
};
