#include "OversampledGrit.h"

#include <optional>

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

namespace
{
    using SignalStages::GritStep;
    using StepWays = SignalStages::GritStepWays<Lanes::Float4>;

    // The one way every lane of a vector takes to its average, if they agree.
    std::optional<GritStep> sharedWay (const StepWays& ways) noexcept
    {
        for (size_t way = 0; way < ways.size(); ++way)
            if (Lanes::all (ways[way]))
                return (GritStep) way;

        return std::nullopt;
    }

    // Each lane's way as its number in GritStep: the masks are disjoint and one is always set.
    Lanes::Int4 wayNumbers (const StepWays& ways) noexcept
    {
        static_assert ((int) GritStep::shortStep == 0 && (int) GritStep::onPositiveHalf == 1 && (int) GritStep::onNegativeHalf == 2
                       && (int) GritStep::acrossZero == 3);
        return (ways[1] & 1) | (ways[2] & 2) | (ways[3] & 3);
    }

    // Steps whose neighbours in a vector take other ways to their average wait here, sorted by
    // the way they take, and are then averaged four of a kind at a time: worked out together, a
    // vector of mixed steps would take every way any of its lanes needs. Playing mostly keeps
    // four neighbours on one way; noise mixes them in almost every vector.
    class WaitingSteps
    {
    public:
        void add (int way, float a, float b, float* destination) noexcept
        {
            auto& queue = queues[(size_t) way];
            const auto n = (size_t) queue.count++;
            queue.a[n] = a;
            queue.b[n] = b;
            queue.destination[n] = destination;
        }

        void averageAll() noexcept
        {
            for (size_t way = 0; way < queues.size(); ++way)
                average ((GritStep) way, queues[way]);
        }

    private:
        static constexpr int capacity = OversampledGrit::factor * OversampledGrit::maximumFrames;

        struct Queue
        {
            std::array<float, capacity + Lanes::width> a, b;
            std::array<float*, capacity> destination;
            int count = 0;
        };

        // The last vector is filled up with copies of the last step, which take the same way.
        static void average (GritStep way, Queue& queue) noexcept
        {
            if (queue.count == 0)
                return;

            for (auto n = (size_t) queue.count; n % Lanes::width != 0; ++n)
            {
                queue.a[n] = queue.a[(size_t) queue.count - 1];
                queue.b[n] = queue.b[(size_t) queue.count - 1];
            }

            for (int i = 0; i < queue.count; i += Lanes::width)
            {
                const auto a = Lanes::load (&queue.a[(size_t) i]), b = Lanes::load (&queue.b[(size_t) i]);
                const auto averages = SignalStages::gritAverageTaking (way, a, b, a - b);

                for (int lane = 0; lane < std::min (Lanes::width, queue.count - i); ++lane)
                    *queue.destination[(size_t) (i + lane)] = averages[lane];
            }
        }

        std::array<Queue, SignalStages::gritStepWays> queues;
    };
}

// Each sample of the doubled rate with the one before it: the row before, or for the first row
// the last row of the frame before. Gives each sample exactly what SignalStages::gritCurveAveraged
// gives it, without working out ways to the average that no lane takes.
void OversampledGrit::shape (const Signal<factor>& driven, Signal<factor>& shaped, int count) noexcept
{
    WaitingSteps waiting;

    for (size_t row = 0; row < (size_t) factor; ++row)
    {
        const float* previous = row > 0 ? &driven[row - 1][historyFrames] : &driven[factor - 1][historyFrames - 1];

        for (int i = 0; i < count; i += Lanes::width)
        {
            const auto a = SignalStages::gritAveragingRange (Lanes::load (&driven[row][(size_t) (historyFrames + i)]));
            const auto b = SignalStages::gritAveragingRange (Lanes::load (previous + i));
            const auto ways = SignalStages::gritStepWaysOf (a, b);
            float* destination = &shaped[row][(size_t) (historyFrames + i)];

            if (const auto way = sharedWay (ways))
            {
                Lanes::store (destination, SignalStages::gritAverageTaking (*way, a, b, a - b));
                continue;
            }

            const auto way = wayNumbers (ways);

            for (int lane = 0; lane < Lanes::width; ++lane)
                waiting.add (way[lane], a[lane], b[lane], destination + lane);
        }
    }

    waiting.averageAll();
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
