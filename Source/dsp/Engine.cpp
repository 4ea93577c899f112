#include "Engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
    namespace P = ParameterIndex;

    const Parameters::Spec& delayTimeSpec = Parameters::table[P::delayTime];

    bool isUsableSampleRate (double rate)
    {
        return std::isfinite (rate) && rate > 0.0 && rate <= Engine::highestSampleRate;
    }

    float finiteOrSilence (float sample) noexcept
    {
        return std::isfinite (sample) ? sample : 0.0f;
    }
}

//==============================================================================
float Engine::delayTimeTarget (const EngineSettings& settings) noexcept
{
    if (settings[P::sync] <= 0.5f)
        return settings[P::delayTime];

    const auto subdivision = (size_t) std::clamp ((int) std::round (settings[P::subdivision]), 0, Subdivisions::count - 1);
    const float beatMs = 60000.0f / std::max (settings.tempo, 1.0f);
    return delayTimeSpec.clamp (beatMs * Subdivisions::quarterNotes[subdivision]);
}

bool Engine::ringsOut (const EngineSettings& settings) noexcept
{
    return settings.bypassed && settings[P::trails] > 0.5f;
}

// Where a smoother rests for these settings. A switch's smoother fades between its off and on
// at 0 and 1; the trails' fades the bypass in and out, so it heads for 1 only while the
// bypass lets the repeats ring out.
float Engine::restingValue (size_t parameter, const EngineSettings& settings) noexcept
{
    if (parameter == P::trails)
        return ringsOut (settings) ? 1.0f : 0.0f;

    if (Parameters::table[parameter].kind == Parameters::Kind::toggle)
        return settings[parameter] > 0.5f ? 1.0f : 0.0f;

    return settings[parameter];
}

//==============================================================================
void Engine::prepare (double newSampleRate, int numChannels, const EngineSettings& settings)
{
    sampleRate = isUsableSampleRate (newSampleRate) ? (float) newSampleRate : 0.0f;
    const StageSpec spec { isPrepared() ? newSampleRate : 0.0, numChannels };
    line.prepare (spec);

    if (isPrepared())
    {
        ducking.prepare (spec);
        wobble.prepare (spec);
        grit.prepare (spec);
        loopFilters.prepare (spec);
        diffuser.prepare (spec);
        toneEnvelope.prepare (spec);
        shaper.prepare (spec);
        damping.prepare (spec);
        frozenLoop.prepare (spec);
        wetHighPass.prepare (spec);
        mixAndLimit.prepare (spec);
        trails.prepare (spec);
    }

    reset (settings);
}

void Engine::reset (const EngineSettings& settings) noexcept
{
    line.reset();
    ducking.reset();
    wobble.reset();
    grit.reset();
    loopFilters.reset();
    diffuser.reset();
    toneEnvelope.reset();
    shaper.reset();
    damping.reset();
    frozenLoop.reset();
    wetHighPass.reset();
    mixAndLimit.reset();
    trails.reset();
    dry = {};

    if (isPrepared())
    {
        resetSmoothers (settings);
        loopFilters.tune (settings[P::cutoff], settings[P::hpCutoff]);
    }

    restingRowsFilled = false;
}

void Engine::resetSmoothers (const EngineSettings& settings) noexcept
{
    for (size_t i = 0; i < smoothers.size(); ++i)
        if (Parameters::table[i].isSmoothed())
            smoothers[i].reset ((int) std::floor ((double) sampleRate * Parameters::table[i].rampSeconds), restingValue (i, settings));
}

// The block's targets and per-block constants: the glides head for the new values, the wow
// takes its speed and depth, and the damping its corner.
void Engine::setBlock (const EngineSettings& settings) noexcept
{
    const float delayTarget = delayTimeTarget (settings);

    for (size_t i = 0; i < smoothers.size(); ++i)
        if (Parameters::table[i].isSmoothed())
            smoothers[i].setTarget (i == P::delayTime ? delayTarget : restingValue (i, settings));

    wobble.setWow (settings[P::wowSpeed], settings[P::wowDepth]);
    damping.setCorner (settings[P::damping]);
}

