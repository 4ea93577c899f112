#include "StateVariableFilter.h"

namespace
{
    constexpr int frames = Lanes::width;

    struct DoubleState
    {
        double s1 = 0.0, s2 = 0.0;
    };

    // One sample of the filter's own equations, in double precision; gives the high-pass.
    double step (const StateVariableFilter::Coefficients& c, DoubleState& state, double input)
    {
        const double g = c.g, h = c.h, gPlusR2 = c.gPlusR2;
        const double yHP = h * (input - state.s1 * gPlusR2 - state.s2);
        const double yBP = yHP * g + state.s1;
        const double yLP = yBP * g + state.s2;
        state.s1 = yHP * g + yBP;
        state.s2 = yBP * g + yLP;
        return yHP;
    }
}

void FourFrameHighPass::setCutoff (float cutoffHz, double sampleRate) noexcept
{
    filter.setCutoff (cutoffHz, sampleRate);
    const auto coefficients = filter.getCoefficients();

    // Each weight is the response to one of the six sums' terms alone: a unit state s1 or s2
    // without input, or a unit input at one of the four frames from rest. A unit state's own
    // part is taken off its increment by subtraction in double, before the weight is rounded.
    for (size_t term = 0; term < outputWeights.size(); ++term)
    {
        DoubleState state { term == 0 ? 1.0 : 0.0, term == 1 ? 1.0 : 0.0 };
        const DoubleState before = state;

        for (int n = 0; n < frames; ++n)
        {
            const bool impulse = term >= 2 && (int) term - 2 == n;
            outputWeights[term][n] = (float) step (coefficients, state, impulse ? 1.0 : 0.0);
        }

        stateWeights[term] = Lanes::Float4 { (float) (state.s1 - before.s1), (float) (state.s2 - before.s2), 0.0f, 0.0f };
    }
}

void FourFrameHighPass::process (StateVariableFilter::State& state, const float* input, float* output, int count) const noexcept
{
    Lanes::Float4 s = { state.s1, state.s2, 0.0f, 0.0f };
    int n = 0;

    for (; n + frames <= count; n += frames)
    {
        const auto x = Lanes::load (input + n);
        const auto fromInput = outputWeights[2] * x[0] + outputWeights[3] * x[1] + outputWeights[4] * x[2] + outputWeights[5] * x[3];
        const auto stateFromInput = stateWeights[2] * x[0] + stateWeights[3] * x[1] + stateWeights[4] * x[2] + stateWeights[5] * x[3];
        Lanes::store (output + n, fromInput + outputWeights[0] * s[0] + outputWeights[1] * s[1]);
        s = s + (stateFromInput + stateWeights[0] * s[0] + stateWeights[1] * s[1]);
    }

    state = { s[0], s[1] };

    for (; n < count; ++n)
        output[n] = filter.highPass (state, input[n]);
}
