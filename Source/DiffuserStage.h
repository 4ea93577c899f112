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
};

using DiffuserChain = std::array<DiffuserStage, 4>;

namespace Diffuser
{
    inline constexpr float bypassThreshold = 0.001f;

    void prepare (DiffuserChain& chain);

    // Passes x through all four stages; below the bypass threshold the chain is left frozen.
    float process (DiffuserChain& chain, float x, float diffusion, float sampleRate) noexcept;
}
