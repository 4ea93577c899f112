// Renders one second and a half of a sine at -6 dBFS through the engine with grit on, one repeat
// and only the wet signal at the output, and prints the spectrum of the last second (Hann
// window, relative to the sine's peak) as "frequency level" lines for scripts/plot-grit-aliasing.sh.
// Only the engine is compiled in, so the same file builds against the engine of any revision.
//   plot-grit-aliasing FREQUENCY_HZ SAMPLE_RATE GRIT
#include "FrequencyAnalysis.h"
#include "dsp/Engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: plot-grit-aliasing FREQUENCY_HZ SAMPLE_RATE GRIT\n");
        return 2;
    }

    const double frequency = std::atof (argv[1]), sampleRate = std::atof (argv[2]);
    const auto grit = (float) std::atof (argv[3]);
    namespace P = ParameterIndex;

    auto settings = EngineSettings::defaults();
    settings.values[P::grit] = grit;
    settings.values[P::feedback] = 0.0f;
    settings.values[P::dryWet] = 1.0f;
    settings.values[P::diffusion] = 0.0f;
    settings.values[P::wowDepth] = 0.0f;

    constexpr int blockSize = 512;
    Engine engine;
    engine.prepare (sampleRate, blockSize, 1, settings);

    std::vector<float> signal ((size_t) (sampleRate * 1.5));

    for (size_t n = 0; n < signal.size(); ++n)
        signal[n] = 0.5011872f * (float) std::sin (2.0 * M_PI * frequency * (double) n / sampleRate);

    for (size_t start = 0; start < signal.size(); start += blockSize)
    {
        float* channel = signal.data() + start;
        engine.process (&channel, 1, (int) std::min ((size_t) blockSize, signal.size() - start), settings);
    }

    const Spectrum spectrum (signal.data() + (size_t) (sampleRate * 0.5), (int) sampleRate, sampleRate);
    const double sineDb = spectrum.levelDbAt (frequency);

    for (size_t bin = 1; bin < spectrum.bins(); ++bin)
        std::printf ("%.2f %.2f\n", spectrum.frequencyOf (bin), std::max (spectrum.levelDb (bin) - sineDb, -240.0));

    return 0;
}
