#pragma once

#include "FastMath.h"
#include "Lanes.h"
#include "MathConstants.h"

#include <array>

// The loop's low- and high-pass: a topology-preserving-transform state-variable filter with
// the difference equations and coefficient formulas of JUCE's StateVariableTPTFilter at its
// default resonance (Butterworth). Where it differs: the coefficients are worked out in single
// precision on FastMath's tangent, since the tone envelope retunes the low-pass every frame,
// and each channel's state lives with that channel, so its filters need no lookup by index.
class StateVariableFilter
{
public:
    struct State
    {
        float s1 = 0.0f, s2 = 0.0f;
    };

    struct Outputs
    {
        float lowPass, highPass;
    };

    // Retuning to the cutoff it already has keeps the coefficients, so it costs one comparison.
    void setCutoff (float cutoffHz, double sampleRate) noexcept
    {
        if (cutoffHz == cutoff && sampleRate == rate)
            return;

        if (sampleRate != rate)
        {
            rate = sampleRate;
            piOverRate = MathConstants::pi / sampleRate;
        }

        // With tan = n / d, g = n / d and h = 1 / (1 + r2 g + g^2) = d^2 / e with
        // e = d^2 + r2 n d + n^2: one division by d e serves both. The tone envelope retunes the
        // low-pass every other frame, and the frame after waits on it.
        cutoff = cutoffHz;
        const auto tangent = FastMath::tanQuotient ((double) cutoffHz * piOverRate);
        const float n = tangent.numerator, d = tangent.denominator;
        const float e = (d * d + n * n) + r2 * (n * d);
        const float reciprocal = 1.0f / (d * e);
        g = (n * e) * reciprocal;
        h = (d * d) * d * reciprocal;
        gPlusR2 = g + r2;
    }

    float getCutoff() const noexcept { return cutoff; }

    // What one sample does, for those that work out several at once.
    struct Coefficients
    {
        float g, h, gPlusR2;
    };

    Coefficients getCoefficients() const noexcept { return { g, h, gPlusR2 }; }

    Outputs process (State& state, float input) const noexcept
    {
        const float yHP = h * (input - state.s1 * gPlusR2 - state.s2);
        const float yBP = yHP * g + state.s1;
        state.s1 = yHP * g + yBP;
        const float yLP = yBP * g + state.s2;
        state.s2 = yBP * g + yLP;
        return { yLP, yHP };
    }

    float lowPass (State& state, float input) const noexcept { return process (state, input).lowPass; }
    float highPass (State& state, float input) const noexcept { return process (state, input).highPass; }

private:
    // JUCE's default resonance, 1 / sqrt (2) rounded to float, and its reciprocal.
    static constexpr float resonance = (float) (1.0 / 1.4142135623730951);
    static constexpr float r2 = (float) (1.0 / (double) resonance);

    float cutoff = 0.0f;
    double rate = 0.0, piOverRate = 0.0;
    float g = 0.0f, h = 1.0f, gPlusR2 = r2;
};

// The high-pass of a StateVariableFilter at a fixed tuning, four frames at a time. The filter is
// linear, so four frames' outputs and the state after them are sums of the state before and the
// four inputs, with weights worked out once in double precision from the filter's own single
// precision coefficients; only the state carries from one four to the next, so the frames no
// longer wait on each other. The state moves by its increment, as the filter's own does, which
// keeps its digits where the filter is tuned far below the sample rate. Frames after the last
// four take the filter itself. Within a few roundings of the filter, sample by sample.
class FourFrameHighPass
{
public:
    void setCutoff (float cutoffHz, double sampleRate) noexcept;

    // count frames of one channel's input into output, the state carried on.
    void process (StateVariableFilter::State& state, const float* input, float* output, int count) const noexcept;

private:
    using Weights = std::array<Lanes::Float4, 2 + Lanes::width>;

    StateVariableFilter filter;
    // Per output frame (lane), and for the state's increment (lanes 0 and 1: s1, s2): the
    // weight of s1, of s2 and of each of the four inputs.
    Weights outputWeights {}, stateWeights {};
};
