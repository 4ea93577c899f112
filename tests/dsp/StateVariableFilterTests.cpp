#include "dsp/StateVariableFilter.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// The loop's own state-variable filter against JUCE's, which it replaces: the same equations
// with a faster tangent, good to a few parts in ten million, so the two part by far less than
// anything audible.

namespace
{
    struct FilterCase
    {
        double sampleRate;
        float lowestCutoff, highestCutoff;
    };

    TEST (StateVariableFilter, FollowsJucesFilterThroughAMovingCutoff)
    {
        for (const auto& c : { FilterCase { 44100.0, 20.0f, 20000.0f }, FilterCase { 48000.0, 20.0f, 20000.0f },
                               FilterCase { 22050.0, 20.0f, 9922.5f }, FilterCase { 192000.0, 20.0f, 20000.0f } })
        {
            SCOPED_TRACE (c.sampleRate);
            juce::dsp::StateVariableTPTFilter<float> lowReference, highReference;
            const juce::dsp::ProcessSpec spec { c.sampleRate, 512, 1 };

            for (auto* reference : { &lowReference, &highReference })
                reference->prepare (spec);

            highReference.setType (juce::dsp::StateVariableTPTFilterType::highpass);

            StateVariableFilter low, high;
            StateVariableFilter::State lowState, highState;
            juce::Random random (5);
            float worst = 0.0f;

            for (int n = 0; n < 200000; ++n)
            {
                // A cutoff that sweeps the whole range back and forth, as the tone envelope moves it.
                const float sweep = 0.5f - 0.5f * std::cos ((float) n * 1.0e-4f);
                const float cutoff = c.lowestCutoff * std::pow (c.highestCutoff / c.lowestCutoff, sweep);
                lowReference.setCutoffFrequency (cutoff);
                highReference.setCutoffFrequency (cutoff * 0.25f);
                low.setCutoff (cutoff, c.sampleRate);
                high.setCutoff (cutoff * 0.25f, c.sampleRate);

                const float x = random.nextFloat() * 2.0f - 1.0f;
                worst = std::max (worst, std::abs (low.lowPass (lowState, x) - lowReference.processSample (0, x)));
                worst = std::max (worst, std::abs (high.highPass (highState, x) - highReference.processSample (0, x)));
            }

            // -100 dB of full scale: the tangent's error moves the cutoff by parts in ten million.
            EXPECT_LT (worst, 1.0e-5f);
        }
    }

    TEST (StateVariableFilter, SilenceStaysExactlySilent)
    {
        StateVariableFilter filter;
        filter.setCutoff (1380.0f, 48000.0);
        StateVariableFilter::State state;

        for (int n = 0; n < 1000; ++n)
        {
            const auto outputs = filter.process (state, 0.0f);
            ASSERT_EQ (outputs.lowPass, 0.0f);
            ASSERT_EQ (outputs.highPass, 0.0f);
        }
    }

    // Four frames at a time against the filter's own equations in double precision, in runs of
    // every length a run of the loop may have, on noise riding an offset (what the wet signal's
    // high-pass takes out) and on silence, at the wet high-pass's corner and at a high one. The
    // filter taken one sample at a time in single precision strays up to 3.4e-6 here (5 Hz at
    // 192 kHz); four at a time, whose runs end in a few such samples, stay within 2e-6.
    TEST (StateVariableFilter, FourFramesAtATimeFollowTheFiltersOwnEquations)
    {
        for (const double rate : { 22050.0, 48000.0, 192000.0 })
            for (const float cutoff : { 5.0f, 3000.0f })
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, cutoff " + juce::String (cutoff));
                FourFrameHighPass four;
                four.setCutoff (cutoff, rate);
                StateVariableFilter single;
                single.setCutoff (cutoff, rate);
                const auto c = single.getCoefficients();
                StateVariableFilter::State fourState;
                juce::Random random (11);
                std::vector<float> input (60000), output (input.size());

                for (size_t n = 0; n < input.size(); ++n)
                    input[n] = n < 50000 ? 0.3f + 0.5f * (random.nextFloat() * 2.0f - 1.0f) : 0.0f;

                for (size_t done = 0, run = 1; done < input.size(); done += run, run = run % 33 + 1)
                    four.process (fourState, &input[done], &output[done], (int) std::min (run, input.size() - done));

                double s1 = 0.0, s2 = 0.0, worst = 0.0;

                for (size_t n = 0; n < input.size(); ++n)
                {
                    const double yHP = c.h * (input[n] - s1 * (double) c.gPlusR2 - s2);
                    const double yBP = yHP * c.g + s1;
                    const double yLP = yBP * c.g + s2;
                    s1 = yHP * c.g + yBP;
                    s2 = yBP * c.g + yLP;
                    worst = std::max (worst, std::abs (output[n] - yHP));
                }

                EXPECT_LT (worst, 2.0e-6);
            }
    }
}
