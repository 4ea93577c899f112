#pragma once

#include "HalfBand.h"
#include "Lanes.h"
#include "StageSpec.h"

#include <algorithm>
#include <array>
#include <utility>

// Polyphase filtering: a signal at R times the frame rate is held as R rows, row r holding
// sample R n + r at frame n, so that four consecutive frames of one row lie side by side and
// one filter term is one multiply-add on four frames at once. A plan lists, for each row of
// the output, the input row, the frame offset (zero or earlier) and the coefficient of each
// term; the plans are worked out when compiled from the stages' filters.
namespace Polyphase
{
    struct Term
    {
        int row = 0, offset = 0;
        float coefficient = 0.0f;
        // A second input with the same coefficient, added before the multiply: the filters are
        // symmetric, so all but the centre tap have one.
        bool paired = false;
        int partnerRow = 0, partnerOffset = 0;
    };

    // The longest row: every tap of the even-length filter on the way down.
    inline constexpr int maximumTerms = 34;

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

    // The same plan with the terms that share a coefficient taken in pairs, one multiply for two.
    template <size_t rows>
    constexpr Plan<rows> pairedUp (const Plan<rows>& plan)
    {
        Plan<rows> paired {};

        for (size_t r = 0; r < rows; ++r)
        {
            const auto& row = plan[r];
            std::array<bool, maximumTerms> taken {};

            for (int t = 0; t < row.count; ++t)
            {
                if (taken[(size_t) t])
                    continue;

                auto term = row.terms[(size_t) t];

                for (int u = t + 1; u < row.count && ! term.paired; ++u)
                    if (! taken[(size_t) u] && row.terms[(size_t) u].coefficient == term.coefficient)
                    {
                        term.paired = true;
                        term.partnerRow = row.terms[(size_t) u].row;
                        term.partnerOffset = row.terms[(size_t) u].offset;
                        taken[(size_t) u] = true;
                    }

                paired[r].terms[(size_t) paired[r].count++] = term;
            }
        }

        return paired;
    }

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

        return pairedUp (plan);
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

        return pairedUp (plan);
    }

    // How many frames back a plan reaches.
    template <size_t rows>
    constexpr int reach (const Plan<rows>& plan)
    {
        int frames = 0;

        for (const auto& row : plan)
            for (int t = 0; t < row.count; ++t)
                frames = std::max ({ frames, -row.terms[(size_t) t].offset, -row.terms[(size_t) t].partnerOffset });

        return frames;
    }

    // Signals held in rows of frames behind the frames kept from earlier runs, which the
    // filters reach back into.
    template <int historyFrames, int maximumFrames>
    struct Rows
    {
        template <size_t rows>
        using Signal = std::array<std::array<float, historyFrames + maximumFrames + Lanes::width>, rows>;

        // The plans are known when compiled, so each row's terms are written out in full. Reads
        // and writes up to three frames past count.
        template <const auto& plan, size_t inputRows, size_t outputRows>
        static void filter (const Signal<inputRows>& input, Signal<outputRows>& output, int count) noexcept
        {
            static_assert (plan.size() == outputRows);
            filterRows<plan> (input, output, count, std::make_index_sequence<outputRows>());
        }

        // The last frames of the run become the history of the next.
        template <size_t rows>
        static void keepHistory (Signal<rows>& signal, int count) noexcept
        {
            for (auto& row : signal)
                std::copy (row.begin() + count, row.begin() + count + historyFrames, row.begin());
        }

    private:
        template <const auto& plan, size_t row, size_t term, size_t inputRows>
        static Lanes::Float4 termAt (const Signal<inputRows>& input, int frame) noexcept
        {
            constexpr auto& t = plan[row].terms[term];
            const auto sample = Lanes::load (&input[(size_t) t.row][(size_t) (frame + t.offset)]);

            if constexpr (t.paired)
                return t.coefficient * (sample + Lanes::load (&input[(size_t) t.partnerRow][(size_t) (frame + t.partnerOffset)]));
            else
                return t.coefficient * sample;
        }

        template <const auto& plan, size_t row, size_t inputRows, size_t... term>
        static Lanes::Float4 sumTerms (const Signal<inputRows>& input, int frame, std::index_sequence<term...>) noexcept
        {
            return (Lanes::splat<Lanes::Float4> (0.0f) + ... + termAt<plan, row, term> (input, frame));
        }

        template <const auto& plan, size_t inputRows, size_t outputRows, size_t... row>
        static void filterRows (const Signal<inputRows>& input, Signal<outputRows>& output, int count, std::index_sequence<row...>) noexcept
        {
            for (int i = historyFrames; i < historyFrames + count; i += Lanes::width)
                (Lanes::store (&output[row][(size_t) i], sumTerms<plan, row> (input, i, std::make_index_sequence<(size_t) plan[row].count>())), ...);
        }
    };
}

