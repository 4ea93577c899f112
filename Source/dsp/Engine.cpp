#include "Engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
    namespace P = ParameterIndex;

    const Parameters::Spec& delayTimeSpec = Parameters::table[P::delayTime];
    constexpr float maximumLoopGain = Parameters::table[P::feedback].maximum;

    bool isUsableSampleRate (double rate)
    {
        return std::isfinite (rate) && rate > 0.0 && rate <= Engine::highestSampleRate;
    }

    float finiteOrSilence (float sample) noexcept
    {
        return std::isfinite (sample) ? sample : 0.0f;
    }

    bool anyAbove (const float* values, size_t count, float threshold) noexcept
    {
        return std::any_of (values, values + count, [threshold] (float value) { return value > threshold; });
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
void Engine::prepare (double newSampleRate, int, int numChannels, const EngineSettings& settings)
{
    sampleRate = isUsableSampleRate (newSampleRate) ? (float) newSampleRate : 0.0f;
    const int lineLength = isPrepared() ? (int) (newSampleRate * delayLineSeconds) : 1;
    line.prepare (std::clamp (numChannels, 1, maximumChannels), lineLength);

    if (isPrepared())
    {
        wobble.prepare (sampleRate);
        suppression.prepare (sampleRate);
        toneEnvelope.prepare (sampleRate);
        loopFilters.prepare (newSampleRate);
        wetHighPass.prepare (newSampleRate);
        diffuserIncrements = diffusers[0].phaseIncrements (sampleRate);
    }

    reset (settings);
}

void Engine::reset (const EngineSettings& settings) noexcept
{
    line.reset();
    wobble.reset();
    suppression.reset();
    toneEnvelope.reset();
    gritStage.reset();
    shaperStage.reset();
    dry = {};
    loopFilters.reset();
    wetHighPass.reset();
    damping.reset();
    frozenLoop.reset();
    loopSignals = {};

    for (auto& diffuser : diffusers)
        diffuser.reset();

    if (isPrepared())
    {
        resetSmoothers (settings);
        loopFilters.tune (settings[P::cutoff], settings[P::hpCutoff]);
    }

    framesUntilTuning = 0;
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

    wobble.setBlock (settings[P::wowSpeed], settings[P::wowDepth]);
    damping.setCorner (settings[P::damping], sampleRate);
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
    if (! isPrepared() || line.getLength() <= 1 || numChannels <= 0)
        return;

    setBlock (settings);
    loopSignals = {};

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
    {
        channels.io[(size_t) channel] = io[channel];
        channels.line[(size_t) channel] = line.channel (channel % line.getNumChannels());
    }

    return channels;
}

// Everything in the frames ahead that the loop's own signal does not reach: the smoothed
// settings, the ducking (keyed by the dry input), the drift and wow of the read position and
// the diffusers' modulation.
void Engine::computeControl (const BlockChannels& channels, int start, int count) noexcept
{
    fillSmoothed (count);

    for (int i = 0; i < count; ++i)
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
        control.duckEnvelope[n] = suppression.follow (inputPeak, smoothed (P::release, i));

        wobble.advance();
        control.wowPhase[n] = wobble.getMainPhase();
        control.swayPhase[n] = wobble.getSwayPhase();
        control.driftWalk[n] = wobble.getDrift();

        control.diffusing[n] = Diffuser::isActive (smoothed (P::diffusion, i));
        control.diffuserGain[n] = Diffuser::allPassGain (smoothed (P::diffusion, i));
        control.inputToLoop[n] = FrozenLoop::inputToLoop (smoothed (P::freeze, i), smoothed (P::trails, i));
    }

    suppression.gains (control.duckEnvelope.data(), control.smoothed[P::duckDepth].data(), control.duckGain.data(), count);
    computeDiffuserSweeps (channels.count, count);
    computeTapPositions (count);
}

// Where each frame's tap reads, four frames at a time: every channel reads at the same
// wavering position, so the image moves as a whole.
void Engine::computeTapPositions (int count) noexcept
{
    using Lanes::load;
    const auto length = (float) line.getLength();
    // Only the shortest delays, which cannot give the loop's latency, come out later than set.
    const auto loopLatency = (float) loopLatencyFrames;
    const auto shortestTap = Lanes::splat<Lanes::Float4> (delayTimeSpec.minimum * 0.001f * sampleRate);

    for (size_t i = 0; i < (size_t) count; i += Lanes::width)
    {
        const auto written = (float) line.getWritePosition() + (float) i;
        auto framePosition = Lanes::ramp (written);
        framePosition = Lanes::select (framePosition >= length, framePosition - length, framePosition);

        const auto grit = load (&control.smoothed[P::grit][i]);
        const auto tapDistance = Lanes::max (load (&control.smoothed[P::delayTime][i]) * 0.001f * sampleRate - loopLatency, shortestTap);
        const auto drift = WowAndDrift::driftDisplacement (load (&control.driftWalk[i]), grit);
        const auto wow = wobble.wowDisplacement (load (&control.wowPhase[i]), load (&control.swayPhase[i]), tapDistance);

        const auto taps = line.taps (framePosition, tapDistance, drift, wow);
        std::memcpy (&control.readIndex[i], &taps.index, sizeof (taps.index));
        Lanes::store (&control.readFraction[i], taps.fraction);
        Lanes::store (&control.tapLag[i], taps.lag);

        const auto feedback = load (&control.smoothed[P::feedback][i]);
        Lanes::store (&control.loopGain[i], Lanes::min (Lanes::select (feedback < 0.0f, Lanes::splat<Lanes::Float4> (0.0f), feedback),
                                                        Lanes::splat<Lanes::Float4> (maximumLoopGain)));
    }
}

