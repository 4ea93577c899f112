#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// The elementary functions of the signal path, in place of the C library's.
//
// Each one reduces its argument to a short interval, sums a truncated series there in double
// precision and rounds to float once. The series stop where their remainder is below 1e-10
// of the result, far under a float's resolution (6e-8), so every result is the correctly
// rounded float or its neighbour: "within 1 ulp" below means within one unit in the last
// place of the exact value, and at most one ulp from the C library's float function.
// Each comment names the input range over which that holds; the unit tests sweep each range
// against the C library, edges included. Plain arithmetic only, so the same input gives the
// same bits on every build.
namespace FastMath
{
    namespace Detail
    {
        inline constexpr double halfPi = 1.5707963267948966;
        inline constexpr double halfPiTail = 6.123233995736766e-17; // pi / 2 - halfPi
        inline constexpr double twoOverPi = 0.6366197723675814;
        inline constexpr double ln2 = 0.6931471803691238;         // 32 significant bits: k * ln2 is exact
        inline constexpr double ln2Tail = 1.9082149292705877e-10; // log (2) - ln2
        inline constexpr double logOf2 = 0.6931471805599453;
        inline constexpr double log2OfE = 1.4426950408889634;
        inline constexpr double log2Of10 = 3.321928094887362;
        inline constexpr double log10OfE = 0.4342944819032518;
        inline constexpr double sqrtTwo = 1.4142135623730951;
        inline constexpr double sqrtThree = 1.7320508075688772;
        inline constexpr double sixthPi = 0.5235987755982988;
        inline constexpr double tanTwelfthPi = 0.2679491924311227; // 2 - sqrt (3)

        // Adding 1.5 * 2^52 pushes every fraction out of a double's significand, so the sum
        // is rounded to an integer (ties to even) and its low bits hold that integer.
        inline constexpr double integerShifter = 6755399441055744.0;

        inline std::uint64_t bitsOf (double value) noexcept
        {
            std::uint64_t bits;
            std::memcpy (&bits, &value, sizeof (bits));
            return bits;
        }

        inline double doubleFromBits (std::uint64_t bits) noexcept
        {
            double value;
            std::memcpy (&value, &bits, sizeof (value));
            return value;
        }

        // An integer and its power of two, for |value| < 1022 (no conversion to int, so a
        // non-finite value gives some number rather than undefined behaviour).
        struct RoundedExponent
        {
            double integer, powerOfTwo;
        };

        inline RoundedExponent roundExponent (double value) noexcept
        {
            const double shifted = value + integerShifter;
            const std::uint64_t biased = (bitsOf (shifted) + 1023u) << 52;
            return { shifted - integerShifter, doubleFromBits (biased) };
        }

        // sin and cos of r for |r| <= pi / 4: Taylor series to r^11 and r^12, whose first
        // omitted terms are below 7e-12 and 4e-13.
        inline double sinSeries (double r) noexcept
        {
            const double r2 = r * r;
            return r + r * r2 * (-1.6666666666666666e-1 + r2 * (8.3333333333333332e-3 + r2 * (-1.9841269841269841e-4 + r2 * (2.7557319223985893e-6 + r2 * (-2.5052108385441720e-8 + r2 * 1.6059043836821613e-10)))));
        }

        inline double cosSeries (double r) noexcept
        {
            const double r2 = r * r;
            return 1.0 + r2 * (-0.5 + r2 * (4.1666666666666664e-2 + r2 * (-1.3888888888888889e-3 + r2 * (2.4801587301587302e-5 + r2 * (-2.7557319223985888e-7 + r2 * 2.0876756987868100e-9)))));
        }

        // exp (f) - 1 for |f| <= log (2) / 2: Taylor series to f^10, first omitted term below 3e-13 * |f|.
        inline double expMinusOneSeries (double f) noexcept
        {
            return f + f * f * (0.5 + f * (1.6666666666666666e-1 + f * (4.1666666666666664e-2 + f * (8.3333333333333332e-3 + f * (1.3888888888888889e-3 + f * (1.9841269841269841e-4 + f * (2.4801587301587302e-5 + f * (2.7557319223985893e-6 + f * 2.7557319223985888e-7))))))));
        }

        // exp (u) - 1 for -1022 * log (2) < u < 1023 * log (2), with relative accuracy also near
        // u = 0: u = k log (2) + f, and 2^k (e^f - 1) + (2^k - 1) leaves e^f - 1 untouched when k = 0.
        inline double expMinusOne (double u) noexcept
        {
            const auto k = roundExponent (u * log2OfE);
            const double f = (u - k.integer * ln2) - k.integer * ln2Tail;
            return k.powerOfTwo * expMinusOneSeries (f) + (k.powerOfTwo - 1.0);
        }

        // atan (w) for |w| <= 2 - sqrt (3): Taylor series to w^15, first omitted term below 1.2e-11.
        inline double atanSeries (double w) noexcept
        {
            const double w2 = w * w;
            return w + w * w2 * (-1.0 / 3.0 + w2 * (1.0 / 5.0 + w2 * (-1.0 / 7.0 + w2 * (1.0 / 9.0 + w2 * (-1.0 / 11.0 + w2 * (1.0 / 13.0 + w2 * (-1.0 / 15.0)))))));
        }