// The two stages that curve the loop's signal, grit and the feedback shaper, work at twice the
// frame rate, and share the filter that takes the signal up there.
namespace TwiceTheRate
{
    inline constexpr int factor = 2;

    // 31 taps; the developers' guide gives what each pass loses at the top of the band.
    inline constexpr int halfBandPairs = 8;
    inline constexpr std::array<double, halfBandPairs> halfBandTaps = HalfBand::design<halfBandPairs> (6.0);
    inline constexpr auto halfBand = HalfBand::impulseResponse<halfBandPairs> (halfBandTaps);

    // The filter delays by half its length less one sample of the higher rate, on the way up and
    // again on the way down.
    inline constexpr int halfBandDelay = (HalfBand::length<halfBandPairs> - 1) / 2;

    inline constexpr auto up = Polyphase::interpolation<1> (halfBand);

    // One channel of a curve at twice the rate: the input at the frame rate, raised through the
    // half-band filter and driven, the curve's output up there, and that brought down through
    // the filter the stage chooses.
    template <const auto& down, int inputHistory>
    struct Curve
    {
        // Frames kept from earlier runs: as far back as either filter reaches, as far as the
        // stage reads its own input's past, and the one sample before the run that the
        // averaging starts from.
        static constexpr int historyFrames = std::max ({ Polyphase::reach (up), Polyphase::reach (down), inputHistory, 1 });

        using Rows = Polyphase::Rows<historyFrames, StageSpec::maximumRunFrames>;

        template <size_t rows>
        using Signal = typename Rows::template Signal<rows>;

        // One run of count frames: up, each frame's drive (driveOf gives four frames' from the
        // first) on both its samples, the curve from driven into shaped, and down.
        template <typename Drive, typename Shape>
        void process (const float* in, int count, Drive&& driveOf, Shape&& shape) noexcept
        {
            std::copy (in, in + count, input[0].begin() + historyFrames);
            Rows::template filter<up> (input, driven, count);

            for (int i = 0; i < count; i += Lanes::width)
            {
                const auto gain = driveOf (i);

                for (auto& row : driven)
                    Lanes::store (&row[(size_t) (historyFrames + i)], Lanes::load (&row[(size_t) (historyFrames + i)]) * gain);
            }

            shape (driven, shaped, count);
            Rows::template filter<down> (shaped, shapedDown, count);
        }

        // Where the samples one before a row's frames start: the row before, or for the first row
        // the last row of the frame before. The curve is averaged from each sample to the next.
        static const float* samplesBefore (const Signal<factor>& driven, size_t row) noexcept
        {
            return row > 0 ? &driven[row - 1][historyFrames] : &driven[factor - 1][historyFrames - 1];
        }

        // The last frames of the run become the history of the next.
        void keepHistory (int count) noexcept
        {
            Rows::keepHistory (input, count);
            Rows::keepHistory (driven, count);
            Rows::keepHistory (shaped, count);
        }

        // Frame i of the run at the frame rate, going in (or, at negative i, the frames before) and coming out.
        Lanes::Float4 inputAt (int frame) const noexcept { return Lanes::load (&input[0][(size_t) (historyFrames + frame)]); }
        Lanes::Float4 outputAt (int frame) const noexcept { return Lanes::load (&shapedDown[0][(size_t) (historyFrames + frame)]); }

        Signal<1> input;
        Signal<factor> driven, shaped;
        Signal<1> shapedDown;
    };
}
