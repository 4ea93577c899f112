#pragma once

#include "DelayLine.h"
#include "FastMath.h"
#include "Phase.h"
#include "StageSpec.h"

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
    void reset() noexcept;

    // The all-pass, which reads the buffer at the position its sweep gives.
    inline float allPass (float x, float gain, float sweep) noexcept;

    // The read offset a phase gives (for one stage or four at once).
    template <typename T>
    static T sweepAt (T stagePhase) noexcept
    {
        return FastMath::sin (MathConstants::twoPi * stagePhase) * sweepSamples;
    }

    bool isEmpty() const noexcept { return length <= 0; }

    static constexpr float sweepSamples = 8.0f;
};

// A channel's diffuser: its four stages in a row. A frame of the chain is split so that chains
// moving in step compute their sweeps once per frame: advance the sweep of one chain, let a
// chain in step with it follow, then run each.
//
// The sweeps' sines are exact every sweepSpan frames, and the frames between take the straight
// line between two exact ones. A stage sweeps 8 samples either way at most 1.11 times a second,
// so the line strays from the sine by at most 8 (2 pi 1.11 sweepSpan / rate)^2 / 8 samples, and
// the sine itself by its rounding (8e-7): 2.7e-5 at 22.05 kHz, 6.5e-6 at 48 kHz. The spans are
// counted from the chain's reset, so the sweeps do not depend on how the frames come in blocks.
class DiffuserChain
{
public:
    static constexpr size_t numStages = 4;
    static constexpr int sweepSpan = 16;

    // Per stage: how far its phase moves in one frame, and the read offset its sine gives.
    using PhaseIncrements = std::array<float, numStages>;
    using Sweep = std::array<float, numStages>;

    DiffuserChain();

    // Silence in every stage, and every phase and write position back at the start.
    void reset() noexcept;

    PhaseIncrements phaseIncrements (float sampleRate) const noexcept;
    bool inStepWith (const DiffuserChain& other) const noexcept;
    // The sweeps of the next count frames, one frame after another.
    void advanceSweeps (const PhaseIncrements& increments, Sweep* sweeps, int count) noexcept;
    void followSweep (const DiffuserChain& leader) noexcept;
    inline float process (float x, float gain, const Sweep& sweep) noexcept;

    const DiffuserStage& operator[] (size_t index) const noexcept { return stages[index]; }
    DiffuserStage& operator[] (size_t index) noexcept { return stages[index]; }
    static constexpr size_t size() noexcept { return numStages; }

private:
    void startSpan (Lanes::Float4 phases, Lanes::Float4 increments) noexcept;

    std::array<DiffuserStage, numStages> stages;
    // The exact sweeps at the ends of the span under way, and how many of its frames are done.
    Lanes::Float4 spanStart {}, spanEnd {};
    int framesIntoSpan = 0;
};

//==============================================================================
// The diffuser stage: each channel's chain, smearing the loop's repeats while "diffusion" is
// above its threshold; below it the chains stand still, and keep their state for when it returns.
// Its control, worked out for frames ahead of the signal, gives each frame whether it diffuses,
// its all-pass gain and each chain's sweeps. Both chains get the same settings, so once their
// phases agree they move in step, and the first chain's sweeps then serve the other as well.
class Diffuser
{
public:
    static constexpr int latencyFrames = 0;
    static constexpr float bypassThreshold = 0.001f;
    static constexpr float allPassGainPerDiffusion = 0.62f;

    using Sweep = DiffuserChain::Sweep;

    static bool isActive (float diffusion) noexcept { return diffusion > bypassThreshold; }
    static float allPassGain (float diffusion) noexcept { return diffusion * allPassGainPerDiffusion; }

    // Each frame's "diffusion" into its switch, gain and the chains' sweeps.
    struct ControlRun
    {
        const float* diffusion;
        bool* diffusing;
        float* gains;
        PerChannel<Sweep> sweeps;
        int channels, frames;
    };

    // Each channel's loop signal through its chain, by the control's rows.
    struct Run
    {
        PerChannel<const float> in;
        PerChannel<float> out;
        const bool* diffusing;
        const float* gains;
        PerChannel<const Sweep> sweeps;
        int channels, frames;
    };

    void prepare (const StageSpec& spec) noexcept
    {
        increments = chains[0].phaseIncrements (spec.rate());
        reset();
    }

    void reset() noexcept
    {
        for (auto& chain : chains)
            chain.reset();
    }

    void control (const ControlRun& run) noexcept;

    void process (const Run& run) noexcept
    {
        for (size_t c = 0; c < (size_t) run.channels; ++c)
            for (int i = 0; i < run.frames; ++i)
                run.out[c][i] = run.diffusing[i] ? processSample (c, run.in[c][i], run.gains[i], run.sweeps[c][i]) : run.in[c][i];
    }

    // One channel's sample of a diffusing frame, for the engine's frame loop, where the tone
    // envelope follows the diffused loop frame by frame.
    float processSample (size_t channel, float x, float gain, const Sweep& sweep) noexcept { return chains[channel].process (x, gain, sweep); }

private:
    friend struct EngineTestAccess;

    void advanceSweeps (const ControlRun& run, int first, int frames, bool chainsInStep) noexcept;

    std::array<DiffuserChain, StageSpec::maximumChannels> chains;
    DiffuserChain::PhaseIncrements increments {};
};

//==============================================================================
// Defined here so that the frame loop can inline them: they run eight times per stereo frame.
float DiffuserStage::allPass (float x, float gain, float sweep) noexcept
{
    const float readPosition = LineReading::wrapPosition ((float) writeIndex - (float) length * 0.5f + sweep, length);
    const float delayed = LineReading::readInterpolated (buffer.data(), length, readPosition);

    const float y = delayed - gain * x;
    buffer[(size_t) writeIndex] = y * gain + x;

    if (++writeIndex >= length)
        writeIndex = 0;

    return y;
}

float DiffuserChain::process (float x, float gain, const Sweep& sweep) noexcept
{
    for (size_t i = 0; i < numStages; ++i)
        if (! stages[i].isEmpty())
            x = stages[i].allPass (x, gain, sweep[i]);

    return x;
}
