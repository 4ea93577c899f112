#include "DiffuserStage.h"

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
}

DiffuserChain::PhaseIncrements DiffuserChain::phaseIncrements (float sampleRate) const noexcept
{
    PhaseIncrements increments {};

    for (size_t i = 0; i < numStages; ++i)
        increments[i] = stages[i].rate / sampleRate;

    return increments;
}

// Chains prepared alike whose phases agree produce the same sines for as long as they
// advance together.
bool DiffuserChain::inStepWith (const DiffuserChain& other) const noexcept
{
    for (size_t i = 0; i < numStages; ++i)
        if (stages[i].phase != other.stages[i].phase || stages[i].rate != other.stages[i].rate
            || stages[i].length != other.stages[i].length)
            return false;

    return true;
}
