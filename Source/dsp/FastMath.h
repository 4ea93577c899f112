#pragma once

#include "Lanes.h"
#include "MathConstants.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// The elementary functions the signal path calls per sample, in single precision, in place of
// the C library's. Each one reduces its argument to a short interval and sums a short
// polynomial there; no table, and plain arithmetic only, so the same input gives the same bits
// on every build. The per-sample curves take a float or four floats at once (Lanes::Float4),
// lane by lane alike. Each comment states the error bound over the input range the path uses,
// against the exact value; the unit tests sweep each range against the C library's
// double-precision function and hold the bound.

namespace FastMath
{
    namespace Detail
    {
        // Adding 1.5 * 2^23 pushes every fraction out of a float's significand, so the sum
        // rounds to an integer (ties to even), for |x| < 2^22.
        template <typename T>
        T roundToInteger (T x) noexcept
        {
            constexpr float shifter = 12582912.0f;
            return (x + shifter) - shifter;
        }

        // ln 2 in two parts: the first has few enough bits that k times it is exact for |k| < 512.
        inline constexpr float ln2High = 0.693145751953125f;
        inline constexpr float ln2Low = 1.428606765330187e-6f;
        inline constexpr float log2OfE = 1.44269504f;

        // e^f - 1 for |f| <= ln (2) / 2: Taylor series to f^7, first omitted term below 6e-9 |f|.
        template <typename T>
        T expMinusOneSeries (T f) noexcept
        {
            return f + f * f * (0.5f + f * (1.66666672e-1f + f * (4.16666679e-2f + f * (8.33333377e-3f + f * (1.38888892e-3f + f * 1.98412701e-4f)))));
        }

        // e^u - 1 for -87 < u <= 0, with relative accuracy also near 0: u = k ln (2) + f, and
        // 2^k (e^f - 1) + (2^k - 1) leaves e^f - 1 untouched when k = 0.
        template <typename T>
        T expMinusOne (T u) noexcept
        {
            const T k = roundToInteger (u * log2OfE);
            const T f = (u - k * ln2High) - k * ln2Low;
            const T scale = Lanes::powerOfTwo (k);
            return scale * expMinusOneSeries (f) + (scale - 1.0f);
        }

        // sin (r) and cos (r) for |r| <= pi / 4 (and a little beyond): Taylor series to r^9 and
        // r^10, first omitted terms below 2e-9 and 1e-10.
        template <typename T>
        T sinSeries (T r) noexcept
        {
            const T r2 = r * r;
            return r + r * r2 * (-0.166666672f + r2 * (8.33333377e-3f + r2 * (-1.98412701e-4f + r2 * 2.75573188e-6f)));
        }

        template <typename T>
        T cosSeries (T r) noexcept
        {
            const T r2 = r * r;
            return 1.0f + r2 * (-0.5f + r2 * (4.16666679e-2f + r2 * (-1.38888892e-3f + r2 * (2.48015876e-5f + r2 * -2.75573188e-7f))));
        }

        // The quadrant's number as a whole number, lane by lane.
        inline int quadrantOf (float q) noexcept { return (int) q; }
        inline Lanes::Int4 quadrantOf (Lanes::Float4 q) noexcept { return __builtin_convertvector(q, Lanes::Int4); }

        // atan (w) for |w| <= 2 - sqrt (3): Taylor series to w^13, first omitted term below 3e-10.
        template <typename T>
        T atanSeries (T w) noexcept
        {
            const T w2 = w * w;
            return w + w * w2 * (-0.333333343f + w2 * (0.2f + w2 * (-0.142857149f + w2 * (0.111111112f + w2 * (-0.0909090936f + w2 * 0.0769230798f)))));
        }
    }

