#pragma once

#include "ParameterTable.h"
#include "StageSpec.h"
#include "StateVariableFilter.h"

#include <algorithm>
#include <array>

// The loop's low-pass, which the tone envelope moves, and its high-pass ("Bright"): one
// tuning for every channel, a state per channel. The low-pass darkens for longer delays and
// more grit, and opens with the tone envelope.
class LoopFilters
{
public:
    static constexpr int latencyFrames = 0;

    // How often the filters are retuned from the tone envelope. Held for longer, the repeats
    // drift from the plain reference's, which retunes every frame (the equivalence tests print
    // each case's null depth).
    static constexpr int framesPerTuning = 2;

    // Each channel's signal through the low-pass and then the high-pass.
    struct Run
    {
        PerChannel<const float> in;
        PerChannel<float> lowPassed, highPassed;
        int channels, frames;
    };

    void prepare (const StageSpec& spec) noexcept
    {
        sampleRate = spec.sampleRate;
        highestCutoff = maximumCutoff (spec.rate());
        reset();
    }

    void reset() noexcept
    {
        states = {};
        framesUntilTuning = 0;
    }

    // The low-pass never leaves the range of "cutoff", and neither goes where the filter's
    // coefficient formula stops meaning anything.
    void tune (float lowPassHz, float highPassHz) noexcept
    {
        constexpr float lowestCutoff = Parameters::table[ParameterIndex::cutoff].minimum;
        lowPass.setCutoff (std::clamp (lowPassHz, lowestCutoff, highestCutoff), sampleRate);
        highPass.setCutoff (std::min (highPassHz, highestCutoff), sampleRate);
    }

    // Whether the frame just done is one after which the filters are retuned.
    bool tuningDue() noexcept
    {
        if (--framesUntilTuning > 0)
            return false;

        framesUntilTuning = framesPerTuning;
        return true;
    }

    void process (const Run& run) noexcept
    {
        for (int i = 0; i < run.frames; ++i)
            for (size_t c = 0; c < (size_t) run.channels; ++c)
            {
                const auto filtered = processSample (c, run.in[c][i]);
                run.lowPassed[c][i] = filtered.lowPassed;
                run.highPassed[c][i] = filtered.highPassed;
            }
    }

    // One channel's sample, for the engine's frame loop, where the tone envelope retunes the
    // filters from the frame before and a run cannot go ahead of it.
    struct Outputs
    {
        float lowPassed, highPassed;
    };

    Outputs processSample (size_t channel, float x) noexcept
    {
        auto& state = states[channel];
        const float lowPassed = lowPass.lowPass (state.lowPass, x);
        return { lowPassed, highPass.highPass (state.highPass, lowPassed) };
    }

    //==============================================================================
    // How much a delay of delayMs darkens the low-pass: 1 at the shortest, 0.35 at the longest.
    static float delayFactor (float delayMs) noexcept
    {
        constexpr auto& range = Parameters::table[ParameterIndex::delayTime];
        constexpr float darkeningPerMs = 0.65f / (range.maximum - range.minimum);
        return 1.0f - (delayMs - range.minimum) * darkeningPerMs;
    }

    static float lowPassCutoff (float delayMs, float cutoff, float gritAmount, float toneEnvelope) noexcept
    {
        const float kD = delayFactor (delayMs);
        return kD * cutoff * (1.0f - gritAmount * 0.3f) + toneEnvelope * 8000.0f * 0.7f * kD;
    }

    // The filters' coefficient formula is only meaningful below half the sample rate;
    // at 44.1 kHz and above the full audio band is allowed.
    static float maximumCutoff (float rate) noexcept
    {
        return rate >= 44100.0f ? 20000.0f : rate * 0.45f;
    }

private:
    friend struct EngineTestAccess;

    struct ChannelState
    {
        StateVariableFilter::State lowPass, highPass;
    };

    double sampleRate = 48000.0;
    float highestCutoff = 20000.0f;
    StateVariableFilter lowPass, highPass;
    std::array<ChannelState, StageSpec::maximumChannels> states {};
    // Frames left until the filters are retuned.
    int framesUntilTuning = 0;
};
