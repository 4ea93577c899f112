#pragma once

#include "dsp/DiffuserStage.h"
#include "dsp/SignalStages.h"

// The signal path's stages driven one call at a time, the way a test probes them: the
// processor itself works out each frame's grit setting and sweeps once for both channels.
namespace StageTestSupport
{
    inline float grit (float y, float amount) noexcept
    {
        return SignalStages::grit (y, SignalStages::GritSetting (amount));
    }

    // One stage on its own, its sweep advanced by its own rate.
    inline float process (DiffuserStage& stage, float x, float gain, float sampleRate) noexcept
    {
        if (stage.isEmpty())
            return x;

        return stage.allPass (x, gain, stage.advanceSweep (stage.rate / sampleRate));
    }

    // The whole chain for one frame; below the bypass threshold it is left frozen.
    inline float process (DiffuserChain& chain, float x, float diffusion, float sampleRate) noexcept
    {
        if (! Diffuser::isActive (diffusion))
            return x;

        const auto sweep = chain.advanceSweep (chain.phaseIncrements (sampleRate));
        return chain.process (x, Diffuser::allPassGain (diffusion), sweep);
    }
}
