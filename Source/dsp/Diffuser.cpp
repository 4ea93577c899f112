#include "Diffuser.h"

#include <algorithm>

namespace
{
    struct StageSetting
    {
        int length;
        float rate;
    };

    // Mutually prime lengths keep the stages' echoes from piling up on each other.
    constexpr std::array<StageSetting, DiffuserChain::numStages> stageSettings { { { 557, 0.35f },
                                                                                   { 893, 0.57f },
                                                                                   { 1123, 0.79f },
                                                                                   { 1399, 1.11f } } };
}

void DiffuserStage::prepare (int newLength, float newRate)
{
    buffer.assign ((size_t) newLength, 0.0f);
    length = newLength;
    rate = newRate;
    reset();
}

void DiffuserStage::reset() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
    phase = 0.0f;
}

//==============================================================================
// The stages' lengths do not depend on the sample rate, so their buffers are allocated once.
DiffuserChain::DiffuserChain()
{
    for (size_t i = 0; i < numStages; ++i)
        stages[i].prepare (stageSettings[i].length, stageSettings[i].rate);
}

void DiffuserChain::reset() noexcept
{
    for (auto& stage : stages)
        stage.reset();

    spanStart = spanEnd = Lanes::Float4 {};
    framesIntoSpan = 0;
}

DiffuserChain::PhaseIncrements DiffuserChain::phaseIncrements (float sampleRate) const noexcept
{
    PhaseIncrements increments {};

    for (size_t i = 0; i < numStages; ++i)
        increments[i] = stages[i].rate / sampleRate;

    return increments;
}

// Chains prepared alike whose phases and spans agree produce the same sweeps for as long as they
// advance together.
bool DiffuserChain::inStepWith (const DiffuserChain& other) const noexcept
{
    for (size_t i = 0; i < numStages; ++i)
        if (stages[i].phase != other.stages[i].phase || stages[i].rate != other.stages[i].rate
            || stages[i].length != other.stages[i].length)
            return false;

    return framesIntoSpan == other.framesIntoSpan && Lanes::all (spanStart == other.spanStart) && Lanes::all (spanEnd == other.spanEnd);
}

void DiffuserChain::followSweep (const DiffuserChain& leader) noexcept
{
    for (size_t i = 0; i < numStages; ++i)
        stages[i].phase = leader.stages[i].phase;

    spanStart = leader.spanStart;
    spanEnd = leader.spanEnd;
    framesIntoSpan = leader.framesIntoSpan;
}

// The span's end is worked out from its start, as many frames on as the span is long.
void DiffuserChain::startSpan (Lanes::Float4 phases, Lanes::Float4 increments) noexcept
{
    for (int n = 0; n < sweepSpan; ++n)
        phases = Phase::advance (phases, increments);

    spanStart = spanEnd;
    spanEnd = DiffuserStage::sweepAt (phases);

    for (size_t i = 0; i < numStages; ++i)
        if (stages[i].isEmpty())
            spanEnd[i] = 0.0f;
}

void DiffuserChain::advanceSweeps (const PhaseIncrements& increments, Sweep* sweeps, int count) noexcept
{
    static_assert (numStages == Lanes::width);
    constexpr float framesToSpanFraction = 1.0f / (float) sweepSpan;
    Lanes::Float4 phases {}, steps {};

    // An empty stage never moves.
    for (size_t i = 0; i < numStages; ++i)
    {
        phases[i] = stages[i].phase;
        steps[i] = stages[i].isEmpty() ? 0.0f : increments[i];
    }

    for (int n = 0; n < count; ++n)
    {
        if (framesIntoSpan == 0)
            startSpan (phases, steps);

        phases = Phase::advance (phases, steps);
        ++framesIntoSpan;
        Lanes::store (sweeps[n].data(), spanStart + (spanEnd - spanStart) * ((float) framesIntoSpan * framesToSpanFraction));

        if (framesIntoSpan == sweepSpan)
            framesIntoSpan = 0;
    }

    for (size_t i = 0; i < numStages; ++i)
        stages[i].phase = phases[i];
}

//==============================================================================
// The sweeps move only while the chains diffuse: each stretch of diffusing frames in turn.
void Diffuser::control (const ControlRun& run) noexcept
{
    for (int i = 0; i < run.frames; ++i)
    {
        run.diffusing[i] = isActive (run.diffusion[i]);
        run.gains[i] = allPassGain (run.diffusion[i]);
    }

    const bool chainsInStep = chains[0].inStepWith (chains[1]);

    for (int first = 0; first < run.frames;)
    {
        int end = first;

        while (end < run.frames && run.diffusing[end])
            ++end;

        if (end > first)
            advanceSweeps (run, first, end - first, chainsInStep);

        first = end + 1;
    }
}

// In mono only the first chain runs.
void Diffuser::advanceSweeps (const ControlRun& run, int first, int frames, bool chainsInStep) noexcept
{
    auto* leading = run.sweeps[0] + first;
    chains[0].advanceSweeps (increments, leading, frames);

    if (run.channels < 2)
        return;

    if (chainsInStep)
    {
        chains[1].followSweep (chains[0]);
        std::copy (leading, leading + frames, run.sweeps[1] + first);
    }
    else
    {
        chains[1].advanceSweeps (increments, run.sweeps[1] + first, frames);
    }
}
