/*
 * Redraws one line of stderr in place to show how far a render has come. It expects show
 * repeatedly as the render advances and finish once at its end. The destructor ends the line when
 * finish was not reached.
 */
#include "ProgressBar.h"

#include <cstdio>
#include <unistd.h>

namespace
{
    constexpr double shortestShownSeconds = 1.0;
    constexpr juce::uint32 redrawMilliseconds = 100;
    constexpr int barWidth = 40;
}

// An unknown length counts as 2 seconds here, so it passes the test.
ProgressBar::ProgressBar (std::optional<double> secondsKnownToCome)
    : knownSeconds (secondsKnownToCome),
      enabled (isatty (STDERR_FILENO) != 0 && knownSeconds.value_or (shortestShownSeconds + 1.0) > shortestShownSeconds)
{
}

ProgressBar::~ProgressBar()
{
    if (drawn && ! lineEnded)
        endLine();
}

void ProgressBar::show (double secondsDone)
{
    const auto now = juce::Time::getMillisecondCounter();
    // Kept even when no redraw is due, so that finish draws the final value.
    lastSecondsDone = secondsDone;

    if (! enabled || (drawn && now - lastDrawTime < redrawMilliseconds))
        return;

    lastDrawTime = now;
    draw (secondsDone);
}

void ProgressBar::finish()
{
    if (! enabled)
        return;

    draw (lastSecondsDone);
    endLine();
}

void ProgressBar::endLine()
{
    std::fputc ('\n', stderr);
    std::fflush (stderr);
    lineEnded = true;
}

void ProgressBar::draw (double secondsDone)
{
    juce::String line = "\rrendering";

    if (knownSeconds.has_value())
    {
        // 6 of 8 seconds give 0.75: 30 marks, 10 dashes and 75%.
        const auto fraction = juce::jlimit (0.0, 1.0, secondsDone / *knownSeconds);
        const auto filled = juce::roundToInt (fraction * barWidth);
        line << " [" << juce::String::repeatedString ("#", filled) << juce::String::repeatedString ("-", barWidth - filled)
             << "] " << juce::String (juce::roundToInt (fraction * 100.0)).paddedLeft (' ', 3) << "%";

        if (secondsDone > *knownSeconds)
            line << " + tail " << juce::String (secondsDone - *knownSeconds, 1) << " s";
    }
    else
    {
        line << " " << juce::String (secondsDone, 1) << " s";
    }

    // The escape sequence clears what a longer earlier line left behind.
    std::fputs ((line + "\033[K").toRawUTF8(), stderr);
    std::fflush (stderr);
    drawn = true;
}
