#pragma once

#include "AveragedCurves.h"

#include <array>

// Grit's formulas: an asymmetric saturator blended with the clean tap, its curve tanh above zero
// and atan (t) 2 / pi below, so that the negative half rises more gently and approaches -1 more
// slowly. OversampledGrit runs it at twice the rate, averaged between consecutive samples.
namespace GritCurve
{
    inline constexpr float bypassThreshold = 0.001f;
    inline constexpr float atanScale = MathConstants::twoOverPi;

    template <typename T>
    struct ShapeOf
    {
        T drive, blend, makeUp;
    };

    using Shape = ShapeOf<float>;

    template <typename T>
    ShapeOf<T> shape (T amount) noexcept
    {
        return { amount * 5.5f + 1.0f, amount * 0.37f + 0.45f, 1.0f - amount * 0.12f };
    }

    template <typename T>
    T curve (T t) noexcept
    {
        const auto positive = t >= 0.0f;

        // Signals keep their sign for many samples in a row: a half no lane needs is skipped.
        if (Lanes::all (positive))
            return FastMath::tanh (t);

        if (! Lanes::any (positive))
            return FastMath::atan (t) * atanScale;

        return Lanes::select (positive, FastMath::tanh (t), FastMath::atan (t) * atanScale);
    }

    // The curve averaged between a and b (AveragedCurves). F is log (cosh (t)) above zero and
    // (t atan (t) - log (1 + t^2) / 2) 2 / pi below. Longer steps than the series takes: on the
    // positive half, with b the smaller, F (a) - F (b) = d + log (1 + e^-2b (e^-2d - 1) / (1 + e^-2b));
    // on the negative half, a atan (d / (1 + ab)) + d atan (b) - log (1 + d (a + b) / (1 + b^2)) / 2;
    // across zero the step is at least as long as either input, and F itself is taken in forms
    // exact near zero. Steps across zero shorter than averagingSpan take the series as well, off
    // by less than 1e-7.
    inline constexpr float averagingSpan = 1.0e-6f;

    template <typename T>
    T antiderivativeBelow (T t) noexcept
    {
        return (t * FastMath::atan (t) - 0.5f * FastMath::logOnePlus (t * t)) * atanScale;
    }

    // The curve at the midpoint of a short step, and the series of its even derivatives there.
    template <typename T>
    T midpointSeries (T middle, T step) noexcept
    {
        const auto positive = middle >= 0.0f;
        const T d2 = step * step;

        const auto positiveHalf = [&] { return AveragedCurves::tanhMidpointSeries (FastMath::tanh (middle), d2); };

        // With g = 1 / (1 + m^2): f'' = -2 m g^2 and f'''' = 24 m (1 - m^2) g^4, times 2 / pi.
        const auto negativeHalf = [&] {
            const T g = 1.0f / (1.0f + middle * middle);
            const T g2 = g * g;
            return (FastMath::atan (middle) + d2 * (middle * g2 * (-2.0f / 24.0f) + d2 * (middle * (1.0f - middle * middle) * g2 * g2 * (24.0f / 1920.0f)))) * atanScale;
        };

        if (Lanes::all (positive))
            return positiveHalf();

        if (! Lanes::any (positive))
            return negativeHalf();

        return Lanes::select (positive, positiveHalf(), negativeHalf());
    }

    // The ways an average is taken, each where the comment above says.
    enum class Step
    {
        shortStep,
        onPositiveHalf,
        onNegativeHalf,
        acrossZero
    };

    inline constexpr size_t stepWays = (size_t) Step::acrossZero + 1;

    // One mask per way, in Step's order.
    template <typename T>
    using StepWays = std::array<Lanes::Mask<T>, stepWays>;

    // Which way each lane's step from b to a takes.
    template <typename T>
    StepWays<T> stepWaysOf (T a, T b) noexcept
    {
        const T length = Lanes::abs (a - b);
        const auto bothPositive = Lanes::both (a >= 0.0f, b >= 0.0f);
        const auto bothNegative = Lanes::both (a < 0.0f, b < 0.0f);
        const auto acrossZero = Lanes::neither (bothPositive, bothNegative);
        const auto shortStep = Lanes::both (length < AveragedCurves::seriesStep, Lanes::either (Lanes::flip (acrossZero), length < averagingSpan));
        const auto longStep = Lanes::flip (shortStep);
        return { shortStep, Lanes::both (bothPositive, longStep), Lanes::both (bothNegative, longStep), Lanes::both (acrossZero, longStep) };
    }

    // The average of a step from b to a (both within the averaging range) taken the given way;
    // step is a - b, or for a lane that takes another way any value but zero (the short way and
    // the way across zero work it out themselves).
    template <typename T>
    T averageTaking (Step way, T a, T b, T step) noexcept
    {
        switch (way)
        {
            case Step::shortStep:
                return midpointSeries ((a + b) * 0.5f, a - b);

            case Step::onPositiveHalf:
                return AveragedCurves::tanhAveragedOnOneSide (a, b, Lanes::abs (step));

            case Step::onNegativeHalf:
            {
                const T spread = a * FastMath::atan (step / (1.0f + a * b)) - 0.5f * FastMath::logOnePlus (step * (a + b) / (1.0f + b * b));
                return (FastMath::atan (b) + spread / step) * atanScale;
            }

            case Step::acrossZero:
            {
                // One input on each half, so each takes its own half's antiderivative; the order
                // of the two does not change the quotient.
                const T above = Lanes::max (a, b), below = Lanes::min (a, b);
                return (AveragedCurves::logCosh (above) - antiderivativeBelow (below)) / (above - below);
            }
        }

        return Lanes::splat<T> (0.0f);
    }

    // Each lane's average, four at once: the ways the lanes take are worked out for all four, and
    // the results of ways a lane does not take are thrown away.
    template <typename T>
    T averaged (T a, T b) noexcept
    {
        a = AveragedCurves::averagingRange (a);
        b = AveragedCurves::averagingRange (b);
        const auto ways = stepWaysOf (a, b);
        const auto& shortStep = ways[(size_t) Step::shortStep];

        if (Lanes::all (shortStep))
            return averageTaking (Step::shortStep, a, b, a - b);

        const T safeStep = Lanes::select (shortStep, Lanes::splat<T> (1.0f), a - b);
        T average = Lanes::splat<T> (0.0f);

        for (size_t way = 0; way < stepWays; ++way)
            if (Lanes::any (ways[way]))
                average = Lanes::select (ways[way], averageTaking ((Step) way, a, b, safeStep), average);

        return average;
    }
}
