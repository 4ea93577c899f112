#pragma once

#include "FastMath.h"
#include "LastResult.h"
#include "StageSpec.h"

#include <algorithm>
#include <cmath>

// The ducking of the wet signal under the player (the editor's "Suppress"): an envelope of the
// dry input's peak with a fast attack, a hold after each new peak and a release set by
// "release", and a downward compressor's gain read from it.
class Ducking
{
public:
    static constexpr int latencyFrames = 0;
    static constexpr float attackSeconds = 0.007f;
    static constexpr float holdSeconds = 0.05f;

    // Each frame's input peak (the louder channel's), release time and depth, into the frame's
    // envelope and gain. The gains are worked out four frames at a time, so up to three past the
    // run's end.
    struct Run
    {
        const float* inputPeaks;
        const float* releaseSeconds;
        const float* depths;
        float* envelopes;
        float* gains;
        int frames;
    };

    void prepare (const StageSpec& spec) noexcept
    {
        sampleRate = spec.rate();
        attack = std::exp (-1.0f / (sampleRate * attackSeconds));
        holdLength = (int) (sampleRate * holdSeconds);
        reset();
    }

    void reset() noexcept
    {
        envelope = 0.0f;
        holdCounter = 0;
        releaseMemo = {};
        lastEnvelope = lastDepth = noCurveYet();
    }

    void process (const Run& run) noexcept
    {
        for (int i = 0; i < run.frames; ++i)
            run.envelopes[i] = followSample (run.inputPeaks[i], run.releaseSeconds[i]);

        curveGains (run);
    }

    // The process in its two halves, for the engine's control loop, which follows the envelope
    // frame by frame beside the other stages' recurrences so that the processor overlaps them:
    // the envelope one frame on, and then the curve's gains for the run's envelopes.
    float followSample (float inputPeak, float releaseSeconds) noexcept
    {
        if (inputPeak > envelope)
        {
            envelope = attack * envelope + (1.0f - attack) * inputPeak;
            holdCounter = holdLength;
        }
        else if (holdCounter > 0)
        {
            --holdCounter;
        }
        else
        {
            const float release = releaseMemo (releaseCoefficient, releaseSeconds, sampleRate);
            envelope = (1.0f - release) * inputPeak + release * envelope;
        }

        return envelope;
    }

    // Between peaks the hold keeps the envelope still, and four frames that repeat the last
    // curve's arguments to the bit take its gain again.
    void curveGains (const Run& run) noexcept
    {
        using Lanes::bitsOf;
        using Lanes::load;

        for (int i = 0; i < run.frames; i += Lanes::width)
        {
            const auto fourEnvelopes = load (run.envelopes + i), depth = load (run.depths + i);

            if (Lanes::all (Lanes::both (bitsOf (fourEnvelopes) == bitsOf (lastEnvelope), bitsOf (depth) == bitsOf (lastDepth))))
            {
                Lanes::store (run.gains + i, lastGain);
                continue;
            }

            const auto fourGains = curveGain (fourEnvelopes, depth);
            Lanes::store (run.gains + i, fourGains);
            lastEnvelope = Lanes::splat<Lanes::Float4> (fourEnvelopes[Lanes::width - 1]);
            lastDepth = Lanes::splat<Lanes::Float4> (depth[Lanes::width - 1]);
            lastGain = Lanes::splat<Lanes::Float4> (fourGains[Lanes::width - 1]);
        }
    }

    //==============================================================================
    static float releaseCoefficient (float releaseSeconds, float rate) noexcept
    {
        return std::exp (-1.0f / (std::max (releaseSeconds, 0.001f) * rate));
    }

    // An envelope up to 0.03 (about -30.5 dB) lies below the curve's -30 dB threshold
    // by far more than any rounding of the logarithm, so its gain is 1 without it.
    static constexpr float envelopeBelowThreshold = 0.03f;

    // The compressor's static curve. Without depth the ratio is 1:1 and the curve gives 1 but for
    // rounding (within 3e-7), which skipping the logarithm and the power leaves out. Four frames
    // at once take the curve in every lane and then give 1 where one frame alone would have
    // skipped it.
    template <typename T>
    static T curveGain (T envelope, T depth) noexcept
    {
        using Lanes::splat;
        const auto uncompressed = Lanes::either (envelope <= envelopeBelowThreshold, depth <= 0.0f);

        if (Lanes::all (uncompressed))
            return splat<T> (1.0f);

        const T level = 20.0f * FastMath::log10 (Lanes::max (envelope, splat<T> (0.0001f)));
        const T compressed = (level + 30.0f) / (depth * depth * 19.0f + 1.0f) - 30.0f;
        const T exponent = (compressed - level) * 0.05f;

        // Below the threshold the curve is 1, and ten to the power of zero is exactly 1; with
        // little or no depth the curve often gives it.
        const auto unity = Lanes::either (uncompressed, Lanes::either (level <= -30.0f, exponent == 0.0f));

        if (Lanes::all (unity))
            return splat<T> (1.0f);

        return Lanes::select (unity, splat<T> (1.0f), FastMath::exp10 (exponent));
    }

private:
    friend struct EngineTestAccess;

    float sampleRate = 48000.0f, attack = 0.0f;
    int holdLength = 0;
    float envelope = 0.0f;
    int holdCounter = 0;
    // A pure function of values that mostly hold still from frame to frame.
    LastResult<2> releaseMemo;
    // The arguments and the gain of the last frame whose curve was worked out, in every lane;
    // before the first, arguments no envelope or depth can have.
    static Lanes::Float4 noCurveYet() noexcept { return Lanes::splat<Lanes::Float4> (-1.0f); }
    Lanes::Float4 lastEnvelope = noCurveYet(), lastDepth = noCurveYet(), lastGain {};
};