// The diffusers' sweeps move only while they diffuse: each stretch of diffusing frames in turn.
void Engine::computeDiffuserSweeps (int numChannels, int count) noexcept
{
    const bool chainsInStep = diffusers[0].inStepWith (diffusers[1]);

    for (int first = 0; first < count;)
    {
        int end = first;

        while (end < count && control.diffusing[(size_t) end])
            ++end;

        if (end > first)
            advanceDiffuserSweeps (first, end - first, numChannels, chainsInStep);

        first = end + 1;
    }
}

// Both chains get the same settings, so once their phases agree they move in step: the
// first chain's sweeps then serve the other as well. In mono only the first chain runs.
void Engine::advanceDiffuserSweeps (int first, int frames, int numChannels, bool chainsInStep) noexcept
{
    auto* leading = &control.sweeps[0][(size_t) first];
    diffusers[0].advanceSweeps (diffuserIncrements, leading, frames);

    if (numChannels < 2)
        return;

    if (chainsInStep)
    {
        diffusers[1].followSweep (diffusers[0]);
        std::copy (leading, leading + frames, &control.sweeps[1][(size_t) first]);
    }
    else
    {
        diffusers[1].advanceSweeps (diffuserIncrements, &control.sweeps[1][(size_t) first], frames);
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
// One run of the loop, in the order the signal meets the stages. Each stage takes the whole
// run before the next: the stages without memory take four frames at a time, and the frames
// of a stage with memory do not wait on the other stages' work.
void Engine::runLoop (const BlockChannels& channels) noexcept
{
    tapAndGrit (channels);
    readFrozenLoop (channels);
    filterDiffuseAndFollowTone (channels);
    shapeDampAndWriteBack (channels);
    mixAndLimit (channels);
}

// The tap reads the line between samples at the frame's wavering position; grit colours it.
void Engine::tapAndGrit (const BlockChannels& channels) noexcept
{
    const auto first = (size_t) run.first;
    const auto end = first + (size_t) run.length;

    for (size_t channel = 0; channel < (size_t) channels.count; ++channel)
    {
        auto& tap = run.tap[channel];

        for (size_t i = first; i < end; ++i)
            tap[i] = line.read (channels.line[channel], control.readIndex[i], control.readFraction[i]);

        gritStage.process ((int) channel, &tap[first], &control.smoothed[P::grit][first], &run.gritted[channel][first], run.length);
    }
}

// While freeze holds the loop, its tap reads where the loop's stages would have handed the
// tap on to the line, the loop's latency further back, so the frozen loop keeps its length.
void Engine::readFrozenLoop (const BlockChannels& channels) noexcept
{
    const auto first = (size_t) run.first;
    const auto end = first + (size_t) run.length;
    run.holding = anyAbove (&control.smoothed[P::freeze][first], (size_t) run.length, 0.0f);

    if (! run.holding)
    {
        frozenLoop.pause();
        return;
    }

    for (size_t i = first; i < end; ++i)
        run.frozenTapStarts[i] = frozenLoop.startsAfresh (control.smoothed[P::freeze][i]);

    const int length = line.getLength();

    for (size_t channel = 0; channel < (size_t) channels.count; ++channel)
    {
        for (size_t i = first; i < end; ++i)
        {
            const int behind = control.readIndex[i] - loopLatencyFrames;
            const int index = behind < 0 ? behind + length : behind;
            run.frozen[channel][i] = frozenLoop.read ((int) channel, channels.line[channel], length, index, control.readFraction[i], run.frozenTapStarts[i]);
        }
    }
}

// The loop's low-pass and high-pass, then the diffuser; the tone envelope follows the input
// and the diffused loop, and moves the low-pass.
void Engine::filterDiffuseAndFollowTone (const BlockChannels& channels) noexcept
{
    for (int i = run.first; i < run.first + run.length; ++i)
    {
        const auto n = (size_t) i;

        for (size_t channel = 0; channel < (size_t) channels.count; ++channel)
        {
            const auto filtered = loopFilters.process ((int) channel, run.gritted[channel][n]);
            const float loop = control.diffusing[n] ? diffusers[channel].process (filtered.highPassed, control.diffuserGain[n], control.sweeps[channel][n])
                                                    : filtered.highPassed;
            run.lowPassed[channel][n] = filtered.lowPassed;
            run.loop[channel][n] = loop;
            loopSignals[channel] = loop;
        }

        followTone (channels.count, i);
    }
}

// The feedback shaper and, while the diffuser works, damping; then each line takes its own
// dry input and its feedback, in stereo with a share of the other channel's by "width".
void Engine::shapeDampAndWriteBack (const BlockChannels& channels) noexcept
{
    const auto first = (size_t) run.first;
    const auto end = first + (size_t) run.length;

    for (size_t channel = 0; channel < (size_t) channels.count; ++channel)
        shaperStage.process ((int) channel, &run.loop[channel][first], &control.loopGain[first], &run.feedback[channel][first], run.length);

    for (size_t i = first; i < end; ++i)
        if (control.diffusing[i])
            for (size_t channel = 0; channel < (size_t) channels.count; ++channel)
                run.feedback[channel][i] = damping.process ((int) channel, run.feedback[channel][i]);

    if (run.holding)
        for (size_t channel = 0; channel < (size_t) channels.count; ++channel)
            for (size_t i = first; i < end; ++i)
                run.feedback[channel][i] = FrozenLoop::blend (run.feedback[channel][i], run.frozen[channel][i], control.smoothed[P::freeze][i]);

    for (size_t i = first; i < end; i += Lanes::width)
    {
        using Lanes::load;
        const auto inputToLoop = load (&control.inputToLoop[i]);

        if (channels.crossFeed)
        {
            const auto w = load (&control.smoothed[P::width][i]);
            const auto left = load (&run.feedback[0][i]), right = load (&run.feedback[1][i]);
            Lanes::store (&run.lineInput[0][i], (1.0f - w) * left + load (dryIntoLineAt (0, i)) * inputToLoop + right * w);
            Lanes::store (&run.lineInput[1][i], (1.0f - w) * right + load (dryIntoLineAt (1, i)) * inputToLoop + left * w);
        }
        else
        {
            for (size_t channel = 0; channel < (size_t) channels.count; ++channel)
                Lanes::store (&run.lineInput[channel][i], load (&run.feedback[channel][i]) + load (dryIntoLineAt (channel, i)) * inputToLoop);
        }
    }

    // Every tap of the run has read already, so the run goes into the lines in one piece.
    for (size_t channel = 0; channel < (size_t) channels.count; ++channel)
        line.write (channels.line[channel], &run.lineInput[channel][first], run.length);

    line.advance (run.length);
}

// What the listener hears: the low-passed tap without its offset, ducked, mixed with the dry
// input, softly limited below full scale; while the bypass lets the repeats ring out, the dry
// input as it came with the repeats on top.
void Engine::mixAndLimit (const BlockChannels& channels) noexcept
{
    const auto first = (size_t) run.first;
    const auto end = first + (size_t) run.length;
    run.ringingOut = anyAbove (&control.smoothed[P::trails][first], (size_t) run.length, 0.0f);

    for (size_t channel = 0; channel < (size_t) channels.count; ++channel)
    {
        auto& output = run.output[channel];
        auto& wet = run.wet[channel];
        wetHighPass.process ((int) channel, &run.lowPassed[channel][first], &wet[first], run.length);

        for (size_t i = first; i < end; i += Lanes::width)
        {
            using Lanes::load;
            const auto wetNow = load (&wet[i]), dryNow = load (dryAt (channel, i));
            const auto mix = load (&control.smoothed[P::dryWet][i]), duckGain = load (&control.duckGain[i]);
            const auto limited = SignalStages::softLimit (SignalStages::mixOutput (wetNow, dryNow, mix, duckGain));

            if (run.ringingOut)
                Lanes::store (&output[i], Trails::fade (limited, Trails::bypassedOutput (wetNow, dryNow, mix, duckGain), load (&control.smoothed[P::trails][i])));
            else
                Lanes::store (&output[i], limited);
        }

        std::copy (output.begin() + (std::ptrdiff_t) first, output.begin() + (std::ptrdiff_t) end, channels.io[channel] + run.blockStart);
    }
}

// The tone envelope follows the louder of the input and the loop every frame, and the low-pass
// opens with it every other frame, to the envelope as it stood a frame before: the tangent and
// two divisions of a retuning then wait on nothing the frame's own loop signal produces, so they
// run beside the frame's filtering instead of holding up the next frame.
void Engine::followTone (int numChannels, int frame) noexcept
{
    float level = control.inputPeak[(size_t) frame];

    for (size_t channel = 0; channel < (size_t) numChannels; ++channel)
        level = std::max (level, std::abs (loopSignals[channel]));

    const float envelopeBefore = toneEnvelope.getLevel();
    toneEnvelope.follow (level);

    if (--framesUntilTuning <= 0)
    {
        tuneLoopFilters (frame, envelopeBefore);
        framesUntilTuning = framesPerTuning;
    }
}

void Engine::tuneLoopFilters (int frame, float envelope) noexcept
{
    const float lowPassHz = SignalStages::lowpassCutoff (smoothed (P::delayTime, frame), smoothed (P::cutoff, frame), smoothed (P::grit, frame), envelope);
    loopFilters.tune (lowPassHz, smoothed (P::hpCutoff, frame));
}
