#pragma once

#include "SignalStages.h"

#include <cstdint>

// The drift's random numbers: a 48-bit linear congruential generator (the constants of
// java.util.Random, which JUCE's Random uses too), uniform in [0, 1).
class DriftRandom
{
public:
    void seed (std::int64_t value) noexcept { state = value; }

    float nextFloat() noexcept
    {
        state = (std::int64_t) ((((std::uint64_t) state * 0x5deece66dULL) + 11) & 0xffffffffffffULL);
        const auto bits = (std::uint32_t) (int) (state >> 16);
        const float result = (float) bits / 4294967296.0f;
        // Rounding can carry the largest values up to 1, which the walk's range excludes.
        return result == 1.0f ? 0.99999988f : result;
    }

private:
    std::int64_t state = 0;
};

// The wavering of the read position: a wow whose depth sways with a slower oscillator, and a
// small random drift that grows with grit. Both are displacements in samples, the same for
// every channel of a frame, so the image moves as a whole.
class WowAndDrift
{
public:
    // Every render starts from the same drift, so a re-render, a null test or a bounce of
    // the same input with the same settings gives the same samples.
    static constexpr std::int64_t driftSeed = 0x42726b77;

    void prepare (float newSampleRate) noexcept { sampleRate = newSampleRate; }

    void reset() noexcept
    {
        mainPhase = swayPhase = drift = 0.0f;
        random.seed (driftSeed);
    }

    void setBlock (float wowSpeedHz, float wowDepth) noexcept
    {
        mainIncrement = wowSpeedHz / sampleRate;
        swayIncrement = wowSpeedHz * swayRatio / sampleRate;
        depthLimit = wowDepth * SignalStages::maximumWowSamples;
    }

    void advance() noexcept
    {
        mainPhase = SignalStages::advancePhase (mainPhase, mainIncrement);
        swayPhase = SignalStages::advancePhase (swayPhase, swayIncrement);
        drift = SignalStages::nextDrift (drift, random.nextFloat());
    }

    // The drift's displacement of the tap, for the walk's value at a frame.
    template <typename T>
    static T driftDisplacement (T walk, T gritAmount) noexcept
    {
        return SignalStages::driftDisplacement (walk, gritAmount);
    }

    // The wow's displacement of the tap, for the phases at a frame. Without depth the wow is
    // still, and its sines are not worth computing.
    template <typename T>
    T wowDisplacement (T main, T sway, T tapDistance) const noexcept
    {
        if (depthLimit <= 0.0f)
            return Lanes::splat<T> (0.0f);

        return SignalStages::wowDisplacement (main, sway, tapDistance, depthLimit);
    }

    float getMainPhase() const noexcept { return mainPhase; }
    float getSwayPhase() const noexcept { return swayPhase; }
    float getDrift() const noexcept { return drift; }

    // The sway of the wow's depth turns at this fraction of the wow's own speed.
    static constexpr float swayRatio = 0.163f;

private:
    friend struct EngineTestAccess;

    DriftRandom random;
    float sampleRate = 48000.0f;
    float mainIncrement = 0.0f, swayIncrement = 0.0f, depthLimit = 0.0f;
    float mainPhase = 0.0f, swayPhase = 0.0f, drift = 0.0f;
};