    // sin (x) within 1e-7 for |x| <= 2 pi: the modulation oscillators take 2 pi times a phase
    // in [0, 1). x = q pi / 2 + r with |r| <= pi / 4; q's low bits pick the series and the sign.
    template <typename T>
    T sin (T x) noexcept
    {
        using namespace Detail;
        constexpr float twoOverPi = MathConstants::twoOverPi;
        // pi / 2 in two parts, the first with few enough bits that q times it is exact.
        constexpr float halfPiHigh = 1.5703125f;
        constexpr float halfPiLow = 4.83826794897e-4f;
        const T q = roundToInteger (x * twoOverPi);
        const T r = (x - q * halfPiHigh) - q * halfPiLow;
        const auto quadrant = quadrantOf (q);
        const T value = Lanes::select ((quadrant & 1) != 0, cosSeries (r), sinSeries (r));
        return Lanes::select ((quadrant & 2) != 0, -value, value);
    }

    // tanh (x) within 2e-7 relative for every finite x; NaN gives NaN. From |x| = 9 on the
    // result is 1 rounded to float, as the C library's is.
    template <typename T>
    T tanh (T x) noexcept
    {
        const T magnitude = Lanes::abs (x);
        // The comparison lets NaN through; beyond 9, e^-2|x| no longer changes a float near 1.
        const T a = Lanes::select (magnitude > 9.0f, Lanes::splat<T> (9.0f), magnitude);
        const T e = Detail::expMinusOne (-2.0f * a);
        return Lanes::copySign (-e / (2.0f + e), x);
    }

    // tanh (x) near zero, where the feedback shaper spends most of its time, by its Taylor series
    // up to the ninth power: no exponential and no division. Within 2e-7 relative of tanh for
    // |x| up to tanhSeriesReach, where the next term is 1e-8 of it.
    inline constexpr float tanhSeriesReach = 0.25f;

    template <typename T>
    T tanhNearZero (T x) noexcept
    {
        const T x2 = x * x;
        return x * (1.0f + x2 * (-1.0f / 3.0f + x2 * (2.0f / 15.0f + x2 * (-17.0f / 315.0f + x2 * (62.0f / 2835.0f)))));
    }

    // atan (x) within 3e-7 relative for every x, infinities included; NaN gives NaN.
    template <typename T>
    T atan (T x) noexcept
    {
        using Lanes::select;
        using Lanes::splat;
        constexpr float halfPi = MathConstants::halfPi;
        constexpr float sixthPi = 0.523598776f;
        constexpr float sqrtThree = 1.73205081f;
        constexpr float tanTwelfthPi = 0.267949194f;
        const T a = Lanes::abs (x);
        // Above 1, atan (a) = pi / 2 - atan (1 / a); above tan (pi / 12), atan (u) = pi / 6 + atan (w)
        // with w = (u sqrt (3) - 1) / (u + sqrt (3)), which leaves |w| <= tan (pi / 12).
        const auto inverted = a > 1.0f;
        const T u = select (inverted, 1.0f / a, a);
        const auto shifted = u > tanTwelfthPi;
        const T w = select (shifted, (u * sqrtThree - 1.0f) / (u + sqrtThree), u);
        const T angle = select (shifted, splat<T> (sixthPi), splat<T> (0.0f)) + Detail::atanSeries (w);
        return Lanes::copySign (select (inverted, halfPi - angle, angle), x);
    }

    // tan (x) as a quotient, within 3e-7 relative once divided, for a caller that divides by it
    // anyway and so saves a division: the [5/4] Pade approximant
    // x (945 - 105 x^2 + x^4) / (945 - 420 x^2 + 15 x^4), within 1.4e-8 relative for |x| <= pi / 4,
    // and above pi / 4 its reciprocal at pi / 2 - x. For 0 <= x <= 1.5: a filter tuned to f at
    // rate fs takes x = pi f / fs, below 1.43 for every cutoff the loop filters allow (20 kHz at
    // 44.1 kHz, 0.45 fs below it). The reflection runs in double, where pi / 2 - x keeps its digits.
    struct Quotient
    {
        float numerator, denominator;
    };

