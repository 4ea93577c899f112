#pragma once

#include "MathConstants.h"
#include "StageSpec.h"

#include <algorithm>
#include <array>
#include <cmath>

// The damping of the repeats: a one-pole low-pass on the shaped feedback that works only while
// the diffuser does. Turned off, each channel keeps its state for when it comes back.
class FeedbackDamping
{
public:
    static constexpr int latencyFrames = 0;

    // Each channel's feedback, in place, damped in the frames that diffuse.
    struct Run
    {
        PerChannel<float> feedback;
        const bool* diffusing;
        int channels, frames;
    };

    void prepare (const StageSpec& spec) noexcept
    {
        sampleRate = spec.rate();
        reset();
    }

    void reset() noexcept { states = {}; }

    // The corner, from "damping".
    void setCorner (float dampingHz) noexcept { coefficient = coefficientFor (dampingHz, sampleRate); }

    void process (const Run& run) noexcept
    {
        for (int i = 0; i < run.frames; ++i)
            if (run.diffusing[i])
                for (size_t c = 0; c < (size_t) run.channels; ++c)
                {
                    auto& state = states[c];
                    state = coefficient * state + (1.0f - coefficient) * run.feedback[c][i];
                    run.feedback[c][i] = state;
                }
    }

    static float coefficientFor (float dampingHz, float rate) noexcept
    {
        return std::clamp (std::exp (dampingHz * -MathConstants::twoPi / rate), 0.01f, 0.99f);
    }

private:
    friend struct EngineTestAccess;

    float sampleRate = 48000.0f, coefficient = 0.0f;
    std::array<float, StageSpec::maximumChannels> states {};
};
