/*
 * Plays a fixed signal through a hosted plug-in and stores or reloads the result, so that two
 * builds can be compared sample by sample. One path sets parameters by their displayed names and
 * runs a block, so the plug-in's state can then be saved. The other builds the input, restores a
 * saved state and processes the input in place. The writer and reader share one raw layout without
 * a header, so channel count, frame count and order must stay the same on both sides.
 */
#include "CompatibilityFixture.h"

namespace
{
    // The match is exact and case-sensitive, and the first hit wins; null means that no parameter
    // has the name.
    juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* parameter : plugin.getParameters())
            if (parameter->getName (256) == name)
                return parameter;

        return nullptr;
    }

    void setByText (juce::AudioPluginInstance& plugin, const juce::String& name, const juce::String& text)
    {
        // A name the plug-in lacks is skipped silently, and the remaining settings still apply.
        if (auto* parameter = parameterNamed (plugin, name))
            parameter->setValueNotifyingHost (parameter->getValueForText (text));
    }

    void burst (juce::AudioBuffer<float>& audio, int channel, float hertz)
    {
        // At 48000 Hz this is 0.1 s, so the buffer must hold at least 4800 frames.
        constexpr int length = 4800;

        for (int i = 0; i < length; ++i)
        {
            // Falls from 1 to exp(-6), about 0.0025, so the burst ends almost silent rather than
            // with a click.
            const auto decay = std::exp (-6.0f * (float) i / (float) length);
            const auto phase = juce::MathConstants<float>::twoPi * hertz * (float) i / (float) CompatibilityFixture::sampleRate;
            audio.setSample (channel, i, 0.5f * decay * std::sin (phase));
        }
    }
}

namespace CompatibilityFixture
{
    void applySettings (juce::AudioPluginInstance& plugin)
    {
        // clang-format off
        const std::pair<const char*, const char*> settings[] {
            { "Subdivision", "1/16T" },
            { "BPM",         "240"   },
            { "Feedback",    "0.6"   },
            { "Dry/Wet",     "0.5"   },
            { "Grit",        "0.3"   },
            { "Width",       "0.5"   },
            { "Diffusion",   "0.3"   },
            { "Cutoff",      "4000"  },
        };
        // clang-format on

        // An LV2 plug-in hears of its ports' values only when it runs, after its preparation.
        plugin.prepareToPlay (sampleRate, blockSize);

        // Switches read their text differently in each format; on is the top of the range in all.
        if (auto* sync = parameterNamed (plugin, "Sync"))
            sync->setValueNotifyingHost (1.0f);

        for (const auto& [name, text] : settings)
            setByText (plugin, name, text);

        // This block delivers the values set above to an LV2 plug-in, so it must run before the
        // release.
        juce::AudioBuffer<float> silence (numChannels, blockSize);
        silence.clear();
        juce::MidiBuffer midi;
        plugin.processBlock (silence, midi);
        plugin.releaseResources();
    }

    juce::AudioBuffer<float> input()
    {
        juce::AudioBuffer<float> audio (numChannels, numFrames);
        // A new buffer's samples are uninitialised, and the bursts fill only the first 4800 of
        // 24000 frames.
        audio.clear();
        burst (audio, 0, 440.0f);
        burst (audio, 1, 660.0f);
        return audio;
    }

    juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
    {
        auto audio = input();
        juce::MidiBuffer midi;
        plugin.prepareToPlay (sampleRate, blockSize);
        plugin.setStateInformation (state.getData(), (int) state.getSize());

        for (int start = 0; start < numFrames; start += blockSize)
        {
            // 24000 is not a multiple of 512: after 46 full blocks the last one holds 448 frames.
            const int count = std::min (blockSize, numFrames - start);
            // Refers to the samples of audio without copying, so processing overwrites the input
            // with the output.
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), numChannels, start, count);
            plugin.processBlock (block, midi);
        }

        plugin.releaseResources();
        return audio;
    }

    bool writeRender (const juce::AudioBuffer<float>& audio, const juce::File& file)
    {
        juce::MemoryOutputStream out;

        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                out.writeFloat (audio.getSample (channel, i));

        return file.replaceWithData (out.getData(), out.getDataSize());
    }

    juce::AudioBuffer<float> readRender (const juce::File& file)
    {
        juce::MemoryBlock data;

        // Only exactly 2 * 24000 * 4 = 192000 bytes are accepted; otherwise the caller gets a
        // buffer with no samples.
        if (! file.loadFileAsData (data) || data.getSize() != (size_t) (numChannels * numFrames) * sizeof (float))
            return {};

        // The stream reads from data without copying it, so data must outlive it.
        juce::MemoryInputStream in (data, false);
        juce::AudioBuffer<float> audio (numChannels, numFrames);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < numFrames; ++i)
                audio.setSample (channel, i, in.readFloat());

        return audio;
    }
}
