// The engine's output for a few settings whose loops are stable, written on one processor and
// compared on another:
//   brackwater_engine_probe --write FILE     renders every case into FILE (raw floats)
//   brackwater_engine_probe --compare FILE   renders again and sets each case against FILE
// Comparing prints each case's null depth and whether it matches to the bit, and exits non-zero
// when a case lies less than 80 dB below the file's (the engine's contract with its reference,
// whose oracle runs only where JUCE does) or holds a sample that is not finite.

#include "dsp/Engine.h"

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
    namespace P = ParameterIndex;

    struct Case
    {
        const char* name;
        double sampleRate;
        int numChannels, blockSize;
        std::vector<std::pair<size_t, float>> settings;
    };

    const std::vector<Case> cases {
        { "defaults, 48 kHz stereo", 48000.0, 2, 512, {} },
        { "every stage at work, 48 kHz stereo", 48000.0, 2, 512, { { P::grit, 0.5f }, { P::diffusion, 1.0f }, { P::wowDepth, 1.0f }, { P::duckDepth, 1.0f }, { P::width, 1.0f } } },
        { "dark long repeat, 44.1 kHz mono", 44100.0, 1, 97, { { P::delayTime, 900.0f }, { P::cutoff, 1500.0f }, { P::feedback, 0.8f }, { P::grit, 0.0f } } },
        { "short and bright, 96 kHz stereo", 96000.0, 2, 64, { { P::delayTime, 30.0f }, { P::hpCutoff, 400.0f }, { P::feedback, 0.7f }, { P::grit, 0.0f }, { P::wowDepth, 0.5f } } },
    };

    constexpr double seconds = 3.0;

    // Plucks of decaying tones with a burst of noise at each attack, the same on every processor:
    // the noise is a linear congruential generator, the tones sines in double.
    std::vector<std::vector<float>> input (double sampleRate, int numChannels)
    {
        const auto frames = (size_t) (seconds * sampleRate);
        std::vector<std::vector<float>> channels ((size_t) numChannels, std::vector<float> (frames));
        std::uint32_t noise = 1;

        for (size_t n = 0; n < frames; ++n)
        {
            const double t = (double) n / sampleRate, sinceAttack = std::fmod (t, 0.5);
            noise = noise * 1664525u + 1013904223u;
            const double burst = sinceAttack < 0.004 ? ((double) (noise >> 8) / 16777216.0 * 2.0 - 1.0) * 0.3 : 0.0;
            const double tone = std::sin (2.0 * 3.141592653589793 * 220.0 * (1.0 + std::floor (t / 0.5) * 0.25) * t) * std::exp (-sinceAttack * 6.0);

            for (size_t c = 0; c < (size_t) numChannels; ++c)
                channels[c][n] = (float) ((tone * 0.6 + burst) * (c == 0 ? 1.0 : 0.7));
        }

        return channels;
    }

    // The case's output, channel after channel.
    std::vector<float> render (const Case& c)
    {
        auto settings = EngineSettings::defaults();

        for (const auto& [index, value] : c.settings)
            settings.values[index] = value;

        auto channels = input (c.sampleRate, c.numChannels);
        Engine engine;
        engine.prepare (c.sampleRate, c.numChannels, settings);
        const auto frames = (int) channels[0].size();

        for (int start = 0; start < frames; start += c.blockSize)
        {
            std::vector<float*> block;

            for (auto& channel : channels)
                block.push_back (channel.data() + start);

            engine.process (block.data(), c.numChannels, std::min (c.blockSize, frames - start), settings);
        }

        std::vector<float> output;

        for (const auto& channel : channels)
            output.insert (output.end(), channel.begin(), channel.end());

        return output;
    }

    bool write (const char* path)
    {
        std::FILE* file = std::fopen (path, "wb");

        if (file == nullptr)
        {
            std::fprintf (stderr, "cannot write %s\n", path);
            return false;
        }

        bool written = true;

        for (const auto& c : cases)
        {
            const auto output = render (c);
            written = written && std::fwrite (output.data(), sizeof (float), output.size(), file) == output.size();
        }

        written = std::fclose (file) == 0 && written;

        if (! written)
            std::fprintf (stderr, "could not write all of %s\n", path);

        return written;
    }

    bool compare (const char* path)
    {
        std::FILE* file = std::fopen (path, "rb");

        if (file == nullptr)
        {
            std::fprintf (stderr, "cannot read %s\n", path);
            return false;
        }

        bool allWithin = true;

        for (const auto& c : cases)
        {
            const auto output = render (c);
            std::vector<float> expected (output.size());

            if (std::fread (expected.data(), sizeof (float), expected.size(), file) != expected.size())
            {
                std::fprintf (stderr, "%s ends before the case \"%s\"\n", path, c.name);
                std::fclose (file);
                return false;
            }

            double expectedEnergy = 0.0, residualEnergy = 0.0;
            bool finite = true;

            for (size_t n = 0; n < output.size(); ++n)
            {
                finite = finite && std::isfinite (output[n]);
                const double difference = (double) output[n] - (double) expected[n];
                expectedEnergy += (double) expected[n] * expected[n];
                residualEnergy += difference * difference;
            }

            const bool sameBits = std::memcmp (output.data(), expected.data(), output.size() * sizeof (float)) == 0;
            const double depth = residualEnergy == 0.0 ? std::numeric_limits<double>::infinity() : 10.0 * std::log10 (expectedEnergy / residualEnergy);
            const bool within = finite && depth >= 80.0;
            std::printf ("%-36s %s, null depth %.1f dB%s\n", c.name, sameBits ? "the same bits" : "different bits", depth, within ? "" : "  FAILED");
            allWithin = allWithin && within;
        }

        std::fclose (file);
        return allWithin;
    }
}

int main (int argc, char** argv)
{
    if (argc == 3 && std::string (argv[1]) == "--write")
        return write (argv[2]) ? 0 : 1;

    if (argc == 3 && std::string (argv[1]) == "--compare")
        return compare (argv[2]) ? 0 : 1;

    std::fprintf (stderr, "usage: %s --write FILE | --compare FILE\n", argv[0]);
    return 2;
}
