#pragma once

#include "FastMath.h"

// What grit's curve and the feedback shaper's share: both are averaged over the straight line
// between two consecutive inputs a and b, the difference of the curve's antiderivative F over
// the difference of the inputs, which leaves far less of the curve's harmonics to fold back than
// the curve sampled at a. Both curves are tanh on the positive half, so they share its pieces.
//
// Most steps are short: there the average is the curve at the midpoint m plus the series
// f''(m) d^2 / 24 + f''''(m) d^4 / 1920 in the step d = a - b, off by less than 5e-8 for d up to
// seriesStep. Longer steps take the antiderivatives, in forms without the cancellation a float
// could not bear. Within 1e-6 of the exact average for inputs up to averagingLimit in magnitude,
// beyond which the curves are flat to a float.
namespace AveragedCurves
{
    inline constexpr float seriesStep = 0.25f;
    inline constexpr float averagingLimit = 1048576.0f;

    // The inputs the average is exact for.
    template <typename T>
    T averagingRange (T x) noexcept
    {
        return Lanes::max (Lanes::min (x, Lanes::splat<T> (averagingLimit)), Lanes::splat<T> (-averagingLimit));
    }

    // The antiderivative of tanh: log (cosh (t)) = |t| + log (1 + (e^-2|t| - 1) / 2); e^-2|t| no
    // longer changes a float beyond |t| = 40.
    template <typename T>
    T logCosh (T t) noexcept
    {
        return FastMath::logOnePlus (FastMath::expMinusOne (-2.0f * Lanes::min (Lanes::abs (t), Lanes::splat<T> (40.0f))) * 0.5f) + Lanes::abs (t);
    }

    // tanh averaged over a short step of squared length d2 around its midpoint m, from y = tanh (m):
    // f'' = -2 y (1 - y^2) and f'''' = 8 y (1 - y^2) (2 - 3 y^2).
    template <typename T>
    T tanhMidpointSeries (T y, T d2) noexcept
    {
        const T slope = 1.0f - y * y;
        return y + d2 * (y * slope * (-2.0f / 24.0f) + d2 * (y * slope * (2.0f - 3.0f * y * y) * (8.0f / 1920.0f)));
    }

    // tanh averaged over a long step between a and b, both at or above zero, of the given length:
    // with b' the smaller, 1 + log (1 + e^-2b' (e^-2 length - 1) / (1 + e^-2b')) / length.
    template <typename T>
    T tanhAveragedOnOneSide (T a, T b, T length) noexcept
    {
        using Lanes::splat;
        const T decay = FastMath::expMinusOne (-2.0f * Lanes::min (Lanes::min (a, b), splat<T> (40.0f))) + 1.0f;
        const T ratio = decay * FastMath::expMinusOne (-2.0f * Lanes::min (length, splat<T> (40.0f))) / (1.0f + decay);
        return 1.0f + FastMath::logOnePlus (ratio) / length;
    }

    // Whether the step from b to a crosses zero, lane by lane.
    template <typename T>
    Lanes::Mask<T> crossesZero (T a, T b) noexcept
    {
        return Lanes::neither (Lanes::both (a >= 0.0f, b >= 0.0f), Lanes::both (a < 0.0f, b < 0.0f));
    }
}
