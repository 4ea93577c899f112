#pragma once

#include "GritCurve.h"
#include "Oversampling.h"
#include "StageSpec.h"

#include <algorithm>
#include <array>
#include <utility>

// Grit at twice the sample rate. The tap goes up through a half-band filter, the curve is
// averaged between consecutive samples up there (GritCurve::averaged), which leaves
// little of its harmonics to fold back, and the shaped signal comes down through the same filter.
// The clean share of the blend needs none of that and is only delayed, by the whole number of
// frames the filter takes; the averaging puts the curve's share a quarter of a frame later still.
// The stage as a whole therefore delays the tap by latencyFrames, which the tap takes off its
// distance, so that a repeat still arrives when the delay time says.
class OversampledGrit
{
public:
    static constexpr int factor = TwiceTheRate::factor;

    // The filter's delay on the way up and down, a whole number of frames.
    static constexpr int latencyFrames = TwiceTheRate::halfBandDelay;

    // Each channel's taps into its output, each frame with its grit amount.
    struct Run
    {
        PerChannel<const float> taps;
        PerChannel<float> out;
        const float* amounts;
        int channels, frames;
    };

    void prepare (const StageSpec&) noexcept { reset(); }
    void reset() noexcept;
    void process (const Run& run) noexcept;

private:
    static constexpr auto downToFrameRate = Polyphase::decimation<1> (TwiceTheRate::halfBand);

    // The clean share reads the tap as far back as the filters delay.
    using Curve = TwiceTheRate::Curve<downToFrameRate, latencyFrames>;

    template <size_t rows>
    using Signal = Curve::Signal<rows>;

    static void shape (const Signal<factor>& driven, Signal<factor>& shaped, int count) noexcept;
    static void blend (const Curve& curve, const float* amounts, float* out, int count) noexcept;
    void processChannel (int channel, const float* taps, const float* amounts, float* out, int count) noexcept;

    std::array<Curve, StageSpec::maximumChannels> channels {};
};
