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

    // Four frames of one channel at once, each with its own amount.
    inline Lanes::Float4 grit (Lanes::Float4 y, Lanes::Float4 amount) noexcept
    {
        return Lanes::select (amount > gritBypassThreshold, shapeGrit (y, gritShape (amount)), y);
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

    // tanh reaches exactly 1 in single precision from about 9 on; the shaped feedback stays
    // one float step inside its limit instead, so the loop never holds a full-limit sample.
    inline constexpr float shaperCeiling = 0.97999996f;

    template <typename T>
    T feedbackShaper (T loopSignal, T loopGain) noexcept
    {
        const T shaped = FastMath::tanh (loopSignal * loopGain) * shaperLimit;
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
    // which skipping the logarithm and the power leaves out.
    inline float duckingGain (float envelope, float depth) noexcept
    {
        if (envelope <= envelopeBelowDuckingThreshold || depth <= 0.0f)
            return 1.0f;

        const float level = 20.0f * FastMath::log10 (std::max (envelope, 0.0001f));

        if (level <= -30.0f)
            return 1.0f;

        const float compressed = (level + 30.0f) / (depth * depth * 19.0f + 1.0f) - 30.0f;
        const float exponent = (compressed - level) * 0.05f;

        // Ten to the power of zero is exactly 1; with little or no depth the curve often gives it.
        return exponent == 0.0f ? 1.0f : FastMath::exp10 (exponent);
    }

    //==============================================================================
    // Read-position movement: a leaky random walk that stays inside (-1, 1), and a wow
    // whose depth is swayed by a slower oscillator.
    inline float advancePhase (float phase, float increment) noexcept
    {
        phase += increment;
        return phase >= 1.0f ? phase - 1.0f : phase;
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
