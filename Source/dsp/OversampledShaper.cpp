/*
 * Runs each channel's loop signal through tanh at twice the frame rate and limits what comes back
 * down. Callers turn feedback settings into loop gains first, then pass those to process, which
 * shares them between channels while each channel keeps its own filter history.
 */
#include "OversampledShaper.h"

#include "ParameterTable.h"

void OversampledShaper::reset() noexcept
{
    channels = {};
}

void OversampledShaper::loopGains (const float* feedback, float* gains, int count) noexcept
{
    constexpr float maximumLoopGain = Parameters::table[ParameterIndex::feedback].maximum;
    const auto none = Lanes::splat<Lanes::Float4> (0.0f), most = Lanes::splat<Lanes::Float4> (maximumLoopGain);

    for (int i = 0; i < count; i += Lanes::width)
    {
        // Four settings at once: -0.1 becomes 0, and one above the table's maximum becomes that
        // maximum.
        const auto setting = Lanes::load (feedback + i);
        Lanes::store (gains + i, Lanes::min (Lanes::select (setting < 0.0f, none, setting), most));
    }
}

void OversampledShaper::process (const Run& run) noexcept
{
    for (int channel = 0; channel < run.channels; ++channel)
        processChannel (channel, run.loop[(size_t) channel], run.loopGains, run.out[(size_t) channel], run.frames);
}

void OversampledShaper::processChannel (int channel, const float* loop, const float* loopGains, float* out, int count) noexcept
{
    const auto driveOf = [loopGains] (int frame) { return Lanes::load (loopGains + frame); };
    auto& curve = channels[(size_t) channel];
    curve.process (loop, count, driveOf, shape);

    // Writes whole vectors, so a count of 5 fills eight frames and out needs room for them.
    for (int i = 0; i < count; i += Lanes::width)
        Lanes::store (out + i, ShaperCurve::limitShapedFeedback (curve.outputAt (i)));

    // Moves the run's tail to the front, where the next run's filters and first averaged step read
    // it; skipping it would break the signal between runs.
    curve.keepHistory (count);
}

// tanh averaged from each sample of the doubled rate to the next (Curve::samplesBefore).
void OversampledShaper::shape (const Signal<factor>& driven, Signal<factor>& shaped, int count) noexcept
{
    constexpr auto history = (size_t) Curve::historyFrames;

    for (size_t row = 0; row < (size_t) factor; ++row)
    {
        const float* previous = Curve::samplesBefore (driven, row);

        // Reads only driven, so row 1 still finds row 0 unshaped.
        for (int i = 0; i < count; i += Lanes::width)
            Lanes::store (&shaped[row][history + (size_t) i], ShaperCurve::tanhAveraged (Lanes::load (&driven[row][history + (size_t) i]), Lanes::load (previous + i)));
    }
}
