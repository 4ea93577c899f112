#pragma once

#include <cmath>

// How loud the input and the loop are, with a fast attack and a slow release: it opens the
// loop's low-pass while signal is present.
class ToneEnvelope
{
public:
    void prepare (float sampleRate) noexcept
    {
        attack = std::exp (-1.0f / (sampleRate * attackSeconds));
        release = std::exp (-1.0f / (sampleRate * releaseSeconds));
    }

    void reset() noexcept { level = 0.0f; }

    float follow (float input) noexcept
    {
        const float coefficient = input > level ? attack : release;
        level = input * (1.0f - coefficient) + level * coefficient;
        return level;
    }

    float getLevel() const noexcept { return level; }

    static constexpr float attackSeconds = 0.005f;
    static constexpr float releaseSeconds = 0.25f;

private:
    float attack = 0.0f, release = 0.0f, level = 0.0f;
};
