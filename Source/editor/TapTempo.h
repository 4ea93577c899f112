#pragma once

#include <array>
#include <optional>

// Tempo from taps: the average interval of the last few taps. A pause longer than any
// usable beat starts a new count, and so does a clock that went backwards.
class TapTempo
{
public:
    static constexpr int tapsKept = 5;
    static constexpr double longestBeatSeconds = 2.0;

    // The tempo in beats per minute once at least two taps count, else nothing.
    std::optional<double> tap (double timeSeconds);

    // Whether a tap at this time would still continue the current count.
    bool isCounting (double timeSeconds) const;

private:
    std::array<double, tapsKept> times {};
    int count = 0;
};
