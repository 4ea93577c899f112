#pragma once

#include "SignalStages.h"

#include <array>
#include <vector>

// One modulated Schroeder all-pass of the diffuser; four of them in a row smear each repeat.
struct DiffuserStage
{
    std::vector<float> buffer;
    int writeIndex = 0;
    int length = 0;
    float phase = 0.0f;
    float rate = 0.0f;

    void prepare (int newLength, float newRate);

    // A stage's work in its two halves: the modulation, which depends on nothing but the
    // phase, and the all-pass itself, which reads the buffer at the swept position.
    inline float advanceSweep (float phaseIncrement) noexcept;
    inline float allPass (float x, float gain, float sweep) noexcept;

    bool isEmpty() const noexcept   { return length <= 0; }

    static constexpr float sweepSamples = 8.0f;
};

using DiffuserChain = std::array<DiffuserStage, 4>;

namespace Diffuser
{
    inline constexpr float bypassThreshold = 0.001f;
    inline constexpr float allPassGainPerDiffusion = 0.62f;

    inline bool isActive (float diffusion) noexcept        { return diffusion > bypassThreshold; }
    inline float allPassGain (float diffusion) noexcept    { return diffusion * allPassGainPerDiffusion; }

    // Per stage: how far its phase moves in one frame, and the read offset its sine gives.
    using PhaseIncrements = std::array<float, 4>;
    using Sweep = std::array<float, 4>;

    void prepare (DiffuserChain& chain);

    // A frame of the chain, split so that chains moving in step compute their sines once per
    // frame: advance the sweep of one chain, let a chain in step with it follow, then run each.
    PhaseIncrements phaseIncrements (const DiffuserChain& chain, float sampleRate) noexcept;
    bool inStep (const DiffuserChain& a, const DiffuserChain& b) noexcept;
    inline Sweep advanceSweep (DiffuserChain& chain, const PhaseIncrements& increments) noexcept;
    inline void followSweep (DiffuserChain& follower, const DiffuserChain& leader) noexcept;
    inline float process (DiffuserChain& chain, float x, float gain, const Sweep& sweep) noexcept;
}

//==============================================================================
// Defined here so that the frame loop can inline them: they run eight times per stereo frame.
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

Diffuser::Sweep Diffuser::advanceSweep (DiffuserChain& chain, const PhaseIncrements& increments) noexcept
{
    Sweep sweep {};

    for (size_t i = 0; i < chain.size(); ++i)
        if (! chain[i].isEmpty())
            sweep[i] = chain[i].advanceSweep (increments[i]);

    return sweep;
}

void Diffuser::followSweep (DiffuserChain& follower, const DiffuserChain& leader) noexcept
{
    for (size_t i = 0; i < follower.size(); ++i)
        follower[i].phase = leader[i].phase;
}

float Diffuser::process (DiffuserChain& chain, float x, float gain, const Sweep& sweep) noexcept
{
    for (size_t i = 0; i < chain.size(); ++i)
        if (! chain[i].isEmpty())
            x = chain[i].allPass (x, gain, sweep[i]);

    return x;
}
