#pragma once

#include "HalfBand.h"
#include "SignalStages.h"

#include <algorithm>
#include <array>
#include <utility>

// Polyphase filtering: a signal at R times the frame rate is held as R rows, row r holding
// sample R n + r at frame n, so that four consecutive frames of one row lie side by side and
// one filter term is one multiply-add on four frames at once. A plan lists, for each row of
// the output, the input row, the frame offset (zero or earlier) and the coefficient of each
// term; the plans below are worked out when compiled from the half-band filters.
namespace Polyphase
{
    struct Term
    {
        int row = 0, offset = 0;
        float coefficient = 0.0f;
    };

    inline constexpr int maximumTerms = 17;

    struct RowTerms
    {
        std::array<Term, maximumTerms> terms {};
        int count = 0;

        constexpr void add (int row, int offset, double coefficient)
        {
            terms[(size_t) count++] = { row, offset, (float) coefficient };
        }
    };

    template <size_t rows>
    using Plan = std::array<RowTerms, rows>;

    constexpr int floorDivide (int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
    constexpr int modulo (int a, int b) { return a - floorDivide (a, b) * b; }

    // To twice the rate of an input of inputRows rows: output sample i is the sum over the taps k
    // of 2 h[k] z (i - k), where z holds the input at its even places and zeros between them.
    template <int inputRows, size_t taps>
    constexpr Plan<2 * inputRows> interpolation (const std::array<double, taps>& h)
    {
        Plan<2 * inputRows> plan {};

        for (int row = 0; row < 2 * inputRows; ++row)
            for (int k = 0; k < (int) taps; ++k)
                if (h[(size_t) k] != 0.0 && modulo (row - k, 2) == 0)
                {
                    const int place = (row - k) / 2;
                    plan[(size_t) row].add (modulo (place, inputRows), floorDivide (place, inputRows), 2.0 * h[(size_t) k]);
                }

        return plan;
    }

    // To half the rate of an input of 2 outputRows rows: output sample i is the sum over the
    // taps k of h[k] s (2 i - k).
    template <int outputRows, size_t taps>
    constexpr Plan<outputRows> decimation (const std::array<double, taps>& h)
    {
        Plan<outputRows> plan {};

        for (int row = 0; row < outputRows; ++row)
            for (int k = 0; k < (int) taps; ++k)
                if (h[(size_t) k] != 0.0)
                {
                    const int place = 2 * row - k;
                    plan[(size_t) row].add (modulo (place, 2 * outputRows), floorDivide (place, 2 * outputRows), h[(size_t) k]);
                }

        return plan;
    }

    // How many frames back a plan reaches.
    template <size_t rows>
    constexpr int reach (const Plan<rows>& plan)
    {
        int frames = 0;

        for (const auto& row : plan)
            for (int t = 0; t < row.count; ++t)
                frames = std::max (frames, -row.terms[(size_t) t].offset);

        return frames;
    }
}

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
    static constexpr int maximumChannels = 2;
    // The longest run of frames one call takes.
    static constexpr int maximumFrames = 32;
    static constexpr int factor = 2;

    // 31 taps; at 44.1 kHz each pass loses 0.2 dB at 18 kHz and 1.6 dB at 20 kHz.
    static constexpr int filterPairs = 8;
    static constexpr std::array<double, filterPairs> filterTaps = HalfBand::design<filterPairs> (6.0);

    // The filter delays by half its length less one, at twice the rate, on the way up and down.
    static constexpr int latencyFrames = (HalfBand::length<filterPairs> - 1) / 2;

    void reset() noexcept;

    // One channel's run of taps (count up to maximumFrames), each frame with its grit amount,
    // into out. Reads and writes up to three frames past count, which the caller drops.
    void process (int channel, const float* taps, const float* amounts, float* out, int count) noexcept;

private:
    static constexpr auto filterResponse = HalfBand::impulseResponse<filterPairs> (filterTaps);
    static constexpr auto upToTwice = Polyphase::interpolation<1> (filterResponse);
    static constexpr auto downToFrameRate = Polyphase::decimation<1> (filterResponse);

    // Frames kept from earlier runs: as far back as either filter reaches, the clean share's
    // delay, and the one sample before the run that the averaging starts from.
    static constexpr int historyFrames = std::max ({ Polyphase::reach (upToTwice), Polyphase::reach (downToFrameRate), latencyFrames, 1 });

    template <size_t rows>
    using Signal = std::array<std::array<float, historyFrames + maximumFrames + Lanes::width>, rows>;

    struct Channel
    {
        Signal<1> clean;
        // The tap at twice the rate, times each frame's drive.
        Signal<factor> driven;
        Signal<factor> shaped;
        Signal<1> shapedDown;
    };

    // The plans are known when compiled, so each row's terms are written out in full.
    template <const auto& plan, size_t inputRows, size_t outputRows>
    static void filter (const Signal<inputRows>& input, Signal<outputRows>& output, int count) noexcept;

    template <const auto& plan, size_t row, size_t inputRows, size_t... term>
    static Lanes::Float4 sumTerms (const Signal<inputRows>& input, int frame, std::index_sequence<term...>) noexcept;

    template <const auto& plan, size_t inputRows, size_t outputRows, size_t... row>
    static void filterRows (const Signal<inputRows>& input, Signal<outputRows>& output, int count, std::index_sequence<row...>) noexcept;

    template <size_t rows>
    static void keepHistory (Signal<rows>& signal, int count) noexcept;

    static void drive (Signal<factor>& driven, const float* amounts, int count) noexcept;
    static void shape (const Signal<factor>& driven, Signal<factor>& shaped, int count) noexcept;
    static void blend (const Channel& state, const float* amounts, float* out, int count) noexcept;

    std::array<Channel, maximumChannels> channels {};
};
