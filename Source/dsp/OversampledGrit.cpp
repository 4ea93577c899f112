#include "OversampledGrit.h"

#include <optional>

void OversampledGrit::reset() noexcept
{
    channels = {};
}

void OversampledGrit::process (const Run& run) noexcept
{
    for (int channel = 0; channel < run.channels; ++channel)
        processChannel (channel, run.taps[(size_t) channel], run.amounts, run.out[(size_t) channel], run.frames);
}

void OversampledGrit::processChannel (int channel, const float* taps, const float* amounts, float* out, int count) noexcept
{
    const auto driveOf = [amounts] (int frame) { return GritCurve::shape (Lanes::load (amounts + frame)).drive; };
    auto& curve = channels[(size_t) channel];
    curve.process (taps, count, driveOf, shape);
    blend (curve, amounts, out, count);
    curve.keepHistory (count);
}

namespace
{
    using GritStep = GritCurve::Step;
    using StepWays = GritCurve::StepWays<Lanes::Float4>;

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
        static constexpr int capacity = OversampledGrit::factor * StageSpec::maximumRunFrames;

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
                const auto averages = GritCurve::averageTaking (way, a, b, a - b);

                for (int lane = 0; lane < std::min (Lanes::width, queue.count - i); ++lane)
                    *queue.destination[(size_t) (i + lane)] = averages[lane];
            }
        }

        std::array<Queue, GritCurve::stepWays> queues;
    };
}

// Each sample of the doubled rate with the one before it (Curve::samplesBefore). Gives each sample
// exactly what GritCurve::averaged gives it, without working out ways to the average
// that no lane takes.
void OversampledGrit::shape (const Signal<factor>& driven, Signal<factor>& shaped, int count) noexcept
{
    WaitingSteps waiting;

    for (size_t row = 0; row < (size_t) factor; ++row)
    {
        constexpr auto history = (size_t) Curve::historyFrames;
        const float* previous = Curve::samplesBefore (driven, row);

        for (int i = 0; i < count; i += Lanes::width)
        {
            const auto a = AveragedCurves::averagingRange (Lanes::load (&driven[row][history + (size_t) i]));
            const auto b = AveragedCurves::averagingRange (Lanes::load (previous + i));
            const auto ways = GritCurve::stepWaysOf (a, b);
            float* destination = &shaped[row][history + (size_t) i];

            if (const auto way = sharedWay (ways))
            {
                Lanes::store (destination, GritCurve::averageTaking (*way, a, b, a - b));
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
void OversampledGrit::blend (const Curve& curve, const float* amounts, float* out, int count) noexcept
{
    for (int i = 0; i < count; i += Lanes::width)
    {
        const auto amount = Lanes::load (amounts + i);
        const auto shape = GritCurve::shape (amount);
        const auto clean = curve.inputAt (i - latencyFrames);
        const auto gritted = ((1.0f - shape.blend) * clean + shape.blend * curve.outputAt (i)) * shape.makeUp;
        Lanes::store (out + i, Lanes::select (amount > GritCurve::bypassThreshold, gritted, clean));
    }
}
