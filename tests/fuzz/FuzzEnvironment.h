#pragma once

#include "PluginProcessor.h"

#include <array>

// One processor for a whole fuzzing run, living in a throw-away home and prepared as a
// host would prepare it, plus the checks that every input must pass whatever it did.
namespace FuzzEnvironment
{
    BrackwaterAudioProcessor& processor();

    // What a rejected input must leave exactly as it was.
    struct Snapshot
    {
        std::array<float, Parameters::count> values;
        juce::String presetName;

        bool operator== (const Snapshot& other) const;

        // What differs from the other snapshot, for the failure message.
        juce::String differencesFrom (const Snapshot& other) const;
    };

    Snapshot takeSnapshot();

    // Ends the run with the reason when a check fails, so the fuzzer keeps the input.
    void require (bool condition, const juce::String& failure);

    // Requires the settings to be exactly those of the snapshot, naming what changed.
    void requireUnchanged (const Snapshot& before, const char* failure);

    // Saving the state, restoring that save and saving again gives the same bytes and the
    // same settings.
    void requireStableStateRoundTrip();

    // Every parameter finite and inside its range, a preset name, and a block of audio
    // that comes out finite.
    void requireSafeProcessor();
}
