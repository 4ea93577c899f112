#pragma once

#include "AveragedCurves.h"

// The feedback shaper's formulas: tanh, averaged between consecutive samples (AveragedCurves),
// and the limit the shaped feedback stays inside.
namespace ShaperCurve
{
    inline constexpr float limit = 0.98f;

    // A short step takes the midpoint series (tanh has no corner at zero, so on either side or
    // across it), a long one on one side the form without cancellation there (tanh is odd, so a
    // step below zero takes its mirror above), and a long one across zero the difference of log
    // cosh, where the step is at least as long as either input. Within 1e-6 of the exact average.
    template <typename T>
    T tanhAveragedAnywhere (T a, T b) noexcept
    {
        using Lanes::splat;
        a = AveragedCurves::averagingRange (a);
        b = AveragedCurves::averagingRange (b);
        const T step = a - b;
        const auto shortStep = Lanes::abs (step) < AveragedCurves::seriesStep;
        const T series = AveragedCurves::tanhMidpointSeries (FastMath::tanh ((a + b) * 0.5f), step * step);

        if (Lanes::all (shortStep))
            return series;

        const auto acrossZero = AveragedCurves::crossesZero (a, b);
        const auto longAcross = Lanes::both (acrossZero, Lanes::flip (shortStep));
        const auto longOnOneSide = Lanes::neither (acrossZero, shortStep);
        const T safeStep = Lanes::select (shortStep, splat<T> (1.0f), step);
        T average = series;

        if (Lanes::any (longOnOneSide))
            average = Lanes::select (longOnOneSide, Lanes::copySign (AveragedCurves::tanhAveragedOnOneSide (Lanes::abs (a), Lanes::abs (b), Lanes::abs (safeStep)), a), average);

        if (Lanes::any (longAcross))
            average = Lanes::select (longAcross, (AveragedCurves::logCosh (a) - AveragedCurves::logCosh (b)) / safeStep, average);

        return average;
    }

    // A quiet loop keeps every lane's step short and near zero, where tanh needs no exponential.
    template <typename T>
    T tanhAveraged (T a, T b) noexcept
    {
        if (const T step = a - b, middle = (a + b) * 0.5f; Lanes::all (Lanes::both (Lanes::abs (step) < AveragedCurves::seriesStep, Lanes::abs (middle) <= FastMath::tanhSeriesReach)))
            return AveragedCurves::tanhMidpointSeries (FastMath::tanhNearZero (middle), step * step);

        return tanhAveragedAnywhere (a, b);
    }

    // tanh reaches exactly 1 in single precision from about 9 on, and the way back down from
    // twice the rate may overshoot a little where the curve flattens; the shaped feedback stays
    // one float step inside its limit instead, so the loop never holds a full-limit sample.
    inline constexpr float ceiling = 0.97999996f;

    template <typename T>
    T limitShapedFeedback (T curve) noexcept
    {
        const T shaped = curve * limit;
        return Lanes::select (shaped > ceiling, Lanes::splat<T> (ceiling), Lanes::select (shaped < -ceiling, Lanes::splat<T> (-ceiling), shaped));
    }
}
