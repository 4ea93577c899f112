#pragma once

#include "FastMath.h"
#include "StageSpec.h"

// What the listener hears: each channel's wet signal, ducked, mixed with its dry input by
// "dryWet", then a soft limiter above the knee that keeps the output below full scale.
class MixAndLimit
{
public:
    static constexpr int latencyFrames = 0;
    static constexpr float limiterKnee = 0.92f;

    // In single precision the curve rounds to exactly 1 from a magnitude of about 3.4 on;
    // the output stays just below full scale instead.
    static constexpr float limiterCeiling = 0.99999994f;

    // Four frames at a time, so up to three past the run's end.
    struct Run
    {
        PerChannel<const float> wet, dry;
        const float* mix;
        const float* duckGains;
        PerChannel<float> out;
        int channels, frames;
    };

    void prepare (const StageSpec&) noexcept {}
    void reset() noexcept {}

    void process (const Run& run) const noexcept
    {
        using Lanes::load;

        for (size_t c = 0; c < (size_t) run.channels; ++c)
            for (int i = 0; i < run.frames; i += Lanes::width)
                Lanes::store (run.out[c] + i, softLimit (mix (load (run.wet[c] + i), load (run.dry[c] + i), load (run.mix + i), load (run.duckGains + i))));
    }

    //==============================================================================
    template <typename T>
    static T mix (T wet, T dry, T mix, T duckGain) noexcept
    {
        return wet * mix * duckGain + dry * (1.0f - mix);
    }

    template <typename T>
    static T softLimit (T o) noexcept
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
};
