#pragma once

#include "ToolProcess.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

// A folder of its own for every test, with generated input files and the tool's
// command line built around the built plug-in.
class RenderToolTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // A WAV of silence with one full-scale sample at the start of every channel.
    juce::File writeImpulse (const juce::String& name, int numChannels, double sampleRate, double seconds) const;

    // --plugin and the given arguments.
    ToolProcess::Result run (const juce::StringArray& arguments,
                             ToolProcess::ErrorStream errorStream = ToolProcess::ErrorStream::file) const;

    // Settings under which an impulse comes back once, as a clean spike: no loop
    // filtering, saturation, random drift, wow, dry signal or further repeats.
    static juce::StringArray cleanSingleRepeat();

    // Names of the files in the test's folder.
    juce::StringArray folderContents() const;

    juce::File folder;
};