bool Engine::anySmootherGliding() const noexcept
{
    return std::any_of (smoothers.begin(), smoothers.end(), [] (const LinearSmoother& smoother) { return smoother.isGliding(); });
}

// Each smoothed parameter's value for the frames ahead. No glide starts inside a block, so
// smoothers at rest stay at their targets throughout, and their rows need filling only when
// a target has moved.
void Engine::fillSmoothed (int count) noexcept
{
    const bool gliding = anySmootherGliding();

    for (size_t p = 0; p < smoothers.size(); ++p)
    {
        if (! Parameters::table[p].isSmoothed())
            continue;

        auto& row = control.smoothed[p];

        if (gliding)
            for (int i = 0; i < count; ++i)
                row[(size_t) i] = smoothers[p].next();
        else if (! restingRowsFilled || row.front() != smoothers[p].getTarget())
            row.fill (smoothers[p].getTarget());
    }

    restingRowsFilled = ! gliding;
}

//==============================================================================
void Engine::process (float* const* io, int numChannels, int numFrames, const EngineSettings& settings) noexcept
{
    if (! isPrepared() || ! line.canTakeFrames() || numChannels <= 0)
        return;

    setBlock (settings);

    const auto channels = routeChannels (io, numChannels);

    for (int start = 0; start < numFrames; start += controlFramesAhead)
    {
        const int count = std::min (controlFramesAhead, numFrames - start);
        computeControl (channels, start, count);

        for (int done = 0; done < count; done += run.length)
        {
            run.first = done;
            run.blockStart = start + done;
            run.length = framesReadableAhead (done, count - done);
            runLoop (channels);
        }

        keepDryForTheLine (channels.count, count);
    }
}

Engine::BlockChannels Engine::routeChannels (float* const* io, int numChannels) noexcept
{
    BlockChannels channels {};
    channels.count = std::min (numChannels, maximumChannels);
    channels.crossFeed = numChannels == 2 && line.getNumChannels() >= 2;

    for (int channel = 0; channel < channels.count; ++channel)
        channels.io[(size_t) channel] = io[channel];

    return channels;
}

// Everything in the frames ahead that the loop's own signal does not reach: the smoothed
// settings, the ducking (keyed by the dry input), the diffusers' modulation, the loop's gain,
// how much input the loop takes, and where the tap reads, moved by the drift and the wow.
void Engine::computeControl (const BlockChannels& channels, int start, int count) noexcept
{
    fillSmoothed (count);
    const Ducking::Run duckingRun { control.inputPeak.data(), control.smoothed[P::release].data(), control.smoothed[P::duckDepth].data(),
                                    control.duckEnvelope.data(), control.duckGain.data(), count };
    followFrameByFrame (channels, start, duckingRun);
    ducking.curveGains (duckingRun);
    diffuser.control ({ control.smoothed[P::diffusion].data(), control.diffusing.data(), control.diffuserGain.data(), { control.sweeps[0].data(), control.sweeps[1].data() }, channels.count, count });
    OversampledShaper::loopGains (control.smoothed[P::feedback].data(), control.loopGain.data(), count);
    computeInputToLoop (count);
    computeTapPositions (count);
}

// The frames ahead of each channel's input, kept for the line and the mix, and each frame's
// louder channel, which keys the ducking and the tone envelope; the ducking's envelope and the
// wow's and drift's walk, frame by frame in one loop, so that their recurrences overlap.
void Engine::followFrameByFrame (const BlockChannels& channels, int start, const Ducking::Run& duckingRun) noexcept
{
    for (int i = 0; i < duckingRun.frames; ++i)
    {
        const auto n = (size_t) i;
        float inputPeak = 0.0f;

        for (size_t channel = 0; channel < (size_t) channels.count; ++channel)
        {
            const float sample = finiteOrSilence (channels.io[channel][start + i]);
            dry[channel][dryDelayFrames + n] = sample;
            inputPeak = std::max (inputPeak, std::abs (sample));
        }

        control.inputPeak[n] = inputPeak;
        duckingRun.envelopes[n] = ducking.followSample (inputPeak, duckingRun.releaseSeconds[n]);
        wobble.advanceSample (i);
    }
}

