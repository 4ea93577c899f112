#pragma once

#include <array>
#include <cstdint>
#include <cstring>

// The last result of a pure function, kept for as long as its arguments repeat: the same
// arguments give the same number, so it need not be computed again. Arguments are compared bit
// for bit, so that -0 and +0 count as different.
template <size_t numArguments>
class LastResult
{
public:
    template <typename Function, typename... Arguments>
    float operator() (Function&& function, Arguments... arguments) noexcept
    {
        static_assert (sizeof...(Arguments) == numArguments);
        const std::array<std::uint32_t, numArguments> key { bitsOf (arguments)... };

        if (! valid || key != lastKey)
        {
            result = function (arguments...);
            lastKey = key;
            valid = true;
        }

        return result;
    }

private:
    static std::uint32_t bitsOf (float value) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    }

    std::array<std::uint32_t, numArguments> lastKey {};
    float result = 0.0f;
    bool valid = false;
};
