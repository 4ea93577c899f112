#pragma once

#include "dsp/Engine.h"

// What the unit tests may see of the engine's state: nothing here is reachable by a host.
struct EngineTestAccess
{
    // Another seed for the drift than the fixed one every render starts from.
    static void seedDrift (Engine& e, std::int64_t seed) { e.wobble.random.seed (seed); }

    static const DelayLine& delayLine (const Engine& e) { return e.line; }

    // A copy, so that a test can step the glide without disturbing the engine; an idle
    // smoother for a parameter that does not glide.
    static LinearSmoother smoother (const Engine& e, size_t index)
    {
        if (index >= Parameters::count || ! Parameters::table[index].isSmoothed())
            return {};

        return e.smoothers[index];
    }

    // How far behind the write position the latest frame's tap reads, in samples.
    static float tapLag (const Engine& e) { return e.control.tapLag[0]; }

    static float lowPassCutoff (const Engine& e) { return e.loopFilters.getLowPassCutoff(); }
    static float highPassCutoff (const Engine& e) { return e.loopFilters.getHighPassCutoff(); }
    static float toneEnvelope (const Engine& e) { return e.toneEnvelope.getLevel(); }
    static float duckingEnvelope (const Engine& e) { return e.suppression.getEnvelope(); }
    static int duckingHoldCounter (const Engine& e) { return e.suppression.getHoldCounter(); }
    static float driftValue (const Engine& e) { return e.wobble.getDrift(); }
    static std::array<float, 2> wowPhases (const Engine& e) { return { e.wobble.getMainPhase(), e.wobble.getSwayPhase() }; }
    static std::array<float, 2> dampingStates (const Engine& e) { return { e.damping.getState (0), e.damping.getState (1) }; }
    static const DiffuserChain& firstChannelDiffuser (const Engine& e) { return e.diffusers[0]; }
    static const DiffuserChain& otherChannelsDiffuser (const Engine& e) { return e.diffusers[1]; }
};
