#pragma once

#include "Lanes.h"
#include "StageSpec.h"

#include <algorithm>

// Bypass with trails: the dry input passes as it came, and the repeats already in the loop
// ring out on top of it, ducked and at the mix's share as before, while nothing new goes into
// the loop. Leaving and entering the bypass fades between this and the usual output.
class Trails
{
public:
    static constexpr int latencyFrames = 0;

    // The usual output in out, faded towards the bypassed one by each frame's bypass. Four
    // frames at a time, so up to three past the run's end.
    struct Run
    {
        PerChannel<const float> wet, dry;
        const float* mix;
        const float* duckGains;
        const float* bypass;
        PerChannel<float> out;
        int channels, frames;
    };

    void prepare (const StageSpec&) noexcept {}
    void reset() noexcept {}

    void process (const Run& run) const noexcept
    {
        if (std::none_of (run.bypass, run.bypass + run.frames, [] (float bypass) { return bypass > 0.0f; }))
            return;

        using Lanes::load;

        for (size_t c = 0; c < (size_t) run.channels; ++c)
            for (int i = 0; i < run.frames; i += Lanes::width)
                Lanes::store (run.out[c] + i, fade (load (run.out[c] + i), bypassedOutput (load (run.wet[c] + i), load (run.dry[c] + i), load (run.mix + i), load (run.duckGains + i)), load (run.bypass + i)));
    }

    template <typename T>
    static T bypassedOutput (T wet, T dry, T mix, T duckGain) noexcept
    {
        return dry + wet * mix * duckGain;
    }

    // At bypass 0 the usual output, at 1 the bypassed one, each exactly.
    template <typename T>
    static T fade (T usual, T bypassed, T bypass) noexcept
    {
        return (1.0f - bypass) * usual + bypass * bypassed;
    }
};
