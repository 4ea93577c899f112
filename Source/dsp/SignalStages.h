#pragma once

#include "FastMath.h"
#include "ParameterTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The per-sample formulas of the delay's signal path, in single precision. The curves use
// FastMath's approximations, whose bounds FastMath.h states.
namespace SignalStages
{
    inline constexpr float twoPi = 6.2831855f;

    //==============================================================================
    // Grit: an asymmetric saturator blended with the clean tap.
    inline constexpr float gritBypassThreshold = 0.001f;

    template <typename T>
    struct GritShapeOf
    {
        T drive, blend, makeUp;
    };

    using GritShape = GritShapeOf<float>;

    template <typename T>
    GritShapeOf<T> gritShape (T amount) noexcept
    {
        return { amount * 5.5f + 1.0f, amount * 0.37f + 0.45f, 1.0f - amount * 0.12f };
    }

    // The negative half rises more gently and approaches -1 more slowly than the positive half.
    template <typename T>
    T gritCurve (T t) noexcept
    {
        constexpr float atanScale = 0.63661975f;

        const auto positive = t >= 0.0f;

        // Signals keep their sign for many samples in a row: a half no lane needs is skipped.
        if (Lanes::all (positive))
            return FastMath::tanh (t);

        if (! Lanes::any (positive))
            return FastMath::atan (t) * atanScale;

        return Lanes::select (positive, FastMath::tanh (t), FastMath::atan (t) * atanScale);
    }

    // The curve averaged over the straight line between two consecutive inputs a and b: the
    // difference of its antiderivative F over the difference of the inputs, which leaves far
    // less of the curve's harmonics to fold back than the curve sampled at a. F is
    // log (cosh (t)) above zero and (t atan (t) - log (1 + t^2) / 2) 2 / pi below.
    //
    // Most steps are short: there the average is the curve at the midpoint m plus the series
    // f''(m) d^2 / 24 + f''''(m) d^4 / 1920 in the step d = a - b, off by less than 5e-8 for
    // d up to 0.25 on either half. Longer steps take the antiderivatives, in forms without the
    // cancellation a float could not bear: on the positive half, with b the smaller,
    // F (a) - F (b) = d + log (1 + e^-2b (e^-2d - 1) / (1 + e^-2b)); on the negative half,
    // a atan (d / (1 + ab)) + d atan (b) - log (1 + d (a + b) / (1 + b^2)) / 2; across zero the
    // step is at least as long as either input, and F itself is taken in forms exact near zero.
    // Steps across zero shorter than 1e-6 take the series as well, off by less than 1e-7.
    // Within 1e-6 of the exact average for inputs up to 2^20 in magnitude, beyond which the
    // curve is flat to a float.
    inline constexpr float gritAveragingSpan = 1.0e-6f;
    inline constexpr float gritSeriesStep = 0.25f;
    inline constexpr float gritAveragingLimit = 1048576.0f;

    // The antiderivative of tanh, grit's positive half and the feedback shaper's curve:
    // log (cosh (t)) = |t| + log (1 + (e^-2|t| - 1) / 2); e^-2|t| no longer changes a float
    // beyond |t| = 40.
    template <typename T>
    T logCosh (T t) noexcept
    {
        return FastMath::logOnePlus (FastMath::expMinusOne (-2.0f * Lanes::min (Lanes::abs (t), Lanes::splat<T> (40.0f))) * 0.5f) + Lanes::abs (t);
    }

