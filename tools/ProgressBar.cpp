#include "ProgressBar.h"

#include <cstdio>
#include <unistd.h>

namespace
{
    constexpr double shortestShownSeconds = 1.0;
    constexpr juce::uint32 redrawMilliseconds = 100;
    constexpr int barWidth = 40;
}

ProgressBar::ProgressBar (double renderSeconds)
    : enabled (isatty (STDERR_FILENO) != 0 && renderSeconds > shortestShownSeconds)
{
}

void ProgressBar::show (double fraction)
{
    const auto now = juce::Time::getMillisecondCounter();

    if (! enabled || (drawn && now - lastDrawTime < redrawMilliseconds))
        return;

    lastDrawTime = now;
    draw (fraction);
}

void ProgressBar::finish()
{
    if (! enabled)
        return;

    draw (1.0);
    std::fputc ('\n', stderr);
    std::fflush (stderr);
}

void ProgressBar::draw (double fraction)
{
    const auto clamped = juce::jlimit (0.0, 1.0, fraction);
    const auto filled = juce::roundToInt (clamped * barWidth);

    const auto bar = juce::String::repeatedString ("#", filled) + juce::String::repeatedString ("-", barWidth - filled);
    std::fprintf (stderr, "\rrendering [%s] %3d%%", bar.toRawUTF8(), juce::roundToInt (clamped * 100.0));
    std::fflush (stderr);
    drawn = true;
}