    inline Quotient tanQuotient (double x) noexcept
    {
        constexpr double halfPi = MathConstants::pi / 2.0;
        const bool reflected = x > 0.5 * halfPi;
        const auto r = (float) (reflected ? halfPi - x : x);
        const float r2 = r * r;
        const float odd = r * ((1.0f - r2 * (1.0f / 9.0f)) + (r2 * r2) * (1.0f / 945.0f));
        const float even = (1.0f - r2 * (4.0f / 9.0f)) + (r2 * r2) * (1.0f / 63.0f);
        return reflected ? Quotient { even, odd } : Quotient { odd, even };
    }

    namespace Detail
    {
        // A positive normal x as 2^exponent * m with m in [sqrt (1/2), sqrt (2)), and log (m):
        // log (m) = 2 (s + s^3 / 3 + ...) with s = (m - 1) / (m + 1), |s| <= 0.172, to s^9,
        // first omitted term below 4e-10.
        template <typename T>
        struct LogParts
        {
            T exponent, logOfM;
        };

        template <typename T>
        LogParts<T> logParts (T x) noexcept
        {
            constexpr float sqrtTwo = 1.41421354f;
            const auto bits = Lanes::bitsOf (x);
            const T exponent = Lanes::toFloat ((bits >> 23) & 0xff) - 127.0f;
            const T m = Lanes::fromBits ((bits & 0x007fffff) | 0x3f800000);
            const auto above = m >= sqrtTwo;
            const T reduced = Lanes::select (above, m * 0.5f, m);
            const T s = (reduced - 1.0f) / (reduced + 1.0f);
            const T s2 = s * s;
            const T logOfM = 2.0f * s + 2.0f * s * s2 * (0.333333343f + s2 * (0.2f + s2 * (0.142857149f + s2 * 0.111111112f)));
            return { Lanes::select (above, exponent + 1.0f, exponent), logOfM };
        }
    }

    // log10 (x) within 3e-7 relative for every positive normal float.
    template <typename T>
    T log10 (T x) noexcept
    {
        constexpr float log10Of2 = 0.301029995f;
        constexpr float log10OfE = 0.434294482f;
        const auto parts = Detail::logParts (x);
        return parts.exponent * log10Of2 + parts.logOfM * log10OfE;
    }

    // log (1 + z) within 4e-7 relative for z > -1 with 1 + z a normal float, also where z is
    // tiny: the rounding of 1 + z is undone by the factor z / ((1 + z) - 1).
    template <typename T>
    T logOnePlus (T z) noexcept
    {
        constexpr float ln2 = 0.693147182f;
        const T u = 1.0f + z;
        const T uMinusOne = u - 1.0f;
        const auto parts = Detail::logParts (u);
        const T logOfU = parts.exponent * ln2 + parts.logOfM;
        const auto exact = uMinusOne == 0.0f;
        return Lanes::select (exact, z, logOfU * (z / Lanes::select (exact, Lanes::splat<T> (1.0f), uMinusOne)));
    }

    // e^u - 1 within 2e-7 relative for -87 < u <= 0, also where u is tiny.
    template <typename T>
    T expMinusOne (T u) noexcept
    {
        return Detail::expMinusOne (u);
    }

    // 10^x within 1.5e-7 relative for -37 <= x <= 38, where the result is a normal float.
    template <typename T>
    T exp10 (T x) noexcept
    {
        using namespace Detail;
        constexpr float log2Of10 = 3.32192802f;
        // log10 (2) in two parts, the first exact when multiplied by an integer below 2^10.
        constexpr float log10Of2High = 0.301025390625f;
        constexpr float log10Of2Low = 4.60503907e-6f;
        constexpr float ln10 = 2.30258512f;
        // 10^x = 2^k 10^f with k the nearest integer to x log2 (10) and |f| <= log10 (2) / 2.
        const T k = roundToInteger (x * log2Of10);
        const T f = (x - k * log10Of2High) - k * log10Of2Low;
        return Lanes::powerOfTwo (k) * (1.0f + expMinusOneSeries (f * ln10));
    }
}
