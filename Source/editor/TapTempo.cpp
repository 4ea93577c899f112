/*
 * Keeps recent tap times in order, oldest first, and turns the span they cover into beats per
 * minute.
 */
#include "editor/TapTempo.h"

std::optional<double> TapTempo::tap (double timeSeconds)
{
    if (! isCounting (timeSeconds))
        count = 0;

    if (count == tapsKept)
    {
        for (int i = 1; i < tapsKept; ++i)
            times[(size_t) i - 1] = times[(size_t) i];

        --count;
    }

    times[(size_t) count++] = timeSeconds;

    if (count < 2)
        return std::nullopt;

    const auto span = times[(size_t) count - 1] - times[0];

    if (span <= 0.0)
        return std::nullopt;

    // Five taps over two seconds enclose four beats, so 60 * 4 / 2 gives 120.
    return 60.0 * (count - 1) / span;
}

bool TapTempo::isCounting (double timeSeconds) const
{
    if (count == 0)
        return false;

    const auto sinceLast = timeSeconds - times[(size_t) count - 1];
    return sinceLast >= 0.0 && sinceLast <= longestBeatSeconds;
}