    template <typename T>
    T gritCurveAntiderivativeBelow (T t) noexcept
    {
        constexpr float atanScale = 0.63661975f;
        return (t * FastMath::atan (t) - 0.5f * FastMath::logOnePlus (t * t)) * atanScale;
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

    // The curve at the midpoint of a short step, and the series of its even derivatives there.
    template <typename T>
    T gritCurveMidpointSeries (T middle, T step) noexcept
    {
        constexpr float atanScale = 0.63661975f;
        const auto positive = middle >= 0.0f;
        const T d2 = step * step;

        const auto positiveHalf = [&] { return tanhMidpointSeries (FastMath::tanh (middle), d2); };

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
    enum class GritStep
    {
        shortStep,
        onPositiveHalf,
        onNegativeHalf,
        acrossZero
    };

    inline constexpr size_t gritStepWays = (size_t) GritStep::acrossZero + 1;

    // One mask per way, in GritStep's order.
    template <typename T>
    using GritStepWays = std::array<Lanes::Mask<T>, gritStepWays>;

    // The inputs the average is exact for: beyond them the curve is flat to a float.
    template <typename T>
    T gritAveragingRange (T x) noexcept
    {
        return Lanes::max (Lanes::min (x, Lanes::splat<T> (gritAveragingLimit)), Lanes::splat<T> (-gritAveragingLimit));
    }

    // Which way each lane's step from b to a takes.
    template <typename T>
    GritStepWays<T> gritStepWaysOf (T a, T b) noexcept
    {
        const T length = Lanes::abs (a - b);
        const auto bothPositive = Lanes::both (a >= 0.0f, b >= 0.0f);
        const auto bothNegative = Lanes::both (a < 0.0f, b < 0.0f);
        const auto acrossZero = Lanes::neither (bothPositive, bothNegative);
        const auto shortStep = Lanes::both (length < gritSeriesStep, Lanes::either (Lanes::flip (acrossZero), length < gritAveragingSpan));
        const auto longStep = Lanes::flip (shortStep);
        return { shortStep, Lanes::both (bothPositive, longStep), Lanes::both (bothNegative, longStep), Lanes::both (acrossZero, longStep) };
    }

    // The average of a step from b to a (both within the averaging range) taken the given way;
    // step is a - b, or for a lane that takes another way any value but zero (the short way and
    // the way across zero work it out themselves).
    template <typename T>
    T gritAverageTaking (GritStep way, T a, T b, T step) noexcept
    {
        using Lanes::splat;
        constexpr float atanScale = 0.63661975f;

        switch (way)
        {
            case GritStep::shortStep:
                return gritCurveMidpointSeries ((a + b) * 0.5f, a - b);

            case GritStep::onPositiveHalf:
                return tanhAveragedOnOneSide (a, b, Lanes::abs (step));

            case GritStep::onNegativeHalf:
            {
                const T spread = a * FastMath::atan (step / (1.0f + a * b)) - 0.5f * FastMath::logOnePlus (step * (a + b) / (1.0f + b * b));
                return (FastMath::atan (b) + spread / step) * atanScale;
            }

            case GritStep::acrossZero:
            {
                // One input on each half, so each takes its own half's antiderivative; the order
                // of the two does not change the quotient.
                const T above = Lanes::max (a, b), below = Lanes::min (a, b);
                return (logCosh (above) - gritCurveAntiderivativeBelow (below)) / (above - below);
            }
        }

        return splat<T> (0.0f);
    }

    // Each lane's average, four at once: the ways the lanes take are worked out for all four, and
    // the results of ways a lane does not take are thrown away.
    template <typename T>
    T gritCurveAveraged (T a, T b) noexcept
    {
        a = gritAveragingRange (a);
        b = gritAveragingRange (b);
        const auto ways = gritStepWaysOf (a, b);
        const auto& shortStep = ways[(size_t) GritStep::shortStep];

        if (Lanes::all (shortStep))
            return gritAverageTaking (GritStep::shortStep, a, b, a - b);

        const T safeStep = Lanes::select (shortStep, Lanes::splat<T> (1.0f), a - b);
        T average = Lanes::splat<T> (0.0f);

        for (size_t way = 0; way < gritStepWays; ++way)
            if (Lanes::any (ways[way]))
                average = Lanes::select (ways[way], gritAverageTaking ((GritStep) way, a, b, safeStep), average);

        return average;
    }

    template <typename T>
    T shapeGrit (T y, const GritShapeOf<T>& shape) noexcept
    {
        return ((1.0f - shape.blend) * y + shape.blend * gritCurve (shape.drive * y)) * shape.makeUp;
    }

    // The grit of one frame, worked out once for every channel: bypassed, or the shape its amount gives.
    struct GritSetting
    {
        explicit GritSetting (float amount) noexcept
            : active (amount > gritBypassThreshold),
              shape (gritShape (amount))
        {
        }

        bool active;
        GritShape shape;
    };

    inline float grit (float y, const GritSetting& setting) noexcept
    {
        return setting.active ? shapeGrit (y, setting.shape) : y;
    }

    //==============================================================================
    // Loop low-pass cutoff: darker for longer delays and more grit, opened by the tone envelope.
    inline float delayFactor (float delayMs) noexcept
    {
        constexpr auto& range = Parameters::table[ParameterIndex::delayTime];
        constexpr float darkeningPerMs = 0.65f / (range.maximum - range.minimum);
        return 1.0f - (delayMs - range.minimum) * darkeningPerMs;
    }

    inline float lowpassCutoff (float delayMs, float cutoff, float gritAmount, float toneEnvelope) noexcept
    {
        const float kD = delayFactor (delayMs);
        return kD * cutoff * (1.0f - gritAmount * 0.3f) + toneEnvelope * 8000.0f * 0.7f * kD;
    }

    // The filters' coefficient formula is only meaningful below half the sample rate;
    // at 44.1 kHz and above the full audio band is allowed.
    inline float maximumLoopCutoff (float sampleRate) noexcept
    {
        return sampleRate >= 44100.0f ? 20000.0f : sampleRate * 0.45f;
    }

    //==============================================================================
    // Damping: a one-pole low-pass on the feedback, active only while the diffuser is.
    inline float dampingCoefficient (float dampingHz, float sampleRate) noexcept
    {
        return std::clamp (std::exp (dampingHz * -twoPi / sampleRate), 0.01f, 0.99f);
    }

    inline constexpr float shaperLimit = 0.98f;

    // The shaper's curve, tanh, averaged over the step from b to a as grit's curve is: a short
    // step takes the midpoint series (tanh has no corner at zero, so on either side or across
    // it), a long one on one side the form without cancellation there (tanh is odd, so a step
    // below zero takes its mirror above), and a long one across zero the difference of log cosh,
    // where the step is at least as long as either input. Within 1e-6 of the exact average.
    template <typename T>
    T tanhAveragedAnywhere (T a, T b) noexcept
    {
        using Lanes::splat;
        a = gritAveragingRange (a);
        b = gritAveragingRange (b);
        const T step = a - b;
        const auto shortStep = Lanes::abs (step) < gritSeriesStep;
        const T series = tanhMidpointSeries (FastMath::tanh ((a + b) * 0.5f), step * step);

        if (Lanes::all (shortStep))
            return series;

        const auto acrossZero = Lanes::neither (Lanes::both (a >= 0.0f, b >= 0.0f), Lanes::both (a < 0.0f, b < 0.0f));
        const auto longAcross = Lanes::both (acrossZero, Lanes::flip (shortStep));
        const auto longOnOneSide = Lanes::neither (acrossZero, shortStep);
        const T safeStep = Lanes::select (shortStep, splat<T> (1.0f), step);
        T average = series;

        if (Lanes::any (longOnOneSide))
            average = Lanes::select (longOnOneSide, Lanes::copySign (tanhAveragedOnOneSide (Lanes::abs (a), Lanes::abs (b), Lanes::abs (safeStep)), a), average);

        if (Lanes::any (longAcross))
            average = Lanes::select (longAcross, (logCosh (a) - logCosh (b)) / safeStep, average);

        return average;
    }

    // A quiet loop keeps every lane's step short and near zero, where tanh needs no exponential.
    template <typename T>
    T tanhAveraged (T a, T b) noexcept
    {
        if (const T step = a - b, middle = (a + b) * 0.5f; Lanes::all (Lanes::both (Lanes::abs (step) < gritSeriesStep, Lanes::abs (middle) <= FastMath::tanhSeriesReach)))
            return tanhMidpointSeries (FastMath::tanhNearZero (middle), step * step);

        return tanhAveragedAnywhere (a, b);
    }

    // tanh reaches exactly 1 in single precision from about 9 on, and the way back down from
    // twice the rate may overshoot a little where the curve flattens; the shaped feedback stays
    // one float step inside its limit instead, so the loop never holds a full-limit sample.
    inline constexpr float shaperCeiling = 0.97999996f;

    template <typename T>
    T limitShapedFeedback (T curve) noexcept
    {
        const T shaped = curve * shaperLimit;
        return Lanes::select (shaped > shaperCeiling, Lanes::splat<T> (shaperCeiling),
                              Lanes::select (shaped < -shaperCeiling, Lanes::splat<T> (-shaperCeiling), shaped));
    }

    //==============================================================================
    // Output: dry/wet mix with the ducked wet part, then a soft limiter above 0.92.
    template <typename T>
    T mixOutput (T wet, T dry, T mix, T duckGain) noexcept
    {
        return wet * mix * duckGain + dry * (1.0f - mix);
    }

    inline constexpr float limiterKnee = 0.92f;

    // In single precision the curve rounds to exactly 1 from a magnitude of about 3.4 on;
    // the output stays just below full scale instead.
    inline constexpr float limiterCeiling = 0.99999994f;

    template <typename T>
    T softLimit (T o) noexcept
    {
        const T magnitude = Lanes::abs (o);
        const auto aboveKnee = magnitude > limiterKnee;

        // Most samples pass the knee untouched, and then the curve is not worth computing.
        if (! Lanes::any (aboveKnee))
            return o;

        const T bent = FastMath::tanh ((magnitude - limiterKnee) * 3.0f) * (1.0f - limiterKnee) + limiterKnee;
        const T limited = Lanes::select (bent > limiterCeiling, Lanes::splat<T> (limiterCeiling), bent);
        return Lanes::select (aboveKnee, Lanes::copySign (limited, o), o);
    }

    //==============================================================================
    // Suppression: the envelope's release, and the static curve of the ducking compressor
    // keyed by that envelope.
    inline float duckReleaseCoefficient (float releaseSeconds, float sampleRate) noexcept
    {
        return std::exp (-1.0f / (std::max (releaseSeconds, 0.001f) * sampleRate));
    }

    // An envelope up to 0.03 (about -30.5 dB) lies below the curve's -30 dB threshold
    // by far more than any rounding of the logarithm, so its gain is 1 without it.
    inline constexpr float envelopeBelowDuckingThreshold = 0.03f;

    // Without depth the ratio is 1:1 and the curve gives 1 but for rounding (within 3e-7),
    // which skipping the logarithm and the power leaves out. Four frames at once take the
    // curve in every lane and then give 1 where one frame alone would have skipped it.
    template <typename T>
    T duckingGain (T envelope, T depth) noexcept
    {
        using Lanes::splat;
        const auto uncompressed = Lanes::either (envelope <= envelopeBelowDuckingThreshold, depth <= 0.0f);

        if (Lanes::all (uncompressed))
            return splat<T> (1.0f);

        const T level = 20.0f * FastMath::log10 (Lanes::max (envelope, splat<T> (0.0001f)));
        const T compressed = (level + 30.0f) / (depth * depth * 19.0f + 1.0f) - 30.0f;
        const T exponent = (compressed - level) * 0.05f;

        // Below the threshold the curve is 1, and ten to the power of zero is exactly 1; with
        // little or no depth the curve often gives it.
        const auto unity = Lanes::either (uncompressed, Lanes::either (level <= -30.0f, exponent == 0.0f));

        if (Lanes::all (unity))
            return splat<T> (1.0f);

        return Lanes::select (unity, splat<T> (1.0f), FastMath::exp10 (exponent));
    }

    //==============================================================================
    // Read-position movement: a leaky random walk that stays inside (-1, 1), and a wow
    // whose depth is swayed by a slower oscillator.
    template <typename T>
    T advancePhase (T phase, T increment) noexcept
    {
        phase = phase + increment;
        return Lanes::select (phase >= 1.0f, phase - 1.0f, phase);
    }

    inline float nextDrift (float drift, float random) noexcept
    {
        return (drift + (2.0f * random - 1.0f) * 0.001f) * 0.999f;
    }

    template <typename T>
    T driftDisplacement (T drift, T gritAmount) noexcept
    {
        return drift * gritAmount * 2.5f;
    }

    inline constexpr float maximumWowSamples = 150.0f;

    // Never more than 80 % of the tap distance, so the wow cannot swing the read point past the write point.
    template <typename T>
    T wowDepth (T tapDistance, float depthLimit) noexcept
    {
        return Lanes::min (Lanes::min (Lanes::splat<T> (maximumWowSamples), tapDistance * 0.8f), Lanes::splat<T> (depthLimit));
    }

    template <typename T>
    T wowDisplacement (T mainPhase, T swayPhase, T tapDistance, float depthLimit) noexcept
    {
        return (FastMath::sin (twoPi * swayPhase) * 0.35f + 0.65f) * FastMath::sin (twoPi * mainPhase) * wowDepth (tapDistance, depthLimit);
    }

    //==============================================================================
    // Delay-line access: wrap a read position into [0, length) and read between samples. The
    // delay line's positions are doubles, the diffuser's short buffers' floats.
    template <typename Position>
    Position wrapPosition (Position position, int length) noexcept
    {
        const auto wrappedLength = (Position) length;

        while (position < 0)
            position += wrappedLength;

        while (position >= wrappedLength)
            position -= wrappedLength;

        return position;
    }

    // The position is already wrapped into [0, length), so the next index wraps by a comparison.
    template <typename Position>
    float readInterpolated (const float* line, int length, Position position) noexcept
    {
        const auto index = (int) position;
        const float current = line[index];
        const float next = line[index + 1 == length ? 0 : index + 1];
        return current + (next - current) * (float) (position - (Position) index);
    }

    //==============================================================================
    // The last result of a pure function, kept for as long as its arguments repeat: the
    // same arguments give the same number, so it need not be computed again. Arguments
    // are compared bit for bit, so that -0 and +0 count as different.
    template <size_t numArguments>
    class LastResult
    {
    public:
        template <typename Function, typename... Arguments>
        float operator() (Function&& function, Arguments... arguments) noexcept
        {
            static_assert (sizeof...(Arguments) == numArguments);
            const std::array<std::uint32_t, numArguments> key { bitsOf (arguments)... };

            if (! valid || key != lastKey)
            {
                result = function (arguments...);
                lastKey = key;
                valid = true;
            }

            return result;
        }

    private:
        static std::uint32_t bitsOf (float value) noexcept
        {
            std::uint32_t bits;
            std::memcpy (&bits, &value, sizeof (bits));
            return bits;
        }

        std::array<std::uint32_t, numArguments> lastKey {};
        float result = 0.0f;
        bool valid = false;
    };
}
