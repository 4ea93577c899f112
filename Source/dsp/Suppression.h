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
        gainMemo = {};
    }

    float gain (float inputPeak, float releaseSeconds, float depth) noexcept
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

        // Between peaks the hold keeps the envelope still, and the gain with it.
        return gainMemo (SignalStages::duckingGain, envelope, depth);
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
    // Pure functions of values that mostly hold still from frame to frame.
    SignalStages::LastResult<2> releaseMemo, gainMemo;
};
