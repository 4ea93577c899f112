#pragma once

#include "Lanes.h"

// The phase of an oscillator, in [0, 1): one frame on, for one oscillator or four at once.
namespace Phase
{
    template <typename T>
    T advance (T phase, T increment) noexcept
    {
        phase = phase + increment;
        return Lanes::select (phase >= 1.0f, phase - 1.0f, phase);
    }
}
