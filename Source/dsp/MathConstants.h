#pragma once

// The constants the curves and filters are written with, each rounded once from pi in double.
namespace MathConstants
{
    inline constexpr double pi = 3.141592653589793;
    inline constexpr float twoPi = (float) (2.0 * pi);
    inline constexpr float halfPi = (float) (pi / 2.0);
    inline constexpr float twoOverPi = (float) (2.0 / pi);
}
