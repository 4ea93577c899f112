#pragma once

#include "Oversampling.h"
#include "ShaperCurve.h"
#include "StageSpec.h"

#include <algorithm>
#include <array>

// The feedback shaper at twice the sample rate. Driven into its limit by high feedback, tanh
// makes odd harmonics far beyond the audio band, which at the sample rate would fold back on
// every trip round the loop. The loop's signal goes up through grit's half-band filter, takes
// the loop gain and the curve averaged between consecutive samples up there
// (ShaperCurve::tanhAveraged), and comes down through a filter of the same edge but an even
// number of taps: its half-sample delay and the averaging's half sample of the doubled rate add
// up to whole frames, so the stage delays the loop by latencyFrames exactly. The engine delays the
// dry input into the line as much and reads the tap as much nearer, so that every repeat still
// arrives when the delay time says.
class OversampledShaper
{
public:
    static constexpr int factor = TwiceTheRate::factor;

    // About as long as the way up, and of the length whose delay makes whole frames of the rest.
    static constexpr int downTaps = 34;
    static constexpr auto downFilter = HalfBand::designEvenLength<downTaps> (6.0);

    // The stage's delay in half samples of the doubled rate: the way up, the averaging and the
    // way down; a frame is 2 factor of them.
    static constexpr int latencyHalfSamples = 2 * TwiceTheRate::halfBandDelay + 1 + (downTaps - 1);
    static_assert (latencyHalfSamples % (2 * factor) == 0, "the shaper's delay is whole frames");
    static constexpr int latencyFrames = latencyHalfSamples / (2 * factor);

    // Each channel's loop signal, each frame with its loop gain (loopGains), shaped and limited
    // into its output.
    struct Run
    {
        PerChannel<const float> loop;
        PerChannel<float> out;
        const float* loopGains;
        int channels, frames;
    };

    void prepare (const StageSpec&) noexcept { reset(); }
    void reset() noexcept;
    void process (const Run& run) noexcept;

    // The loop's gain for count frames' "feedback" (four at a time, so up to three past count):
    // never below zero, never above the setting's maximum, whatever a glide or a host hands on.
    static void loopGains (const float* feedback, float* gains, int count) noexcept;

private:
    static constexpr auto downToFrameRate = Polyphase::decimation<1> (downFilter);

    using Curve = TwiceTheRate::Curve<downToFrameRate, 0>;

    template <size_t rows>
    using Signal = Curve::Signal<rows>;

    static void shape (const Signal<factor>& driven, Signal<factor>& shaped, int count) noexcept;
    void processChannel (int channel, const float* loop, const float* loopGains, float* out, int count) noexcept;

    std::array<Curve, StageSpec::maximumChannels> channels {};
};
