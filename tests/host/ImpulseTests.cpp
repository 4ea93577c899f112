#include "AudioChecks.h"
#include "BuiltPlugin.h"
#include "FixedTempoPlayHead.h"
#include "OfflineRenderer.h"
#include "ParameterDirectory.h"
#include "ParameterValues.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
    // Settings under which one repeat of an impulse comes back as a clean spike: no
    // loop filtering, saturation, pitch movement, dry signal or further repeats.
    const std::vector<std::pair<juce::String, juce::String>> cleanSingleRepeat {
        { "grit", "0" }, { "cutoff", "20000" }, { "hpCutoff", "20" }, { "wowDepth", "0" }, { "dryWet", "1" }, { "feedback", "0" }
    };

    struct ImpulseCase
    {
        const char* description;
        int numChannels;
        std::vector<std::pair<juce::String, juce::String>> settings;
        std::optional<double> hostBpm;
        int expectedDelaySamples;
    };

    void setPlainValues (juce::AudioPluginInstance& plugin, const std::vector<std::pair<juce::String, juce::String>>& values)
    {
        const ParameterDirectory directory (plugin);

        for (const auto& [id, plainText] : values)
        {
            auto* parameter = directory.find (id);
            ASSERT_NE (parameter, nullptr) << id;
            parameter->setValueNotifyingHost (ParameterValues::normalisedFromPlainText (*parameter, plainText));
        }
    }

    juce::AudioBuffer<float> renderImpulse (const ImpulseCase& testCase)
    {
        std::optional<FixedTempoPlayHead> playHead;

        if (testCase.hostBpm.has_value())
            playHead.emplace (*testCase.hostBpm, BuiltPlugin::sampleRate);

        auto plugin = BuiltPlugin::load (testCase.numChannels);
        setPlainValues (*plugin, cleanSingleRepeat);
        setPlainValues (*plugin, testCase.settings);

        OfflineRenderer renderer (*plugin, BuiltPlugin::sampleRate, BuiltPlugin::blockSize);
        const auto lengthSamples = testCase.expectedDelaySamples * 2;
        return renderer.render (AudioChecks::impulse (testCase.numChannels, lengthSamples), 0,
                                playHead.has_value() ? &*playHead : nullptr);
    }
}

class ImpulseEcho : public ::testing::TestWithParam<ImpulseCase>
{};

TEST_P (ImpulseEcho, ComesBackExactlyOneDelayTimeLater)
{
    const auto& testCase = GetParam();
    const auto output = renderImpulse (testCase);

    for (int channel = 0; channel < testCase.numChannels; ++channel)
    {
        SCOPED_TRACE ("channel " + std::to_string (channel));
        EXPECT_EQ (AudioChecks::peakIndex (output, channel), testCase.expectedDelaySamples);
        EXPECT_GT (std::abs (output.getSample (channel, testCase.expectedDelaySamples)), 0.3f);

        // Nothing comes out before the repeat: the dry impulse is mixed away. The tap reads
        // between samples as finely as the delay time asks, so a delay time that the host's
        // normalised value leaves a ten-thousandth of a sample short lets that share of the
        // repeat through one sample early, far below anything audible.
        EXPECT_LT (output.getMagnitude (channel, 0, testCase.expectedDelaySamples), 1.0e-3f);
    }
}

INSTANTIATE_TEST_SUITE_P (
    FreeAndSynced, ImpulseEcho,
    ::testing::Values (
        ImpulseCase { "free_100ms_stereo", 2, { { "delayTime", "100" } }, std::nullopt, 4800 },
        ImpulseCase { "free_100ms_mono", 1, { { "delayTime", "100" } }, std::nullopt, 4800 },
        ImpulseCase { "free_37_5ms_stereo", 2, { { "delayTime", "37.5" } }, std::nullopt, 1800 },
        ImpulseCase { "synced_eighth_at_host_120bpm", 2, { { "sync", "On" }, { "subdivision", "1/8" }, { "bpm", "96" } }, 120.0, 12000 },
        ImpulseCase { "synced_eighth_triplet_at_host_100bpm_mono", 1, { { "sync", "On" }, { "subdivision", "1/8T" } }, 100.0, 9600 },
        ImpulseCase { "synced_quarter_at_own_96bpm_without_host_tempo", 2, { { "sync", "On" }, { "subdivision", "1/4" }, { "bpm", "96" } }, std::nullopt, 30000 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.description); });
