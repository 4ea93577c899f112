#pragma once

#include "StageSpec.h"
#include "StateVariableFilter.h"

#include <array>

// The wet signal's high-pass. Grit's curve is asymmetric, so the repeats carry an offset that
// follows their level; the loop's high-pass takes it out of what goes round again, but what is
// heard is taken before that. A second-order Butterworth a few hertz up keeps it out of the
// output and leaves the bass all but untouched. The dry signal never passes it.
class WetHighPass
{
public:
    static constexpr int latencyFrames = 0;
    static constexpr float cutoffHz = 5.0f;

    struct Run
    {
        PerChannel<const float> wet;
        PerChannel<float> out;
        int channels, frames;
    };

    void prepare (const StageSpec& spec) noexcept
    {
        filter.setCutoff (cutoffHz, spec.sampleRate);
        reset();
    }

    void reset() noexcept { states = {}; }

    void process (const Run& run) noexcept
    {
        for (size_t c = 0; c < (size_t) run.channels; ++c)
            filter.process (states[c], run.wet[c], run.out[c], run.frames);
    }

private:
    FourFrameHighPass filter;
    std::array<StateVariableFilter::State, StageSpec::maximumChannels> states {};
};
