#pragma once

#include "FastMath.h"
#include "Parameters.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

// The per-sample formulas of the delay's signal path. Each is written with the
// operand order that fixes its single-precision result, so that every build gives
// the same bits; keep the order when editing. The curves use FastMath's approximations,
// each within a unit in the last place of the C library's function.
namespace SignalStages
{
    inline constexpr float twoPi = 6.2831855f;

    //==============================================================================
    // Grit: an asymmetric saturator blended with the clean tap.
    inline constexpr float gritBypassThreshold = 0.001f;

    struct GritShape
    {
        float drive, blend, makeUp;
    };

    inline GritShape gritShape (float amount) noexcept
    {
        return { amount * 5.5f + 1.0f, amount * 0.37f + 0.45f, 1.0f - amount * 0.12f };
    }

    // The negative half rises more gently and approaches -1 more slowly than the positive half.
    inline float gritCurve (float t) noexcept
    {
        return t >= 0.0f ? FastMath::tanh (t) : FastMath::atan (t) * 0.63661975f;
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
        if (! setting.active)
            return y;

        const auto& shape = setting.shape;
        return ((1.0f - shape.blend) * y + shape.blend * gritCurve (shape.drive * y)) * shape.makeUp;
    }

    //==============================================================================
    // Loop low-pass cutoff: darker for longer delays and more grit, opened by the tone envelope.
    inline float delayFactor (float delayMs) noexcept
    {
        constexpr auto& range = Parameters::table[ParameterIndex::delayTime];
        return 1.0f - (delayMs - range.minimum) * 0.65f / (range.maximum - range.minimum);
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
        return juce::jlimit (0.01f, 0.99f, std::exp (dampingHz * -twoPi / sampleRate));
    }

    inline constexpr float shaperLimit = 0.98f;

    // tanh reaches exactly 1 in single precision from about 9 on; the shaped feedback stays
    // one float step inside its limit instead, so the loop never holds a full-limit sample.
    inline constexpr float shaperCeiling = 0.97999996f;

    inline float feedbackShaper (float loopSignal, float loopGain) noexcept
    {
        return juce::jlimit (-shaperCeiling, shaperCeiling, FastMath::tanh (loopSignal * loopGain) * shaperLimit);
    }

    //==============================================================================
    // Output: dry/wet mix with the ducked wet part, then a soft limiter above 0.92.
    inline float mixOutput (float wet, float dry, float mix, float duckGain) noexcept
    {
        return wet * mix * duckGain + dry * (1.0f - mix);
    }

    inline constexpr float limiterKnee = 0.92f;

    // In single precision the curve rounds to exactly 1 from a magnitude of about 3.4 on;
    // the output stays just below full scale instead.
    inline constexpr float limiterCeiling = 0.99999994f;

    inline float softLimit (float o) noexcept
    {
        float magnitude = std::abs (o);

        if (magnitude <= limiterKnee)
            return o;

        magnitude = FastMath::tanh ((magnitude - limiterKnee) * 3.0f) * (1.0f - limiterKnee) + limiterKnee;
        magnitude = juce::jmin (magnitude, limiterCeiling);
        return o < 0.0f ? -magnitude : magnitude;
    }

    //==============================================================================
    // Suppression: the envelope's release, and the static curve of the ducking compressor
    // keyed by that envelope.
    inline float duckReleaseCoefficient (float releaseSeconds, float sampleRate) noexcept
    {
        return std::exp (-1.0f / (juce::jmax (releaseSeconds, 0.001f) * sampleRate));
    }

    // An envelope up to 0.03 (about -30.5 dB) lies below the curve's -30 dB threshold
    // by far more than any rounding of the logarithm, so its gain is 1 without it.
    inline constexpr float envelopeBelowDuckingThreshold = 0.03f;

    inline float duckingGain (float envelope, float depth) noexcept
    {
        if (envelope <= envelopeBelowDuckingThreshold)
            return 1.0f;

        const float level = 20.0f * FastMath::log10 (juce::jmax (envelope, 0.0001f));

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

    inline float driftDisplacement (float drift, float gritAmount) noexcept
    {
        return drift * gritAmount * 2.5f;
    }

    inline constexpr float maximumWowSamples = 150.0f;

    // Never more than 80 % of the tap distance, so the wow cannot swing the read point past the write point.
    inline float wowDisplacement (float mainPhase, float swayPhase, float tapDistance, float depthLimit) noexcept
    {
        const float depth = juce::jmin (maximumWowSamples, tapDistance * 0.8f, depthLimit);
        return (FastMath::sin (twoPi * swayPhase) * 0.35f + 0.65f) * FastMath::sin (twoPi * mainPhase) * depth;
    }

    //==============================================================================
    // Delay-line access: wrap a read position into [0, length) and read between samples.
    inline float wrapPosition (float position, int length) noexcept
    {
        const auto floatLength = (float) length;

        while (position < 0.0f)
            position += floatLength;

        while (position >= floatLength)
            position -= floatLength;

        return position;
    }

    // The position is already wrapped into [0, length), so the next index wraps by a comparison.
    inline float readInterpolated (const float* line, int length, float position) noexcept
    {
        const auto index = (int) position;
        const float current = line[index];
        const float next = line[index + 1 == length ? 0 : index + 1];
        return current + (next - current) * (position - (float) index);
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
