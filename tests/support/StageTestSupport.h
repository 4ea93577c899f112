#pragma once

#include "dsp/Diffuser.h"
#include "dsp/GritCurve.h"
#include "dsp/Phase.h"

// The signal path's stages driven one call at a time, the way a test probes them: the engine
// itself runs grit at twice the rate and works out each frame's sweeps once for both channels.
namespace StageTestSupport
{
    // Grit's curve at the frame rate: bypassed below its threshold, else the shape its amount gives.
    struct GritSetting
    {
        explicit GritSetting (float amount) noexcept
            : active (amount > GritCurve::bypassThreshold),
              shape (GritCurve::shape (amount))
        {
        }

        bool active;
        GritCurve::Shape shape;
    };

    inline float grit (float y, const GritSetting& setting) noexcept
    {
        if (! setting.active)
            return y;

        const auto& shape = setting.shape;
        return ((1.0f - shape.blend) * y + shape.blend * GritCurve::curve (shape.drive * y)) * shape.makeUp;
    }

    inline float grit (float y, float amount) noexcept
    {
        return grit (y, GritSetting (amount));
    }

    // The sweeps of a chain one frame on.
    inline DiffuserChain::Sweep advanceSweep (DiffuserChain& chain, const DiffuserChain::PhaseIncrements& increments) noexcept
    {
        DiffuserChain::Sweep sweep;
        chain.advanceSweeps (increments, &sweep, 1);
        return sweep;
    }

    // One stage on its own, its sweep advanced by its own rate.
    inline float process (DiffuserStage& stage, float x, float gain, float sampleRate) noexcept
    {
        if (stage.isEmpty())
            return x;

        stage.phase = Phase::advance (stage.phase, stage.rate / sampleRate);
        return stage.allPass (x, gain, DiffuserStage::sweepAt (stage.phase));
    }

    // The whole chain for one frame; below the bypass threshold it is left frozen.
    inline float process (DiffuserChain& chain, float x, float diffusion, float sampleRate) noexcept
    {
        if (! Diffuser::isActive (diffusion))
            return x;

        const auto sweep = advanceSweep (chain, chain.phaseIncrements (sampleRate));
        return chain.process (x, Diffuser::allPassGain (diffusion), sweep);
    }
}
