#include "DiffuserStage.h"
#include "SignalStages.h"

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

    constexpr float sweepSamples = 8.0f;
    constexpr float allPassGainPerDiffusion = 0.62f;
}

void DiffuserStage::prepare (int newLength, float newRate)
{
    buffer.assign ((size_t) newLength, 0.0f);
    writeIndex = 0;
    length = newLength;
    phase = 0.0f;
    rate = newRate;
}

float DiffuserStage::process (float x, float gain, float sampleRate) noexcept
{
    if (isEmpty())
        return x;

    return allPass (x, gain, advanceSweep (rate / sampleRate));
}

float DiffuserStage::advanceSweep (float phaseIncrement) noexcept
{
    phase = SignalStages::advancePhase (phase, phaseIncrement);
    return std::sin (SignalStages::twoPi * phase) * sweepSamples;
}

float DiffuserStage::allPass (float x, float gain, float sweep) noexcept
{
    const float readPosition = SignalStages::wrapPosition ((float) writeIndex - (float) length * 0.5f + sweep, length);
    const float delayed = SignalStages::readInterpolated (buffer.data(), length, readPosition);

    const float y = delayed - gain * x;
    buffer[(size_t) writeIndex] = y * gain + x;

    if (++writeIndex >= length)
        writeIndex = 0;

    return y;
}

//==============================================================================
void Diffuser::prepare (DiffuserChain& chain)
{
    for (size_t i = 0; i < chain.size(); ++i)
        chain[i].prepare (stageSettings[i].length, stageSettings[i].rate);
}

float Diffuser::process (DiffuserChain& chain, float x, float diffusion, float sampleRate) noexcept
{
    if (! isActive (diffusion))
        return x;

    return process (chain, x, allPassGain (diffusion), advanceSweep (chain, phaseIncrements (chain, sampleRate)));
}

Diffuser::PhaseIncrements Diffuser::phaseIncrements (const DiffuserChain& chain, float sampleRate) noexcept
{
    PhaseIncrements increments {};

    for (size_t i = 0; i < chain.size(); ++i)
        increments[i] = chain[i].rate / sampleRate;

    return increments;
}

Diffuser::Sweep Diffuser::advanceSweep (DiffuserChain& chain, const PhaseIncrements& increments) noexcept
{
    Sweep sweep {};

    for (size_t i = 0; i < chain.size(); ++i)
        if (! chain[i].isEmpty())
            sweep[i] = chain[i].advanceSweep (increments[i]);

    return sweep;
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

void Diffuser::followSweep (DiffuserChain& follower, const DiffuserChain& leader) noexcept
{
    for (size_t i = 0; i < follower.size(); ++i)
        follower[i].phase = leader[i].phase;
}

float Diffuser::allPassGain (float diffusion) noexcept
{
    return diffusion * allPassGainPerDiffusion;
}

float Diffuser::process (DiffuserChain& chain, float x, float gain, const Sweep& sweep) noexcept
{
    for (size_t i = 0; i < chain.size(); ++i)
        if (! chain[i].isEmpty())
            x = chain[i].allPass (x, gain, sweep[i]);

    return x;
}
