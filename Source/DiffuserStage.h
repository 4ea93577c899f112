#pragma once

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
    float process (float x, float gain, float sampleRate) noexcept;

    // process() in its two halves: the modulation, which depends on nothing but the phase,
    // and the all-pass itself, which reads the buffer at the swept position.
    float advanceSweep (float phaseIncrement) noexcept;
    float allPass (float x, float gain, float sweep) noexcept;

    bool isEmpty() const noexcept   { return length <= 0; }
};

using DiffuserChain = std::array<DiffuserStage, 4>;

namespace Diffuser
{
    inline constexpr float bypassThreshold = 0.001f;

    inline bool isActive (float diffusion) noexcept    { return diffusion > bypassThreshold; }

    // Per stage: how far its phase moves in one frame, and the read offset its sine gives.
    using PhaseIncrements = std::array<float, 4>;
    using Sweep = std::array<float, 4>;

    void prepare (DiffuserChain& chain);

    // Passes x through all four stages; below the bypass threshold the chain is left frozen.
    float process (DiffuserChain& chain, float x, float diffusion, float sampleRate) noexcept;

    // The same, split so that chains moving in step compute their sines once per frame:
    // advance the sweep of one chain, let a chain in step with it follow, then run each.
    PhaseIncrements phaseIncrements (const DiffuserChain& chain, float sampleRate) noexcept;
    Sweep advanceSweep (DiffuserChain& chain, const PhaseIncrements& increments) noexcept;
    bool inStep (const DiffuserChain& a, const DiffuserChain& b) noexcept;
    void followSweep (DiffuserChain& follower, const DiffuserChain& leader) noexcept;
    float allPassGain (float diffusion) noexcept;
    float process (DiffuserChain& chain, float x, float gain, const Sweep& sweep) noexcept;
}
