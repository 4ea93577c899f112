#pragma once

#include "dsp/Engine.h"

// What the unit tests may see of the engine's and its stages' state: nothing here is reachable
// by a host.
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

    static float lowPassCutoff (const Engine& e) { return e.loopFilters.lowPass.getCutoff(); }
    static float highPassCutoff (const Engine& e) { return e.loopFilters.highPass.getCutoff(); }
    static float toneEnvelope (const Engine& e) { return e.toneEnvelope.getLevel(); }
    static float duckingEnvelope (const Engine& e) { return e.ducking.envelope; }
    static int duckingHoldCounter (const Engine& e) { return e.ducking.holdCounter; }
    static float driftValue (const Engine& e) { return e.wobble.walk; }
    static std::array<float, 2> wowPhases (const Engine& e) { return { e.wobble.mainPhase, e.wobble.swayPhase }; }
    static std::array<float, 2> dampingStates (const Engine& e) { return e.damping.states; }
    static const DiffuserChain& firstChannelDiffuser (const Engine& e) { return e.diffuser.chains[0]; }
    static const DiffuserChain& otherChannelsDiffuser (const Engine& e) { return e.diffuser.chains[1]; }
};
