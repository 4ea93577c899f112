#pragma once

#include "Oversampling.h"
#include "SignalStages.h"

#include <algorithm>
#include <array>
#include <utility>

// Grit at twice the sample rate. The tap goes up through a half-band filter, the curve is
// averaged between consecutive samples up there (SignalStages::gritCurveAveraged), which leaves
// little of its harmonics to fold back, and the shaped signal comes down through the same filter.
// The clean share of the blend needs none of that and is only delayed, by the whole number of
// frames the filter takes; the averaging puts the curve's share a quarter of a frame later still.
// The stage as a whole therefore delays the tap by latencyFrames, which the tap takes off its
// distance, so that a repeat still arrives when the delay time says.
class OversampledGrit
{
public:
    static constexpr int maximumChannels = TwiceTheRate::maximumChannels;
    static constexpr int maximumFrames = TwiceTheRate::maximumFrames;
    static constexpr int factor = TwiceTheRate::factor;

    // The filter's delay on the way up and down, a whole number of frames.
    static constexpr int latencyFrames = TwiceTheRate::halfBandDelay;

    void reset() noexcept;

    // One channel's run of taps (count up to maximumFrames), each frame with its grit amount,
    // into out. Reads and writes up to three frames past count, which the caller drops.
    void process (int channel, const float* taps, const float* amounts, float* out, int count) noexcept;

private:
    static constexpr auto downToFrameRate = Polyphase::decimation<1> (TwiceTheRate::halfBand);

    // The clean share reads the tap as far back as the filters delay.
    using Curve = TwiceTheRate::Curve<downToFrameRate, maximumFrames, latencyFrames>;

    template <size_t rows>
    using Signal = Curve::Signal<rows>;

    static void shape (const Signal<factor>& driven, Signal<factor>& shaped, int count) noexcept;
    static void blend (const Curve& curve, const float* amounts, float* out, int count) noexcept;

    std::array<Curve, maximumChannels> channels {};
};
