#include "OversampledShaper.h"

void OversampledShaper::reset() noexcept
{
    channels = {};
}

void OversampledShaper::process (int channel, const float* loop, const float* loopGains, float* out, int count) noexcept
{
    const auto driveOf = [loopGains] (int frame) { return Lanes::load (loopGains + frame); };
    auto& curve = channels[(size_t) channel];
    curve.process (loop, count, driveOf, shape);

    for (int i = 0; i < count; i += Lanes::width)
        Lanes::store (out + i, SignalStages::limitShapedFeedback (curve.outputAt (i)));

    curve.keepHistory (count);
}

// tanh averaged from each sample of the doubled rate to the next (Curve::samplesBefore).
void OversampledShaper::shape (const Signal<factor>& driven, Signal<factor>& shaped, int count) noexcept
{
    constexpr auto history = (size_t) Curve::historyFrames;

    for (size_t row = 0; row < (size_t) factor; ++row)
    {
        const float* previous = Curve::samplesBefore (driven, row);

        for (int i = 0; i < count; i += Lanes::width)
            Lanes::store (&shaped[row][history + (size_t) i], SignalStages::tanhAveraged (Lanes::load (&driven[row][history + (size_t) i]), Lanes::load (previous + i)));
    }
}
