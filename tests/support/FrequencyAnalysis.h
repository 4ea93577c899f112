#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

// The magnitude spectrum of a stretch of signal, for measuring what a stage adds to a sine: a
// Hann window over the stretch, zeros after it up to a power of two at least twice as long (so
// that a peak falls close to a bin), and a plain radix-2 FFT in double precision. Standard C++
// only, so that scripts/plot-grit-aliasing.cpp draws with it too.
class Spectrum
{
public:
    Spectrum (const float* samples, int count, double rate)
        : sampleRate (rate)
    {
        size_t size = 1;

        while (size < 2 * (size_t) count)
            size *= 2;

        std::vector<std::complex<double>> bins (size);
        const double pi = 3.141592653589793;

        for (int n = 0; n < count; ++n)
            bins[(size_t) n] = samples[n] * (0.5 - 0.5 * std::cos (2.0 * pi * n / count));

        transform (bins);
        magnitudes.resize (size / 2);

        for (size_t k = 0; k < magnitudes.size(); ++k)
            magnitudes[k] = std::abs (bins[k]);
    }

    size_t bins() const { return magnitudes.size(); }
    double frequencyOf (size_t bin) const { return (double) bin * sampleRate / (double) (2 * magnitudes.size()); }
    double levelDb (size_t bin) const { return decibels (magnitudes[bin]); }

    // The highest level within a few bins of a frequency, in decibels of the transform's own scale.
    double levelDbAt (double frequency) const
    {
        const auto centre = (long) std::lround (frequency / frequencyOf (1));
        double highest = 0.0;

        for (long k = std::max (0L, centre - 4); k <= std::min ((long) magnitudes.size() - 1, centre + 4); ++k)
            highest = std::max (highest, magnitudes[(size_t) k]);

        return decibels (highest);
    }

    struct Component
    {
        double frequency, levelDb;
    };

    // The loudest bin from low to high hertz that lies more than clearance hertz from every
    // harmonic of the fundamental, relative to the fundamental's own peak.
    Component loudestBesideHarmonics (double fundamental, double low, double high, double clearance) const
    {
        Component loudest { 0.0, -1000.0 };
        const double fundamentalDb = levelDbAt (fundamental);

        for (size_t k = 1; k < magnitudes.size(); ++k)
        {
            const double frequency = frequencyOf (k);
            const double harmonic = std::max (1.0, std::round (frequency / fundamental)) * fundamental;

            if (frequency < low || frequency > high || std::abs (frequency - harmonic) <= clearance)
                continue;

            const double level = decibels (magnitudes[k]) - fundamentalDb;

            if (level > loudest.levelDb)
                loudest = { frequency, level };
        }

        return loudest;
    }

private:
    static double decibels (double magnitude) { return 20.0 * std::log10 (std::max (magnitude, 1.0e-30)); }

    static void transform (std::vector<std::complex<double>>& x)
    {
        const size_t size = x.size();

        for (size_t i = 1, j = 0; i < size; ++i)
        {
            size_t bit = size >> 1;

            for (; j & bit; bit >>= 1)
                j ^= bit;

            j ^= bit;

            if (i < j)
                std::swap (x[i], x[j]);
        }

        for (size_t length = 2; length <= size; length <<= 1)
        {
            const double angle = -2.0 * 3.141592653589793 / (double) length;

            for (size_t start = 0; start < size; start += length)
                for (size_t k = 0; k < length / 2; ++k)
                {
                    const auto twiddle = std::polar (1.0, angle * (double) k);
                    const auto even = x[start + k], odd = x[start + k + length / 2] * twiddle;
                    x[start + k] = even + odd;
                    x[start + k + length / 2] = even - odd;
                }
        }
    }

    double sampleRate;
    std::vector<double> magnitudes;
};
