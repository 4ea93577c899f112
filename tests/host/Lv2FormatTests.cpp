#include "BuiltPlugin.h"
#include "OfflineRenderer.h"
#include "ParameterDirectory.h"
#include "ParameterValues.h"
#include "PluckedPhrase.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    using PlainSettings = std::vector<std::pair<juce::String, juce::String>>;

    // Every stage of the signal path at work, the loop ringing long after the input ends.
    const PlainSettings busySettings {
        { "delayTime", "123.45" },
        { "feedback", "0.7" },
        { "dryWet", "0.45" },
        { "grit", "0.6" },
        { "width", "0.8" },
        { "release", "0.3" },
        { "duckDepth", "0.25" },
        { "cutoff", "3500" },
        { "hpCutoff", "90" },
        { "wowDepth", "0.4" },
        { "wowSpeed", "2.2" },
        { "diffusion", "0.5" },
        { "damping", "6000" },
    };

    // A parameter of either build by its ID: the VST3 publishes the ID itself, JUCE's LV2 hosting
    // the port's symbol behind "sym:".
    juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& id)
    {
        if (plugin.getPluginDescription().pluginFormatName != "LV2")
            return ParameterDirectory (plugin).find (id);

        for (int i = 0; i < plugin.getParameters().size(); ++i)
            if (auto* parameter = plugin.getHostedParameter (i); parameter->getParameterID() == "sym:" + id)
                return parameter;

        return nullptr;
    }

    // A host hands a control's new value to the plug-in with the next block it processes, and
    // JUCE's LV2 hosting makes a new instance from the saved state each time it is prepared; so
    // one block hands the values over, and a short render puts them in force, before the render
    // that counts prepares the plug-in anew with every value settled.
    void setPlainValues (juce::AudioPluginInstance& plugin, const PlainSettings& settings)
    {
        for (const auto& [id, plainText] : settings)
        {
            auto* parameter = findParameter (plugin, id);
            ASSERT_NE (parameter, nullptr) << plugin.getPluginDescription().pluginFormatName << " has no " << id;
            parameter->setValueNotifyingHost (ParameterValues::normalisedFromPlainText (*parameter, plainText));
        }

        juce::AudioBuffer<float> silence (2, BuiltPlugin::blockSize);
        silence.clear();
        juce::MidiBuffer midi;
        plugin.processBlock (silence, midi);
        OfflineRenderer (plugin, BuiltPlugin::sampleRate, BuiltPlugin::blockSize).render (silence, 0, nullptr);
    }

    juce::AudioBuffer<float> phraseBuffer (double seconds)
    {
        const auto phrase = pluckedPhrase (BuiltPlugin::sampleRate, seconds, 2);
        juce::AudioBuffer<float> buffer (2, (int) phrase[0].size());

        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, phrase[(size_t) channel].data(), buffer.getNumSamples());

        return buffer;
    }

    std::unique_ptr<juce::AudioPluginInstance> loadVst3()
    {
        auto plugin = BuiltPlugin::load();
        plugin->prepareToPlay (BuiltPlugin::sampleRate, BuiltPlugin::blockSize);
        return plugin;
    }

    int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
    {
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (channel, i) != b.getSample (channel, i))
                return i;

        return -1;
    }
}

// The LV2 and the VST3 wrap the same processor, so the same input, settings and block size
// must give the same samples, bit for bit.
TEST (Lv2Format, RendersTheVst3sSamplesBitForBit)
{
    const auto input = phraseBuffer (2.0);
    std::vector<juce::AudioBuffer<float>> outputs;

    for (const auto& load : { std::function (loadVst3), std::function (BuiltPlugin::loadLv2) })
    {
        const auto plugin = load();
        setPlainValues (*plugin, busySettings);
        OfflineRenderer renderer (*plugin, BuiltPlugin::sampleRate, BuiltPlugin::blockSize);
        outputs.push_back (renderer.render (input, (int) BuiltPlugin::sampleRate, nullptr));
    }

    ASSERT_EQ (outputs[0].getNumSamples(), outputs[1].getNumSamples());
    ASSERT_GT (outputs[0].getMagnitude (0, input.getNumSamples(), (int) BuiltPlugin::sampleRate), 1.0e-3f)
        << "the loop should still ring after the input";

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (firstDifference (outputs[0], outputs[1], channel), -1) << "channel " << channel;
}
