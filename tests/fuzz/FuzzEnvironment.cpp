/*
 * Keeps one processor alive for the whole run and checks it after each input. The shared
 * Environment is built on the first call, so settings, audio state and the noise sequence carry
 * over from one input to the next. A check reads the processor through takeSnapshot() or directly,
 * and a failure goes through require(), which ends the process. To prove that an input changed
 * nothing, take a snapshot before it and pass that to requireUnchanged() afterwards.
 */
#include "FuzzEnvironment.h"
#include "ThrowAwayHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 128;
    constexpr int numChannels = 2;

    // The preset fuzzer writes a file for every input: a home in memory keeps a disk that is
    // still flushing a build's output from stalling an execution into a false hang.
    juce::File homeParent()
    {
        // Where this folder is missing or read-only, the home goes to /tmp instead.
        const juce::File memoryBacked ("/dev/shm");
        return memoryBacked.isDirectory() && memoryBacked.hasWriteAccess() ? memoryBacked : juce::File ("/tmp");
    }

    struct Environment
    {
        Environment()
        {
            processor.setPlayConfigDetails (numChannels, numChannels, sampleRate, blockSize);
            processor.prepareToPlay (sampleRate, blockSize);
        }

        // Members are built in this order: the home has to exist before the processor is
        // constructed, and JUCE has to be initialised before it too.
        juce::File home = makeThrowAwayHome ("fuzz", homeParent());
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        BrackwaterAudioProcessor processor;
        juce::AudioBuffer<float> block { numChannels, blockSize };
        juce::MidiBuffer midi;
        // The fixed seed gives the same noise sequence in each run.
        juce::Random noise { 1 };
    };

    // Created on first use and never destroyed: libFuzzer leaves through exit() from
    // wherever it stops, and tearing JUCE down from there would be a hazard of its own.
    Environment& environment()
    {
        // The exit handler is a plain function pointer and cannot capture, so it finds the home by
        // calling environment() again, which by then returns the finished instance.
        static auto* instance = [] {
            auto* created = new Environment();
            std::atexit ([] { environment().home.deleteRecursively(); });
            return created;
        }();

        return *instance;
    }

    // The XML text of a state blob: what follows the magic and the length field.
    juce::String documentTextOf (const juce::MemoryBlock& blob)
    {
        // Four bytes of magic plus four of length; a blob no longer than that yields an empty
        // text.
        constexpr size_t headerSize = 8;
        return blob.getSize() > headerSize
                   ? juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + headerSize, (int) (blob.getSize() - headerSize))
                   : juce::String();
    }

    bool isFiniteAndWithin (float value, float lowest, float highest)
    {
        return std::isfinite (value) && value >= lowest && value <= highest;
    }
}

BrackwaterAudioProcessor& FuzzEnvironment::processor()
{
    return environment().processor;
}

bool FuzzEnvironment::Snapshot::operator== (const Snapshot& other) const
{
    // Values are compared exactly, without a tolerance, and a NaN counts as a change because it
    // never equals itself.
    return values == other.values && presetName == other.presetName;
}

juce::String FuzzEnvironment::Snapshot::differencesFrom (const Snapshot& other) const
{
    // The other snapshot is the earlier one: a value that went from 0.5 to 0.25 reads "0.500000000
    // -> 0.250000000".
    juce::StringArray differences;

    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] != other.values[i])
            differences.add (juce::String (Parameters::table[i].id) + " " + juce::String (other.values[i], 9)
                             + " -> " + juce::String (values[i], 9));

    if (presetName != other.presetName)
        differences.add ("preset name \"" + other.presetName + "\" -> \"" + presetName + "\"");

    return differences.joinIntoString (", ");
}

FuzzEnvironment::Snapshot FuzzEnvironment::takeSnapshot()
{
    auto& state = processor().apvts;
    Snapshot snapshot;

    for (size_t i = 0; i < Parameters::count; ++i)
        snapshot.values[i] = state.getRawParameterValue (Parameters::table[i].id)->load();

    snapshot.presetName = processor().presetLibrary.getCurrentPresetName();
    return snapshot;
}

void FuzzEnvironment::require (bool condition, const juce::String& failure)
{
    if (condition)
        return;

    // Aborting raises a signal that libFuzzer reports as a crash. It also skips exit handlers, so
    // the deletion registered in environment() does not run.
    std::fprintf (stderr, "fuzz check failed: %s\n", failure.toRawUTF8());
    std::abort();
}

void FuzzEnvironment::requireUnchanged (const Snapshot& before, const char* failure)
{
    const auto after = takeSnapshot();
    require (after == before, juce::String (failure) + ": " + after.differencesFrom (before));
}

void FuzzEnvironment::requireStableStateRoundTrip()
{
    auto& p = processor();
    const auto before = takeSnapshot();

    juce::MemoryBlock firstSave, secondSave;
    p.getStateInformation (firstSave);
    p.setStateInformation (firstSave.getData(), (int) firstSave.getSize());
    p.getStateInformation (secondSave);

    // The two checks catch different losses. If saving dropped a setting, both saves could still
    // match byte for byte, while the snapshot would show the restored setting falling back to
    // another value.
    require (firstSave == secondSave, "a saved state restored and saved again changed its bytes: "
                                          + documentTextOf (firstSave) + "\nthen: " + documentTextOf (secondSave));
    requireUnchanged (before, "restoring a saved state changed the settings");
}

void FuzzEnvironment::requireSafeProcessor()
{
    auto& env = environment();
    auto& state = env.processor.apvts;

    for (const auto& parameter : Parameters::table)
    {
        const auto* id = parameter.id;
        const auto range = state.getParameterRange (id);
        require (isFiniteAndWithin (state.getRawParameterValue (id)->load(), range.start, range.end),
                 "a parameter holds a value outside its range");
        require (isFiniteAndWithin (state.getParameter (id)->getValue(), 0.0f, 1.0f),
                 "a parameter holds a normalised value outside 0 to 1");
    }

    require (env.processor.presetLibrary.getCurrentPresetName().isNotEmpty(), "the preset name is empty");

    // nextFloat() lies in 0 to 1, so the samples lie in -0.5 to 0.5. The block is refilled each
    // time because processBlock() overwrites it in place.
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < blockSize; ++i)
            env.block.setSample (channel, i, env.noise.nextFloat() - 0.5f);

    env.processor.processBlock (env.block, env.midi);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < blockSize; ++i)
            require (std::isfinite (env.block.getSample (channel, i)), "the processor produced a non-finite sample");
}
