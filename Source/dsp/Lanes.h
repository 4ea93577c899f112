#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include <simde/x86/sse.h>

// Four floats worked on at once, in one vector register (SSE2 on every x86-64 processor, NEON
// on every arm64 one), and the few operations that are written differently for a single float
// and for four: a choice by a comparison, magnitude and sign, bits. Arithmetic and comparisons
// are the compiler's own on both, so a curve written once with these serves a single sample and
// four frames. The one instruction the compiler has no portable spelling for, gathering the
// lanes' sign bits, comes from SIMDe, which is the native instruction on x86 and its NEON
// equivalent elsewhere.
namespace Lanes
{
    using Float4 = float __attribute__ ((vector_size (16)));
    using Int4 = std::int32_t __attribute__ ((vector_size (16)));

    inline constexpr int width = 4;

    // The value in every lane, its sign kept: adding it to a vector of zeros would turn -0 into +0.
    template <typename T>
    T splat (float value) noexcept
    {
        if constexpr (sizeof (T) == sizeof (float))
            return value;
        else
            return T { value, value, value, value };
    }

    // What comparing two values of T gives: a bool for one sample, a mask per lane for four.
    template <typename T>
    using Mask = decltype (std::declval<T>() < std::declval<T>());

    inline float select (bool condition, float ifTrue, float ifFalse) noexcept { return condition ? ifTrue : ifFalse; }
    inline Float4 select (Int4 condition, Float4 ifTrue, Float4 ifFalse) noexcept { return condition ? ifTrue : ifFalse; }

    inline bool any (bool condition) noexcept { return condition; }
    inline bool all (bool condition) noexcept { return condition; }

    // A comparison's lanes are all ones or all zeros, so each lane's sign bit tells: one
    // instruction gathers the four, where testing the lanes one by one takes a dozen.
    inline int signBits (Int4 condition) noexcept
    {
        simde__m128 lanes;
        std::memcpy (&lanes, &condition, sizeof (lanes));
        return simde_mm_movemask_ps (lanes);
    }

    inline bool any (Int4 condition) noexcept { return signBits (condition) != 0; }
    inline bool all (Int4 condition) noexcept { return signBits (condition) == 0xf; }

    // Both conditions, lane by lane.
    inline bool both (bool a, bool b) noexcept { return a && b; }
    inline Int4 both (Int4 a, Int4 b) noexcept { return a & b; }

    // Either condition, lane by lane.
    inline bool either (bool a, bool b) noexcept { return a || b; }
    inline Int4 either (Int4 a, Int4 b) noexcept { return a | b; }

    // The opposite of a condition, lane by lane.
    inline bool flip (bool a) noexcept { return ! a; }
    inline Int4 flip (Int4 a) noexcept { return ~a; }

    // Neither condition, lane by lane.
    inline bool neither (bool a, bool b) noexcept { return ! (a || b); }
    inline Int4 neither (Int4 a, Int4 b) noexcept { return ~(a | b); }

    template <typename T>
    T min (T a, T b) noexcept
    {
        return select (b < a, b, a);
    }

    template <typename T>
    T max (T a, T b) noexcept
    {
        return select (b > a, b, a);
    }

    // The largest whole number not above each lane, for |x| < 2^31.
    inline Float4 floor (Float4 x) noexcept
    {
        const auto truncated = __builtin_convertvector(__builtin_convertvector(x, Int4), Float4);
        return select (truncated > x, truncated - 1.0f, truncated);
    }

    // Four consecutive frame numbers from the first.
    inline Float4 ramp (float first) noexcept { return Float4 { 0.0f, 1.0f, 2.0f, 3.0f } + first; }

    inline std::uint32_t bitsOf (float value) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    }

    inline Int4 bitsOf (Float4 value) noexcept { return (Int4) value; }

    inline float fromBits (std::uint32_t bits) noexcept
    {
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    inline Float4 fromBits (Int4 bits) noexcept { return (Float4) bits; }

    // A whole number as a float, lane by lane.
    inline float toFloat (std::uint32_t value) noexcept { return (float) value; }
    inline Float4 toFloat (Int4 value) noexcept { return __builtin_convertvector(value, Float4); }

    inline float abs (float x) noexcept { return std::fabs (x); }
    inline Float4 abs (Float4 x) noexcept { return fromBits (bitsOf (x) & 0x7fffffff); }

    // The magnitude of the first with the sign of the second.
    inline float copySign (float magnitude, float sign) noexcept { return std::copysign (magnitude, sign); }

    inline Float4 copySign (Float4 magnitude, Float4 sign) noexcept
    {
        constexpr std::int32_t signBit = INT32_MIN;
        return fromBits ((bitsOf (magnitude) & ~signBit) | (bitsOf (sign) & signBit));
    }

    // 2^k for whole numbers k from -126 to 127, held as floats. As one float, anything else, NaN
    // included, gives 2^-126 rather than an undefined conversion; the caller's NaN travels on in
    // its other operands. The four-lane form takes only that domain, which every exponential's
    // reduction stays within (they bound their arguments first): outside it each lane's bits are
    // whatever the processor's conversion makes of k, and differ between processors.
    inline float powerOfTwo (float k) noexcept
    {
        const float exponent = k >= -126.0f && k <= 127.0f ? k : -126.0f;
        return fromBits ((std::uint32_t) ((int) exponent + 127) << 23);
    }
    inline Float4 powerOfTwo (Float4 k) noexcept { return fromBits ((__builtin_convertvector(k, Int4) + 127) << 23); }

    inline Float4 load (const float* source) noexcept
    {
        Float4 value;
        std::memcpy (&value, source, sizeof (value));
        return value;
    }

    inline void store (float* destination, Float4 value) noexcept { std::memcpy (destination, &value, sizeof (value)); }
}
