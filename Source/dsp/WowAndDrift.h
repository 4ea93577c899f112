#pragma once

#include "FastMath.h"
#include "Phase.h"
#include "StageSpec.h"

#include <array>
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
// small random drift, a leaky random walk that stays inside (-1, 1), that grows with grit. Both
// are displacements in samples, the same for every channel of a frame, so the image moves as a
// whole.
class WowAndDrift
{
public:
    static constexpr int latencyFrames = 0;

    // Every render starts from the same drift, so a re-render, a null test or a bounce of
    // the same input with the same settings gives the same samples.
    static constexpr std::int64_t driftSeed = 0x42726b77;

    // The sway of the wow's depth turns at this fraction of the wow's own speed.
    static constexpr float swayRatio = 0.163f;
    static constexpr float maximumWowSamples = 150.0f;

    // Each frame's grit amount and tap distance (how far behind the write position the tap
    // reads, in samples), into the drift's and the wow's displacement of the tap. The
    // displacements are worked out four frames at a time, so up to three past the run's end.
    struct Run
    {
        const float* gritAmounts;
        const float* tapDistances;
        float* drift;
        float* wow;
        int frames;
    };

    void prepare (const StageSpec& spec) noexcept
    {
        sampleRate = spec.rate();
        reset();
    }

    void reset() noexcept
    {
        mainPhase = swayPhase = walk = 0.0f;
        random.seed (driftSeed);
    }

    // The wow's speed and depth, from "wowSpeed" and "wowDepth".
    void setWow (float wowSpeedHz, float wowDepth) noexcept
    {
        mainIncrement = wowSpeedHz / sampleRate;
        swayIncrement = wowSpeedHz * swayRatio / sampleRate;
        depthLimit = wowDepth * maximumWowSamples;
    }

    void process (const Run& run) noexcept
    {
        for (int i = 0; i < run.frames; ++i)
            advanceSample (i);

        displace (run);
    }

    // The process in its two halves, for the engine's control loop, which moves the phases and
    // the walk frame by frame beside the other stages' recurrences so that the processor overlaps
    // them: the frame of the run one on, and then the run's displacements.
    void advanceSample (int frame) noexcept
    {
        const auto i = (size_t) frame;
        mainPhase = Phase::advance (mainPhase, mainIncrement);
        swayPhase = Phase::advance (swayPhase, swayIncrement);
        walk = nextDrift (walk, random.nextFloat());
        mainPhases[i] = mainPhase;
        swayPhases[i] = swayPhase;
        walks[i] = walk;
    }

    void displace (const Run& run) const noexcept
    {
        for (size_t i = 0; i < (size_t) run.frames; i += Lanes::width)
        {
            using Lanes::load;
            Lanes::store (run.drift + i, driftDisplacement (load (&walks[i]), load (run.gritAmounts + i)));
            Lanes::store (run.wow + i, wowDisplacement (load (&mainPhases[i]), load (&swayPhases[i]), load (run.tapDistances + i)));
        }
    }

    //==============================================================================
    static float nextDrift (float drift, float random) noexcept
    {
        return (drift + (2.0f * random - 1.0f) * 0.001f) * 0.999f;
    }

    template <typename T>
    static T driftDisplacement (T drift, T gritAmount) noexcept
    {
        return drift * gritAmount * 2.5f;
    }

    // Never more than 80 % of the tap distance, so the wow cannot swing the read point past the write point.
    template <typename T>
    static T wowDepth (T tapDistance, float depthLimit) noexcept
    {
        return Lanes::min (Lanes::min (Lanes::splat<T> (maximumWowSamples), tapDistance * 0.8f), Lanes::splat<T> (depthLimit));
    }

    template <typename T>
    static T wowDisplacement (T mainPhase, T swayPhase, T tapDistance, float depthLimit) noexcept
    {
        constexpr float twoPi = MathConstants::twoPi;
        return (FastMath::sin (twoPi * swayPhase) * 0.35f + 0.65f) * FastMath::sin (twoPi * mainPhase) * wowDepth (tapDistance, depthLimit);
    }

private:
    friend struct EngineTestAccess;

    // Without depth the wow is still, and its sines are not worth computing.
    Lanes::Float4 wowDisplacement (Lanes::Float4 main, Lanes::Float4 sway, Lanes::Float4 tapDistance) const noexcept
    {
        if (depthLimit <= 0.0f)
            return Lanes::splat<Lanes::Float4> (0.0f);

        return wowDisplacement (main, sway, tapDistance, depthLimit);
    }

    using Row = std::array<float, StageSpec::maximumRunFrames + Lanes::width>;

    DriftRandom random;
    float sampleRate = 48000.0f;
    float mainIncrement = 0.0f, swayIncrement = 0.0f, depthLimit = 0.0f;
    float mainPhase = 0.0f, swayPhase = 0.0f, walk = 0.0f;
    // Each frame's phases and walk in the run under way.
    Row mainPhases {}, swayPhases {}, walks {};
};
