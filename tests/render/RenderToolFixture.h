#pragma once

#include "ToolProcess.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <map>

// A folder of its own for every test, with generated input files and the tool's
// command line built around the built plug-in.
class RenderToolTest : public ::testing::Test
{
public:
    // Writes destination in the format its extension names with libsndfile's own converter;
    // returns its error text, empty when it succeeded.
    static juce::String convertWithLibsndfile (const juce::File& source, const juce::File& destination);

    // Runs a program that makes a test input; returns its error text, empty when it succeeded.
    static juce::String runMaker (const juce::StringArray& command);

    // The first bytes of a file, as a full disk or an interrupted copy leaves it.
    static void keepOnly (const juce::File& file, size_t bytes);

protected:
    void SetUp() override;
    void TearDown() override;

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // A WAV of silence with one full-scale sample at the start of every channel.
    juce::File writeImpulse (const juce::String& name, int numChannels, double sampleRate, double seconds) const;

    // The tool with the given arguments.
    ToolProcess::Result run (const juce::StringArray& arguments,
                             ToolProcess::ErrorStream errorStream = ToolProcess::ErrorStream::file) const;

    // Settings under which an impulse comes back once, as a clean spike: no loop
    // filtering, saturation, random drift, wow, dry signal or further repeats.
    static juce::StringArray cleanSingleRepeat();

    // Names of the files in the test's folder.
    juce::StringArray folderContents() const;

    // Every file in the test's folder (links followed) with its bytes.
    std::map<juce::String, juce::MemoryBlock> folderSnapshot() const;

    // A preset document with these ID=VALUE pairs, as the plug-in writes one.
    static juce::String presetDocument (const juce::StringArray& idValuePairs);

    // The plug-in's preset folder in the home the tool runs with.
    static juce::File presetFolder();

    static juce::StringArray joined (juce::StringArray first, const juce::StringArray& second);

    static bool filesAreIdentical (const juce::File& first, const juce::File& second);

    juce::File folder;
};
