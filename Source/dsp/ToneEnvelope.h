#pragma once

#include "StageSpec.h"

#include <cmath>

// How loud the input and the loop are, with a fast attack and a slow release: it opens the
// loop's low-pass while signal is present.
class ToneEnvelope
{
public:
    static constexpr int latencyFrames = 0;
    static constexpr float attackSeconds = 0.005f;
    static constexpr float releaseSeconds = 0.25f;

    // Each frame's level (the loudest of the input and the loop's channels), followed.
    struct Run
    {
        const float* levels;
        int frames;
    };

    void prepare (const StageSpec& spec) noexcept
    {
        attack = std::exp (-1.0f / (spec.rate() * attackSeconds));
        release = std::exp (-1.0f / (spec.rate() * releaseSeconds));
        reset();
    }

    void reset() noexcept { level = 0.0f; }

    void process (const Run& run) noexcept
    {
        for (int i = 0; i < run.frames; ++i)
            processSample (run.levels[i]);
    }

    // One frame's level, for the engine's frame loop, where the envelope follows the diffused
    // loop frame by frame.
    void processSample (float input) noexcept
    {
        const float coefficient = input > level ? attack : release;
        level = input * (1.0f - coefficient) + level * coefficient;
    }

    float getLevel() const noexcept { return level; }

private:
    float attack = 0.0f, release = 0.0f, level = 0.0f;
};