void Engine::computeInputToLoop (int count) noexcept
{
    for (size_t i = 0; i < (size_t) count; ++i)
        control.inputToLoop[i] = FrozenLoop::inputToLoop (control.smoothed[P::freeze][i], control.smoothed[P::trails][i]);
}

// Where each frame's tap reads, four frames at a time: every channel reads at the same
// wavering position, so the image moves as a whole. Only the shortest delays, which cannot
// give the loop's latency, come out later than set.
void Engine::computeTapPositions (int count) noexcept
{
    using Lanes::load;
    const auto length = (float) line.getLength();
    const auto loopLatency = (float) loopLatencyFrames;
    const auto shortestTap = Lanes::splat<Lanes::Float4> (delayTimeSpec.minimum * 0.001f * sampleRate);

    for (size_t i = 0; i < (size_t) count; i += Lanes::width)
        Lanes::store (&control.tapDistance[i], Lanes::max (load (&control.smoothed[P::delayTime][i]) * 0.001f * sampleRate - loopLatency, shortestTap));

    wobble.displace ({ control.smoothed[P::grit].data(), control.tapDistance.data(), control.drift.data(), control.wow.data(), count });

    for (size_t i = 0; i < (size_t) count; i += Lanes::width)
    {
        const auto written = (float) line.getWritePosition() + (float) i;
        auto framePosition = Lanes::ramp (written);
        framePosition = Lanes::select (framePosition >= length, framePosition - length, framePosition);

        const auto taps = line.taps (framePosition, load (&control.tapDistance[i]), load (&control.drift[i]), load (&control.wow[i]));
        std::memcpy (&control.readIndex[i], &taps.index, sizeof (taps.index));
        Lanes::store (&control.readFraction[i], taps.fraction);
        Lanes::store (&control.tapLag[i], taps.lag);
    }
}

// The frames of the dry input that the next frames ahead will still wait for move to the front.
void Engine::keepDryForTheLine (int numChannels, int count) noexcept
{
    for (size_t channel = 0; channel < (size_t) numChannels; ++channel)
    {
        auto& row = dry[channel];
        std::copy (row.begin() + count, row.begin() + count + dryDelayFrames, row.begin());
    }
}

// How many of the frames ahead form a run whose taps all read what was written before the
// run: a frame reads the two samples around its position, so it must lie at least two
// samples further back than the frames before it in the run have written. The first frame
// of a run always qualifies; with any delay of a millisecond or more the whole lot does.
int Engine::framesReadableAhead (int first, int count) const noexcept
{
    int length = 1;

    while (length < count && control.tapLag[(size_t) (first + length)] >= (float) (length + 2))
        ++length;

    return length;
}

//==============================================================================
template <typename Row>
PerChannel<float> Engine::rowsOf (Row& rows) noexcept
{
    return { &rows[0][(size_t) run.first], &rows[1][(size_t) run.first] };
}

template <typename Row>
PerChannel<const float> Engine::constRowsOf (const Row& rows, int frame) const noexcept
{
    return { &rows[0][(size_t) frame], &rows[1][(size_t) frame] };
}

