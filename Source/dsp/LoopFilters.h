#pragma once

#include "SignalStages.h"
#include "StateVariableFilter.h"

#include <algorithm>
#include <array>

// The loop's low-pass, which the tone envelope moves, and its high-pass ("Bright"): one
// tuning for every channel, a state per channel.
class LoopFilters
{
public:
    static constexpr int maximumChannels = 2;

    struct Outputs
    {
        float lowPassed, highPassed;
    };

    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        highestCutoff = SignalStages::maximumLoopCutoff ((float) sampleRate);
    }

    void reset() noexcept { states = {}; }

    // The low-pass never leaves the range of "cutoff", and neither goes where the filter's
    // coefficient formula stops meaning anything.
    void tune (float lowPassHz, float highPassHz) noexcept
    {
        constexpr float lowestCutoff = Parameters::table[ParameterIndex::cutoff].minimum;
        lowPass.setCutoff (std::clamp (lowPassHz, lowestCutoff, highestCutoff), sampleRate);
        highPass.setCutoff (std::min (highPassHz, highestCutoff), sampleRate);
    }

    // One channel's sample through the low-pass and then the high-pass.
    Outputs process (int channel, float x) noexcept
    {
        auto& state = states[(size_t) channel];
        const float lowPassed = lowPass.lowPass (state.lowPass, x);
        return { lowPassed, highPass.highPass (state.highPass, lowPassed) };
    }

    float getLowPassCutoff() const noexcept { return lowPass.getCutoff(); }
    float getHighPassCutoff() const noexcept { return highPass.getCutoff(); }

private:
    double sampleRate = 48000.0;
    float highestCutoff = 20000.0f;
    struct ChannelState
    {
        StateVariableFilter::State lowPass, highPass;
    };

    StateVariableFilter lowPass, highPass;
    std::array<ChannelState, maximumChannels> states {};
};

// The wet signal's high-pass. Grit's curve is asymmetric, so the repeats carry an offset that
// follows their level; the loop's high-pass takes it out of what goes round again, but what is
// heard is taken before that. A second-order Butterworth a few hertz up keeps it out of the
// output and leaves 50 Hz within 0.001 dB. The dry signal never passes it.
class WetHighPass
{
public:
    static constexpr float cutoffHz = 5.0f;

    void prepare (double sampleRate) noexcept { filter.setCutoff (cutoffHz, sampleRate); }
    void reset() noexcept { states = {}; }

    float process (int channel, float wet) noexcept { return filter.processSample (states[(size_t) channel], wet); }

    // A run of one channel's wet signal.
    void process (int channel, const float* wet, float* output, int count) noexcept { filter.process (states[(size_t) channel], wet, output, count); }

private:
    FourFrameHighPass filter;
    std::array<StateVariableFilter::State, LoopFilters::maximumChannels> states {};
};

// The damping of the repeats: a one-pole low-pass on the shaped feedback that works only
// while the diffuser does. Turned off, each channel keeps its state for when it comes back.
class FeedbackDamping
{
public:
    void reset() noexcept { states = {}; }

    void setCorner (float dampingHz, float sampleRate) noexcept { coefficient = SignalStages::dampingCoefficient (dampingHz, sampleRate); }

    float process (int channel, float feedback) noexcept
    {
        auto& state = states[(size_t) channel];
        state = coefficient * state + (1.0f - coefficient) * feedback;
        return state;
    }

    float getState (int channel) const noexcept { return states[(size_t) channel]; }

private:
    float coefficient = 0.0f;
    std::array<float, LoopFilters::maximumChannels> states {};
};
