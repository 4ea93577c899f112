#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Settings saved by an earlier build, and what that build played with them: a state that a
// newer build must load to the same settings and render to the same bits.
namespace CompatibilityFixture
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int numChannels = 2;
    constexpr int numFrames = 24000;

    // The files in the fixture folder.
    inline constexpr const char* vst3StateName = "vst3-state.bin";
    inline constexpr const char* lv2StateName = "lv2-state.ttl";
    inline constexpr const char* renderName = "render.f32";

    // Settings far from the defaults, synced to a triplet so that the note list's order matters.
    void applySettings (juce::AudioPluginInstance& plugin);

    // Two short tone bursts, one per channel, then silence for the repeats.
    juce::AudioBuffer<float> input();

    // The input through the plug-in, prepared afresh and given the state, in blocks of blockSize.
    juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state);

    // A render as raw little-endian 32-bit floats, one channel after the other.
    bool writeRender (const juce::AudioBuffer<float>& audio, const juce::File& file);
    juce::AudioBuffer<float> readRender (const juce::File& file);
}
