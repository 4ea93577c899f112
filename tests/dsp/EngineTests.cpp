#include "EngineTestAccess.h"
#include "dsp/Engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// The engine on its own, as the processor and the renderer drive it: prepared, then handed
// blocks of samples and the block's settings.

namespace
{
    namespace P = ParameterIndex;

    using Channels = std::vector<std::vector<float>>;

    struct Setting
    {
        size_t index;
        float value;
    };

    EngineSettings settingsWith (std::initializer_list<Setting> changes)
    {
        auto settings = EngineSettings::defaults();

        for (const auto& change : changes)
            settings.values[change.index] = change.value;

        return settings;
    }

    // Decaying plucks on both channels, a little apart, then silence for the repeats.
    Channels plucks (double sampleRate, double seconds)
    {
        const auto numSamples = (size_t) (sampleRate * seconds);
        Channels channels (2, std::vector<float> (numSamples, 0.0f));

        for (size_t n = 0; n < numSamples / 2; ++n)
        {
            const double t = std::fmod ((double) n / sampleRate, 0.4);
            const auto tone = (float) (0.7 * std::sin (2.0 * 3.141592653589793 * 330.0 * t) * std::exp (-t * 8.0));
            channels[0][n] = tone;
            channels[1][n] = 0.6f * tone;
        }

        return channels;
    }

    // The whole signal through the engine in blocks, each block given the settings its
    // function returns for it.
    template <typename SettingsForBlock>
    Channels render (Engine& engine, Channels signal, int blockSize, SettingsForBlock&& settingsForBlock)
    {
        const auto numSamples = (int) signal.front().size();
        std::vector<float*> pointers (signal.size());

        for (int start = 0, block = 0; start < numSamples; start += blockSize, ++block)
        {
            for (size_t c = 0; c < signal.size(); ++c)
                pointers[c] = signal[c].data() + start;

            engine.process (pointers.data(), (int) signal.size(), std::min (blockSize, numSamples - start), settingsForBlock (block));
        }

        return signal;
    }

    Channels render (Engine& engine, const Channels& signal, const EngineSettings& settings, int blockSize = 512)
    {
        return render (engine, signal, blockSize, [&] (int) { return settings; });
    }

    //==============================================================================
    // Drive above zero wakes the random drift; every render of the same input with the same
    // settings must still give the same samples, in a new instance and after a new preparation.
    TEST (Engine, RendersTheSameInputAlikeEveryTime)
    {
        const auto settings = settingsWith ({ { P::grit, 0.8f }, { P::feedback, 0.6f }, { P::wowDepth, 0.5f }, { P::diffusion, 0.4f } });
        const auto input = plucks (48000.0, 3.0);

        Engine first, second;
        first.prepare (48000.0, 2, settings);
        second.prepare (48000.0, 2, settings);
        const auto firstRender = render (first, input, settings);
        const auto secondRender = render (second, input, settings);

        first.prepare (48000.0, 2, settings);
        const auto thirdRender = render (first, input, settings);

        EXPECT_NE (firstRender, input);
        EXPECT_EQ (firstRender, secondRender);
        EXPECT_EQ (firstRender, thirdRender);
    }

    // The drift's random walk is what differs between instances without a fixed seed; with one,
    // reset puts it back at its start too.
    TEST (Engine, ResetRestartsTheDrift)
    {
        const auto settings = settingsWith ({ { P::grit, 1.0f } });
        Engine engine;
        engine.prepare (48000.0, 2, settings);
        render (engine, plucks (48000.0, 0.1), settings, 64);
        const auto driftAfterARender = EngineTestAccess::driftValue (engine);

        engine.reset (settings);
        EXPECT_EQ (EngineTestAccess::driftValue (engine), 0.0f);
        render (engine, plucks (48000.0, 0.1), settings, 64);
        EXPECT_EQ (EngineTestAccess::driftValue (engine), driftAfterARender);
    }

    struct SilenceCase
    {
        const char* name;
        EngineSettings settings;
        int numChannels;
    };

    TEST (Engine, SilenceInGivesExactSilenceOut)
    {
        const SilenceCase cases[] {
            { "defaults", EngineSettings::defaults(), 2 },
            { "everything on", settingsWith ({ { P::grit, 1.0f }, { P::diffusion, 1.0f }, { P::wowDepth, 1.0f }, { P::duckDepth, 1.0f }, { P::width, 1.0f }, { P::feedback, 0.99f } }), 2 },
            { "mono, everything on", settingsWith ({ { P::grit, 1.0f }, { P::diffusion, 1.0f }, { P::wowDepth, 1.0f }, { P::feedback, 0.99f } }), 1 },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            Engine engine;
            engine.prepare (44100.0, c.numChannels, c.settings);
            const Channels silence ((size_t) c.numChannels, std::vector<float> (44100, 0.0f));

            EXPECT_EQ (render (engine, silence, c.settings, 256), silence);
        }
    }

    //==============================================================================
    // The stages that are off are skipped. Turned on and off while a tone plays, they must not
    // click: no step between neighbouring samples larger than the largest the same tone makes
    // with the stage held on or held off.
    struct ToggledStage
    {
        const char* name;
        size_t index;
        float onValue;
    };

    float largestStep (const Channels& channels)
    {
        float largest = 0.0f;

        for (const auto& channel : channels)
            for (size_t n = 1; n < channel.size(); ++n)
                largest = std::max (largest, std::abs (channel[n] - channel[n - 1]));

        return largest;
    }

    Channels steadyTone (double sampleRate, double seconds)
    {
        const auto numSamples = (size_t) (sampleRate * seconds);
        Channels channels (2, std::vector<float> (numSamples));

        for (size_t n = 0; n < numSamples; ++n)
            channels[0][n] = channels[1][n] = 0.5f * (float) std::sin (2.0 * 3.141592653589793 * 220.0 * (double) n / sampleRate);

        return channels;
    }

    TEST (Engine, SwitchingASkippedStageOnAndOffDoesNotClick)
    {
        // The diffuser is left out: at its threshold it stops, as the plain reference does,
        // and its stages' delay goes with it; the equivalence cases switch it like the rest.
        const ToggledStage stages[] { { "grit", P::grit, 0.7f }, { "ducking", P::duckDepth, 1.0f } };

        for (const auto& stage : stages)
        {
            SCOPED_TRACE (stage.name);
            const auto input = steadyTone (48000.0, 2.0);
            auto base = settingsWith ({ { P::feedback, 0.3f }, { P::dryWet, 0.5f }, { P::wowDepth, 0.0f } });
            auto on = base;
            on.values[stage.index] = stage.onValue;
            base.values[stage.index] = 0.0f;

            Engine heldOn, heldOff, toggled;
            heldOn.prepare (48000.0, 2, on);
            heldOff.prepare (48000.0, 2, base);
            toggled.prepare (48000.0, 2, on);
            const float steadyStep = std::max (largestStep (render (heldOn, input, on)), largestStep (render (heldOff, input, base)));
            // A quarter of a second on, a quarter off, round and round.
            const auto switched = render (toggled, input, 256, [&] (int block) { return (block / 47) % 2 == 0 ? on : base; });

            EXPECT_LE (largestStep (switched), steadyStep * 1.05f);
        }
    }
}
