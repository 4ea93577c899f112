#include "OversampledGrit.h"

void OversampledGrit::reset() noexcept
{
    channels = {};
}

void OversampledGrit::process (int channel, const float* taps, const float* amounts, float* out, int count) noexcept
{
    auto& state = channels[(size_t) channel];
    std::copy (taps, taps + count, state.clean[0].begin() + historyFrames);

    filter<upToTwice> (state.clean, state.driven, count);
    drive (state.driven, amounts, count);
    shape (state.driven, state.shaped, count);
    filter<downToFrameRate> (state.shaped, state.shapedDown, count);
    blend (state, amounts, out, count);

    keepHistory (state.clean, count);
    keepHistory (state.driven, count);
    keepHistory (state.shaped, count);
}

template <const auto& plan, size_t row, size_t inputRows, size_t... term>
Lanes::Float4 OversampledGrit::sumTerms (const Signal<inputRows>& input, int frame, std::index_sequence<term...>) noexcept
{
    constexpr auto& terms = plan[row].terms;
    return (Lanes::splat<Lanes::Float4> (0.0f) + ... + (terms[term].coefficient * Lanes::load (&input[(size_t) terms[term].row][(size_t) (frame + terms[term].offset)])));
}

template <const auto& plan, size_t inputRows, size_t outputRows, size_t... row>
void OversampledGrit::filterRows (const Signal<inputRows>& input, Signal<outputRows>& output, int count, std::index_sequence<row...>) noexcept
{
    for (int i = historyFrames; i < historyFrames + count; i += Lanes::width)
        (Lanes::store (&output[row][(size_t) i], sumTerms<plan, row> (input, i, std::make_index_sequence<(size_t) plan[row].count>())), ...);
}

template <const auto& plan, size_t inputRows, size_t outputRows>
void OversampledGrit::filter (const Signal<inputRows>& input, Signal<outputRows>& output, int count) noexcept
{
    static_assert (plan.size() == outputRows);
    filterRows<plan> (input, output, count, std::make_index_sequence<outputRows>());
}

// The last frames of the run become the history of the next.
template <size_t rows>
void OversampledGrit::keepHistory (Signal<rows>& signal, int count) noexcept
{
    for (auto& row : signal)
        std::copy (row.begin() + count, row.begin() + count + historyFrames, row.begin());
}

// Each frame's drive holds for both its samples.
void OversampledGrit::drive (Signal<factor>& driven, const float* amounts, int count) noexcept
{
    for (int i = 0; i < count; i += Lanes::width)
    {
        const auto gain = SignalStages::gritShape (Lanes::load (amounts + i)).drive;

        for (auto& row : driven)
            Lanes::store (&row[(size_t) (historyFrames + i)], Lanes::load (&row[(size_t) (historyFrames + i)]) * gain);
    }
}

// Each sample of the doubled rate with the one before it: the row before, or for the first row
// the last row of the frame before.
void OversampledGrit::shape (const Signal<factor>& driven, Signal<factor>& shaped, int count) noexcept
{
    for (size_t row = 0; row < (size_t) factor; ++row)
    {
        const float* previous = row > 0 ? &driven[row - 1][historyFrames] : &driven[factor - 1][historyFrames - 1];

        for (int i = 0; i < count; i += Lanes::width)
        {
            const auto current = Lanes::load (&driven[row][(size_t) (historyFrames + i)]);
            Lanes::store (&shaped[row][(size_t) (historyFrames + i)], SignalStages::gritCurveAveraged (current, Lanes::load (previous + i)));
        }
    }
}

// The clean tap, delayed as long as the filters take, blended with the shaped share; below the
// grit threshold the clean tap alone.
void OversampledGrit::blend (const Channel& state, const float* amounts, float* out, int count) noexcept
{
    for (int i = 0; i < count; i += Lanes::width)
    {
        const auto amount = Lanes::load (amounts + i);
        const auto shape = SignalStages::gritShape (amount);
        const auto clean = Lanes::load (&state.clean[0][(size_t) (historyFrames + i - latencyFrames)]);
        const auto curve = Lanes::load (&state.shapedDown[0][(size_t) (historyFrames + i)]);
        const auto gritted = ((1.0f - shape.blend) * clean + shape.blend * curve) * shape.makeUp;
        Lanes::store (out + i, Lanes::select (amount > SignalStages::gritBypassThreshold, gritted, clean));
    }
}
