#include "DiffuserStage.h"

namespace
{
    struct StageSetting
    {
        int length;
        float rate;
    };

    // Mutually prime lengths keep the stages' echoes from piling up on each other.
    constexpr std::array<StageSetting, 4> stageSettings { { { 557, 0.35f },
                                                            { 893, 0.57f },
                                                            { 1123, 0.79f },
                                                            { 1399, 1.11f } } };
}

void DiffuserStage::prepare (int newLength, float newRate)
{
    buffer.assign ((size_t) newLength, 0.0f);
    writeIndex = 0;
    length = newLength;
    phase = 0.0f;
    rate = newRate;
}

//==============================================================================
void Diffuser::prepare (DiffuserChain& chain)
{
    for (size_t i = 0; i < chain.size(); ++i)
        chain[i].prepare (stageSettings[i].length, stageSettings[i].rate);
}

Diffuser::PhaseIncrements Diffuser::phaseIncrements (const DiffuserChain& chain, float sampleRate) noexcept
{
    PhaseIncrements increments {};

    for (size_t i = 0; i < chain.size(); ++i)
        increments[i] = chain[i].rate / sampleRate;

    return increments;
}

// Chains prepared alike whose phases agree produce the same sines for as long as they
// advance together.
bool Diffuser::inStep (const DiffuserChain& a, const DiffuserChain& b) noexcept
{
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].phase != b[i].phase || a[i].rate != b[i].rate || a[i].length != b[i].length)
            return false;

    return true;
}
