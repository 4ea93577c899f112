#pragma once

#include "MathConstants.h"

#include <array>
#include <cstddef>

// Half-band low-pass filters, which take a signal to twice its rate and back: every other tap
// but the centre is zero, the centre is one half, and the taps at the odd distances 2j - 1 from
// the centre are the ideal edge at a quarter of the higher rate, (-1)^(j+1) / (pi (2j - 1)),
// shaped by a Kaiser window. A filter of M such pairs is 4M - 1 taps long and delays by 2M - 1
// samples of the higher rate. Worked out when compiled, so the signal path and its reference
// read the same numbers.
namespace HalfBand
{
    namespace Detail
    {
        constexpr double squareRoot (double x)
        {
            if (x <= 0.0)
                return 0.0;

            double root = x < 1.0 ? 1.0 : x;

            for (int i = 0; i < 60; ++i)
                root = 0.5 * (root + x / root);

            return root;
        }

        // The modified Bessel function of the first kind and order zero, by its power series,
        // which for the window's arguments (up to about 10) is exact to double precision long
        // before its fortieth term.
        constexpr double besselI0 (double x)
        {
            double sum = 1.0, term = 1.0;

            for (int k = 1; k < 40; ++k)
            {
                term *= (x * 0.5) * (x * 0.5) / ((double) k * (double) k);
                sum += term;
            }

            return sum;
        }
    }

    template <int pairs>
    constexpr int length = 4 * pairs - 1;

    // The taps at distances 1, 3, ..., 2 pairs - 1 from the centre, scaled so that the filter
    // passes a constant unchanged.
    template <int pairs>
    constexpr std::array<double, pairs> design (double kaiserBeta)
    {
        std::array<double, pairs> taps {};
        double sum = 0.0;

        for (int j = 1; j <= pairs; ++j)
        {
            const auto distance = (double) (2 * j - 1);
            const double ratio = distance / (2.0 * pairs);
            const double window = Detail::besselI0 (kaiserBeta * Detail::squareRoot (1.0 - ratio * ratio)) / Detail::besselI0 (kaiserBeta);
            const double ideal = (j % 2 == 1 ? 1.0 : -1.0) / (MathConstants::pi * distance);
            taps[static_cast<std::size_t> (j - 1)] = ideal * window;
            sum += 2.0 * taps[static_cast<std::size_t> (j - 1)];
        }

        for (auto& tap : taps)
            tap *= 0.5 / sum;

        return taps;
    }

    // The same edge and window with an even number of taps, none of them zero, scaled to pass a
    // constant unchanged. Its centre lies between two taps, so it delays by a whole number of
    // samples of the higher rate and a half: taps / 2 - 1/2. At the centre's half-integer
    // distances the ideal edge sin (pi t / 2) / (pi t) takes the sine's magnitude 1 / sqrt 2.
    template <int taps>
    constexpr std::array<double, taps> designEvenLength (double kaiserBeta)
    {
        static_assert (taps % 2 == 0);
        std::array<double, taps> response {};
        constexpr double centre = (taps - 1) * 0.5;
        constexpr double sineMagnitude = 0.7071067811865476;
        double sum = 0.0;

        for (int k = 0; k < taps; ++k)
        {
            const double distance = (double) k - centre;
            const double ratio = distance / (taps * 0.5);
            const double window = Detail::besselI0 (kaiserBeta * Detail::squareRoot (1.0 - ratio * ratio)) / Detail::besselI0 (kaiserBeta);
            // sin (pi t / 2) for t = j + 1/2 runs +, +, -, - in turn from t = 1/2.
            const auto quarterTurns = (int) (distance < 0.0 ? -distance - 0.5 : distance - 0.5);
            const double sine = (quarterTurns % 4 < 2 ? sineMagnitude : -sineMagnitude) * (distance < 0.0 ? -1.0 : 1.0);
            response[(std::size_t) k] = sine / (MathConstants::pi * distance) * window;
            sum += response[(std::size_t) k];
        }

        for (auto& tap : response)
            tap /= sum;

        return response;
    }

    // The whole filter, centre at index 2 pairs - 1.
    template <int pairs>
    constexpr std::array<double, length<pairs>> impulseResponse (const std::array<double, pairs>& oddTaps)
    {
        std::array<double, length<pairs>> response {};
        constexpr int centre = 2 * pairs - 1;
        response[centre] = 0.5;

        for (int j = 1; j <= pairs; ++j)
        {
            response[(std::size_t) (centre - (2 * j - 1))] = oddTaps[static_cast<std::size_t> (j - 1)];
            response[(std::size_t) (centre + (2 * j - 1))] = oddTaps[static_cast<std::size_t> (j - 1)];
        }

        return response;
    }
}
