#pragma once

#include "SignalStages.h"

#include <cmath>

// The ducking of the wet signal under the player: an envelope of the dry input's peak with
// a fast attack, a hold after each new peak and a release set by "release", and a downward
// compressor's gain read from it.
class Suppression
{
public:
    void prepare (float newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        attack = std::exp (-1.0f / (sampleRate * attackSeconds));
        holdLength = (int) (sampleRate * holdSeconds);
    }

    void reset() noexcept
    {
        envelope = 0.0f;
        holdCounter = 0;
        releaseMemo = {};
        lastEnvelope = lastDepth = noCurveYet();
    }

    // The envelope one frame on.
    float follow (float inputPeak, float releaseSeconds) noexcept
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
            const float release = releaseMemo (SignalStages::duckReleaseCoefficient, releaseSeconds, sampleRate);
            envelope = (1.0f - release) * inputPeak + release * envelope;
        }

        return envelope;
    }

    // The curve's gains for count frames' envelopes and depths, four frames at a time. Between
    // peaks the hold keeps the envelope still, and four frames that repeat the last curve's
    // arguments to the bit take its gain again.
    void gains (const float* envelopes, const float* depths, float* frameGains, int count) noexcept
    {
        using Lanes::bitsOf;
        using Lanes::load;

        for (int i = 0; i < count; i += Lanes::width)
        {
            const auto fourEnvelopes = load (envelopes + i), depth = load (depths + i);

            if (Lanes::all (Lanes::both (bitsOf (fourEnvelopes) == bitsOf (lastEnvelope), bitsOf (depth) == bitsOf (lastDepth))))
            {
                Lanes::store (frameGains + i, lastGain);
                continue;
            }

            const auto fourGains = SignalStages::duckingGain (fourEnvelopes, depth);
            Lanes::store (frameGains + i, fourGains);
            lastEnvelope = Lanes::splat<Lanes::Float4> (fourEnvelopes[Lanes::width - 1]);
            lastDepth = Lanes::splat<Lanes::Float4> (depth[Lanes::width - 1]);
            lastGain = Lanes::splat<Lanes::Float4> (fourGains[Lanes::width - 1]);
        }
    }

    float getEnvelope() const noexcept { return envelope; }
    int getHoldCounter() const noexcept { return holdCounter; }

    static constexpr float attackSeconds = 0.007f;
    static constexpr float holdSeconds = 0.05f;

private:
    float sampleRate = 48000.0f, attack = 0.0f;
    int holdLength = 0;
    float envelope = 0.0f;
    int holdCounter = 0;
    // A pure function of values that mostly hold still from frame to frame.
    SignalStages::LastResult<2> releaseMemo;
    // The arguments and the gain of the last frame whose curve was worked out, in every lane;
    // before the first, arguments no envelope or depth can have.
    static Lanes::Float4 noCurveYet() noexcept { return Lanes::splat<Lanes::Float4> (-1.0f); }
    Lanes::Float4 lastEnvelope = noCurveYet(), lastDepth = noCurveYet(), lastGain {};
};