// One run of the loop, in the order the signal meets the stages. Each stage takes the whole
// run before the next, but for the loop filters, the diffuser and the tone envelope: the
// envelope follows the diffused loop, and retunes the filters from it, sample by sample.
void Engine::runLoop (const BlockChannels& channels) noexcept
{
    const int count = channels.count, frames = run.length;
    const auto first = (size_t) run.first;

    line.read ({ &control.readIndex[first], &control.readFraction[first], rowsOf (run.tap), count, frames });
    grit.process ({ constRowsOf (run.tap, run.first), rowsOf (run.gritted), controlRow (control.smoothed[P::grit]), count, frames });
    filterDiffuseAndFollowTone (channels);
    shaper.process ({ constRowsOf (run.loop, run.first), rowsOf (run.feedback), controlRow (control.loopGain), count, frames });
    damping.process ({ rowsOf (run.feedback), &control.diffusing[first], count, frames });
    frozenLoop.process ({ { line.channel (0), line.channel (line.getNumChannels() > 1 ? 1 : 0) }, line.getLength(), &control.readIndex[first], &control.readFraction[first], loopLatencyFrames, controlRow (control.smoothed[P::freeze]), rowsOf (run.feedback), count, frames });
    writeBack (channels);
    wetHighPass.process ({ constRowsOf (run.lowPassed, run.first), rowsOf (run.wet), count, frames });
    const PerChannel<const float> dryHeard { &dry[0][dryDelayFrames + first], &dry[1][dryDelayFrames + first] };
    mixAndLimit.process ({ constRowsOf (run.wet, run.first), dryHeard, controlRow (control.smoothed[P::dryWet]), controlRow (control.duckGain), rowsOf (run.output), count, frames });
    trails.process ({ constRowsOf (run.wet, run.first), dryHeard, controlRow (control.smoothed[P::dryWet]), controlRow (control.duckGain), controlRow (control.smoothed[P::trails]), rowsOf (run.output), count, frames });

    for (size_t channel = 0; channel < (size_t) count; ++channel)
        std::copy (&run.output[channel][first], &run.output[channel][first] + frames, channels.io[channel] + run.blockStart);
}

// The loop's low-pass and high-pass, then the diffuser, a sample at a time; the tone envelope
// follows the input and the diffused loop, and moves the low-pass.
void Engine::filterDiffuseAndFollowTone (const BlockChannels& channels) noexcept
{
    for (int i = run.first; i < run.first + run.length; ++i)
    {
        const auto n = (size_t) i;
        float level = control.inputPeak[n];

        for (size_t channel = 0; channel < (size_t) channels.count; ++channel)
        {
            const auto filtered = loopFilters.processSample (channel, run.gritted[channel][n]);
            const float loop = control.diffusing[n] ? diffuser.processSample (channel, filtered.highPassed, control.diffuserGain[n], control.sweeps[channel][n])
                                                    : filtered.highPassed;
            run.lowPassed[channel][n] = filtered.lowPassed;
            run.loop[channel][n] = loop;
            level = std::max (level, std::abs (loop));
        }

        followTone (level, i);
    }
}

// The tone envelope follows the louder of the input and the loop every frame, and the low-pass
// opens with it every other frame, to the envelope as it stood a frame before: the tangent and
// two divisions of a retuning then wait on nothing the frame's own loop signal produces, so they
// run beside the frame's filtering instead of holding up the next frame.
void Engine::followTone (float level, int frame) noexcept
{
    const float envelopeBefore = toneEnvelope.getLevel();
    toneEnvelope.processSample (level);

    if (loopFilters.tuningDue())
    {
        const float lowPassHz = LoopFilters::lowPassCutoff (smoothed (P::delayTime, frame), smoothed (P::cutoff, frame), smoothed (P::grit, frame), envelopeBefore);
        loopFilters.tune (lowPassHz, smoothed (P::hpCutoff, frame));
    }
}

// Each line takes its own dry input (none while the loop is frozen or rings out) and its
// feedback, in stereo with a share of the other channel's by "width".
void Engine::writeBack (const BlockChannels& channels) noexcept
{
    const auto first = (size_t) run.first;
    const auto end = first + (size_t) run.length;

    for (size_t i = first; i < end; i += Lanes::width)
    {
        using Lanes::load;
        const auto inputToLoop = load (&control.inputToLoop[i]);

        if (channels.crossFeed)
        {
            const auto w = load (&control.smoothed[P::width][i]);
            const auto left = load (&run.feedback[0][i]), right = load (&run.feedback[1][i]);
            Lanes::store (&run.lineInput[0][i], (1.0f - w) * left + load (&dry[0][i]) * inputToLoop + right * w);
            Lanes::store (&run.lineInput[1][i], (1.0f - w) * right + load (&dry[1][i]) * inputToLoop + left * w);
        }
        else
        {
            for (size_t channel = 0; channel < (size_t) channels.count; ++channel)
                Lanes::store (&run.lineInput[channel][i], load (&run.feedback[channel][i]) + load (&dry[channel][i]) * inputToLoop);
        }
    }

    line.write ({ constRowsOf (run.lineInput, run.first), channels.count, run.length });
}
