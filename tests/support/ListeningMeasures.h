#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

// What a listener hears of a render, for comparing two renders whose waveforms need not agree:
// its loudness, and its level in each third of an octave. Each channel is a vector of samples.
namespace ListeningMeasures
{
    using Channels = std::vector<std::vector<float>>;

    //==============================================================================
    // Loudness as ITU-R BS.1770 weighs it (its K-weighting: a high shelf of about +4 dB above
    // 1.5 kHz and a high-pass near 38 Hz), the channels' mean squares summed, without gating.
    struct Biquad
    {
        double b0, b1, b2, a1, a2;
        double z1 = 0.0, z2 = 0.0;

        double process (double x) noexcept
        {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };

    inline std::array<Biquad, 2> kWeighting (double sampleRate)
    {
        // The two filters' published design values, from which their coefficients follow at any rate.
        constexpr double shelfGainDb = 3.99984385397, shelfQ = 0.7071752369554193, shelfHz = 1681.9744509555319;
        constexpr double highPassQ = 0.5003270373253953, highPassHz = 38.13547087613982;

        const double k = std::tan (juce::MathConstants<double>::pi * shelfHz / sampleRate);
        const double vh = std::pow (10.0, shelfGainDb / 20.0);
        const double vb = std::pow (vh, 0.4996667741545416);
        const double a0 = 1.0 + k / shelfQ + k * k;
        const Biquad shelf { (vh + vb * k / shelfQ + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / shelfQ + k * k) / a0,
                             2.0 * (k * k - 1.0) / a0, (1.0 - k / shelfQ + k * k) / a0 };

        const double kh = std::tan (juce::MathConstants<double>::pi * highPassHz / sampleRate);
        const double h0 = 1.0 + kh / highPassQ + kh * kh;
        const Biquad highPass { 1.0, -2.0, 1.0, 2.0 * (kh * kh - 1.0) / h0, (1.0 - kh / highPassQ + kh * kh) / h0 };
        return { shelf, highPass };
    }

    inline double loudnessDb (const Channels& channels, double sampleRate)
    {
        double sum = 0.0;

        for (const auto& channel : channels)
        {
            auto filters = kWeighting (sampleRate);
            double squares = 0.0;

            for (const float sample : channel)
            {
                const double weighted = filters[1].process (filters[0].process (sample));
                squares += weighted * weighted;
            }

            sum += squares / (double) std::max<size_t> (1, channel.size());
        }

        return -0.691 + 10.0 * std::log10 (std::max (sum, 1.0e-30));
    }

    //==============================================================================
    // The power spectrum of all channels together: Hann-windowed 16384-point transforms, half
    // overlapping, averaged.
    inline std::vector<double> powerSpectrum (const Channels& channels)
    {
        constexpr int order = 14;
        constexpr int size = 1 << order;
        juce::dsp::FFT fft (order);
        std::vector<float> window ((size_t) size), frame ((size_t) size * 2);
        std::vector<double> power ((size_t) size / 2 + 1, 0.0);
        int frames = 0;

        for (int n = 0; n < size; ++n)
            window[(size_t) n] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) n / (float) size);

        for (const auto& channel : channels)
            for (size_t start = 0; start + (size_t) size <= channel.size(); start += size / 2, ++frames)
            {
                std::fill (frame.begin(), frame.end(), 0.0f);

                for (size_t n = 0; n < (size_t) size; ++n)
                    frame[n] = channel[start + n] * window[n];

                fft.performFrequencyOnlyForwardTransform (frame.data(), true);

                for (size_t bin = 0; bin < power.size(); ++bin)
                    power[bin] += (double) frame[bin] * frame[bin];
            }

        for (auto& p : power)
            p /= std::max (1, frames);

        return power;
    }

    struct Band
    {
        double centreHz, levelDb;
    };

    // The thirds of an octave from 31.5 Hz to 16 kHz (base-ten centres 10^(k/10) kHz), those
    // that lie below half the sample rate.
    inline std::vector<Band> thirdOctaveBands (const Channels& channels, double sampleRate)
    {
        const auto power = powerSpectrum (channels);
        const double binHz = sampleRate / (double) ((power.size() - 1) * 2);
        std::vector<Band> bands;

        for (int k = -15; k <= 12; ++k)
        {
            const double centre = 1000.0 * std::pow (10.0, k / 10.0);
            const double low = centre * std::pow (10.0, -0.05), high = centre * std::pow (10.0, 0.05);

            if (high >= sampleRate / 2.0)
                break;

            double sum = 0.0;

            for (auto bin = (size_t) std::ceil (low / binHz); bin < power.size() && (double) bin * binHz < high; ++bin)
                sum += power[bin];

            bands.push_back ({ centre, 10.0 * std::log10 (std::max (sum, 1.0e-30)) });
        }

        return bands;
    }

    //==============================================================================
    struct Comparison
    {
        double loudnessDifferenceDb = 0.0;
        double worstBandDifferenceDb = 0.0;
        std::string worstBandName;
        double medianBandDifferenceDb = 0.0;
        int bandsCompared = 0;
    };

    // Bands this far below the loudest band of the reference hold nothing a listener hears
    // beside it, and their level is mostly the window's leakage: they are left out.
    inline constexpr double audibleRangeDb = 60.0;

    inline Comparison compare (const Channels& rendered, const Channels& reference, double sampleRate)
    {
        Comparison comparison;
        comparison.loudnessDifferenceDb = std::abs (loudnessDb (rendered, sampleRate) - loudnessDb (reference, sampleRate));

        const auto renderedBands = thirdOctaveBands (rendered, sampleRate);
        const auto referenceBands = thirdOctaveBands (reference, sampleRate);
        double loudest = -1.0e9;

        for (const auto& band : referenceBands)
            loudest = std::max (loudest, band.levelDb);

        std::vector<double> differences;

        for (size_t i = 0; i < referenceBands.size(); ++i)
        {
            if (referenceBands[i].levelDb < loudest - audibleRangeDb)
                continue;

            const double difference = std::abs (renderedBands[i].levelDb - referenceBands[i].levelDb);
            differences.push_back (difference);

            if (difference >= comparison.worstBandDifferenceDb)
            {
                comparison.worstBandDifferenceDb = difference;
                comparison.worstBandName = juce::String (referenceBands[i].centreHz, 0).toStdString();
            }
        }

        if (! differences.empty())
        {
            std::sort (differences.begin(), differences.end());
            const auto middle = differences.size() / 2;
            comparison.medianBandDifferenceDb = differences.size() % 2 == 1 ? differences[middle]
                                                                            : 0.5 * (differences[middle - 1] + differences[middle]);
        }

        comparison.bandsCompared = (int) differences.size();
        return comparison;
    }
}
