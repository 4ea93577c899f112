/*
 * Feeds edge values and short exhaustive ranges through the four-lane operations and compares the
 * lanes with the one-float overload, the standard library or a known constant. The tests share
 * only two constants and maskOf, so their order does not matter. The tests of signs, choices and
 * round trips compare bit patterns, because == takes 0.0 and -0.0 for equal.
 */
#include "dsp/Lanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The operations the curves are written with, on one float and on four lanes: the lanes must
// agree with one float wherever the curves use them, on every processor the engine builds for.

namespace
{
    constexpr float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // Bit n of the argument sets lane n to -1, all bits on, as a vector comparison marks a true
    // lane: 5 gives { -1, 0, -1, 0 }.
    Lanes::Int4 maskOf (int bits)
    {
        Lanes::Int4 mask {};

        for (int lane = 0; lane < Lanes::width; ++lane)
            mask[lane] = (bits >> lane) & 1 ? -1 : 0;

        return mask;
    }

    TEST (Lanes, AnyAndAllReadEveryLaneOfAComparison)
    {
        for (int bits = 0; bits < 16; ++bits)
        {
            const auto mask = maskOf (bits);
            EXPECT_EQ (Lanes::signBits (mask), bits);
            EXPECT_EQ (Lanes::any (mask), bits != 0) << bits;
            EXPECT_EQ (Lanes::all (mask), bits == 15) << bits;
        }

        // A comparison's own result, with a NaN lane that compares false.
        const Lanes::Float4 x { 1.0f, -1.0f, nan, 3.0f };
        // Lanes 0 and 3 are above zero, and lane 0 is the lowest bit, so the result is 1 + 8.
        EXPECT_EQ (Lanes::signBits (x > 0.0f), 0b1001);
    }

    // 2^k exactly for every k the exponentials' reductions give, in both forms.
    TEST (Lanes, PowerOfTwoIsExactOverItsWholeDomainInBothForms)
    {
        for (int k = -126; k <= 127; ++k)
        {
            const auto expected = std::ldexp (1.0f, k);
            EXPECT_EQ (Lanes::powerOfTwo ((float) k), expected) << k;

            const auto four = Lanes::powerOfTwo (Lanes::Float4 { (float) k, (float) -k > 127.0f ? 0.0f : (float) -k, 0.0f, (float) k });
            EXPECT_EQ (four[0], expected) << k;
            EXPECT_EQ (four[3], expected) << k;
            // Lane 2 has exponent 0 and must stay at 1 whatever its neighbours hold.
            EXPECT_EQ (four[2], 1.0f);
        }
    }

    // Outside the domain one float promises its floor rather than an undefined conversion.
    TEST (Lanes, PowerOfTwoOfOneFloatOutsideItsDomainIsTheSmallestNormal)
    {
        // -127 and 128 are the first whole numbers outside the domain; too large an exponent also
        // gives the floor, not infinity.
        for (const float k : { -127.0f, 128.0f, 200.0f, -1000.0f, infinity, -infinity, nan })
            EXPECT_EQ (Lanes::powerOfTwo (k), std::ldexp (1.0f, -126)) << k;
    }

    TEST (Lanes, FloorMatchesTheLibraryAroundEveryWholeNumber)
    {
        // -2.9999998f and 0.99999994f are the floats next to a whole number, and must go down to
        // -3 and 0. At 4194304.5f, 2^22 and a half, floats are 0.5 apart, the coarsest spacing
        // that still has fractions.
        for (const float x : { -3.5f, -3.0f, -2.9999998f, -0.5f, -0.0f, 0.0f, 1.0e-30f, 0.5f, 0.99999994f, 1.0f, 2.5f, 4194304.5f, -4194304.5f })
        {
            const auto four = Lanes::floor (Lanes::splat<Lanes::Float4> (x));

            for (int lane = 0; lane < Lanes::width; ++lane)
                EXPECT_EQ (four[lane], std::floor (x)) << x;
        }
    }

    TEST (Lanes, MagnitudeAndSignAgreeWithOneFloat)
    {
        const float values[] { 0.0f, -0.0f, 1.5f, -1.5f, infinity, -infinity, 1.0e-40f, -1.0e-40f };

        for (const float magnitude : values)
            for (const float sign : values)
            {
                const auto four = Lanes::copySign (Lanes::splat<Lanes::Float4> (magnitude), Lanes::splat<Lanes::Float4> (sign));
                EXPECT_EQ (Lanes::bitsOf (four[1]), Lanes::bitsOf (Lanes::copySign (magnitude, sign))) << magnitude << " " << sign;
                EXPECT_EQ (Lanes::bitsOf (Lanes::abs (Lanes::splat<Lanes::Float4> (sign))[2]), Lanes::bitsOf (Lanes::abs (sign))) << sign;
            }
    }

    TEST (Lanes, MinimumMaximumAndChoiceGoLaneByLane)
    {
        // Lane 2 ties and lane 3 sets -0.0 against 0.0: a < b is false in both, so the choice
        // takes b, and only the bits show which zero came back.
        const Lanes::Float4 a { 1.0f, -2.0f, 3.0f, -0.0f }, b { 2.0f, -3.0f, 3.0f, 0.0f };
        const auto smaller = Lanes::min (a, b), larger = Lanes::max (a, b);
        const auto chosen = Lanes::select (a < b, a, b);

        for (int lane = 0; lane < Lanes::width; ++lane)
        {
            EXPECT_EQ (Lanes::bitsOf (smaller[lane]), Lanes::bitsOf (Lanes::min (a[lane], b[lane]))) << lane;
            EXPECT_EQ (Lanes::bitsOf (larger[lane]), Lanes::bitsOf (Lanes::max (a[lane], b[lane]))) << lane;
            EXPECT_EQ (Lanes::bitsOf (chosen[lane]), Lanes::bitsOf (a[lane] < b[lane] ? a[lane] : b[lane])) << lane;
        }
    }

    TEST (Lanes, WholeNumbersAndBitsRoundTrip)
    {
        // 8388608 is 2^23 and 16777216 is 2^24, up to which a float holds each whole number
        // exactly.
        const Lanes::Int4 whole { 0, 1, 8388608, 16777216 };
        const auto asFloats = Lanes::toFloat (whole);
        EXPECT_EQ (asFloats[2], 8388608.0f);
        EXPECT_EQ (asFloats[3], 16777216.0f);

        const Lanes::Float4 x { 0.1f, -0.0f, infinity, 3.0f };
        const auto back = Lanes::fromBits (Lanes::bitsOf (x));

        for (int lane = 0; lane < Lanes::width; ++lane)
            EXPECT_EQ (Lanes::bitsOf (back[lane]), Lanes::bitsOf (x[lane])) << lane;
    }
}