        // log (m) for m in [sqrt (1/2), sqrt (2)]: with s = (m - 1) / (m + 1), |s| <= 0.172, the
        // series 2 (s + s^3 / 3 + ...) to s^13, first omitted term below 5e-13.
        inline double logSeries (double m) noexcept
        {
            const double s = (m - 1.0) / (m + 1.0);
            const double s2 = s * s;
            return 2.0 * s + 2.0 * s * s2 * (1.0 / 3.0 + s2 * (1.0 / 5.0 + s2 * (1.0 / 7.0 + s2 * (1.0 / 9.0 + s2 * (1.0 / 11.0 + s2 * (1.0 / 13.0))))));
        }
    }

    //==============================================================================
    // sin (x) within 1 ulp for |x| <= 2 pi (the modulation sines take 2 pi times a phase in [0, 1)).
    inline float sin (float x) noexcept
    {
        using namespace Detail;
        const double a = x;
        // a = quadrant * pi / 2 + r with |r| <= pi / 4; the quadrant's low bits pick the series and sign.
        const double shifted = a * twoOverPi + integerShifter;
        const double quadrant = shifted - integerShifter;
        const auto turn = bitsOf (shifted) & 3u;
        const double r = (a - quadrant * halfPi) - quadrant * halfPiTail;
        const double value = (turn & 1u) != 0 ? cosSeries (r) : sinSeries (r);
        return (float) ((turn & 2u) != 0 ? -value : value);
    }

    // tan (x), rounded to float, within 1 ulp for |x| <= 1.5. A filter tuned to f at rate fs
    // takes x = pi f / fs, which stays below 1.43 for every cutoff the loop filters allow
    // (20 kHz at 44.1 kHz, 0.45 fs below it).
    inline float tan (double x) noexcept
    {
        using namespace Detail;
        const double a = std::abs (x);
        // Above pi / 4, tan (a) = 1 / tan (pi / 2 - a).
        const bool reflected = a > 0.5 * halfPi;
        const double r = reflected ? (halfPi - a) + halfPiTail : a;
        const double s = sinSeries (r), c = cosSeries (r);
        return (float) std::copysign (reflected ? c / s : s / c, x);
    }

    // tanh (x) within 1 ulp for every x, infinities included (+-1); NaN gives NaN.
    // From |x| = 9.02 on the float result is exactly +-1, as the C library's is.
    inline float tanh (float x) noexcept
    {
        using namespace Detail;
        // Beyond 20, e^-2|x| is below 1e-17 and changes nothing (the comparison lets NaN through).
        const double magnitude = std::abs ((double) x);
        const double a = magnitude > 20.0 ? 20.0 : magnitude;
        const double e = expMinusOne (-2.0 * a);
        return (float) std::copysign (-e / (2.0 + e), (double) x);
    }

    // atan (x) within 1 ulp for every x, infinities included (+-pi/2 rounded to float); NaN gives NaN.
    inline float atan (float x) noexcept
    {
        using namespace Detail;
        const double a = std::abs ((double) x);
        // Above 1, atan (a) = pi / 2 - atan (1 / a); above tan (pi / 12), atan (u) = pi / 6 + atan (w)
        // with w = (u sqrt (3) - 1) / (u + sqrt (3)), which leaves |w| <= tan (pi / 12).
        const bool inverted = a > 1.0;
        const double u = inverted ? 1.0 / a : a;
        const bool shifted = u > tanTwelfthPi;
        const double w = shifted ? (u * sqrtThree - 1.0) / (u + sqrtThree) : u;
        const double angle = (shifted ? sixthPi : 0.0) + atanSeries (w);
        const double full = inverted ? (halfPi - angle) + halfPiTail : angle;
        return (float) std::copysign (full, (double) x);
    }

    // log10 (x) within 1 ulp for every positive normal float x (1.2e-38 to 3.4e38).
    inline float log10 (float x) noexcept
    {
        using namespace Detail;
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        // x = 2^exponent * m with m in [1, 2), moved to [sqrt (1/2), sqrt (2)).
        int exponent = (int) ((bits >> 23) & 0xffu) - 127;
        const std::uint32_t significandBits = (bits & 0x007fffffu) | 0x3f800000u;
        float significand;
        std::memcpy (&significand, &significandBits, sizeof (significand));
        double m = significand;

        if (m >= sqrtTwo)
        {
            m *= 0.5;
            ++exponent;
        }

        const double k = exponent;
        return (float) (((k * ln2 + logSeries (m)) + k * ln2Tail) * log10OfE);
    }

    // 10^x within 1 ulp wherever the result is a normal float (-37.9 <= x <= 38.5); further
    // below it rounds to a subnormal or to 0, further above it is +infinity. x must be finite.
    inline float exp10 (float x) noexcept
    {
        using namespace Detail;
        const double v = std::fmin (std::fmax ((double) x * log2Of10, -1000.0), 1000.0);
        const auto k = roundExponent (v);
        const double f = (v - k.integer) * logOf2;
        return (float) (k.powerOfTwo * (1.0 + expMinusOneSeries (f)));
    }
}
