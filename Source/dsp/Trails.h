#pragma once

// Bypass with trails: the dry input passes as it came, and the repeats already in the loop
// ring out on top of it, ducked and at the mix's share as before, while nothing new goes into
// the loop. Leaving and entering the bypass fades between this and the usual output.
namespace Trails
{
    template <typename T>
    T bypassedOutput (T wet, T dry, T mix, T duckGain) noexcept
    {
        return dry + wet * mix * duckGain;
    }

    // At bypass 0 the usual output, at 1 the bypassed one, each exactly.
    template <typename T>
    T fade (T usual, T bypassed, T bypass) noexcept
    {
        return (1.0f - bypass) * usual + bypass * bypassed;
    }
}
