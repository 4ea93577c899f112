#include "RenderToolFixture.h"

#include "AudioChecks.h"
#include "BuiltPlugin.h"
#include "FolderListing.h"
#include "WavFixtures.h"

void RenderToolTest::SetUp()
{
    folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brackwater-render-test", "", false);
    ASSERT_TRUE (folder.createDirectory());
}

void RenderToolTest::TearDown()
{
    folder.deleteRecursively();
}

juce::File RenderToolTest::writeImpulse (const juce::String& name, int numChannels, double sampleRate, double seconds) const
{
    const auto wav = file (name);
    WavFixtures::write (wav, AudioChecks::impulse (numChannels, juce::roundToInt (seconds * sampleRate)), sampleRate);
    return wav;
}

ToolProcess::Result RenderToolTest::run (const juce::StringArray& arguments, ToolProcess::ErrorStream errorStream) const
{
    juce::StringArray all { "--plugin", BuiltPlugin::bundle().getFullPathName() };
    all.addArray (arguments);
    return ToolProcess::runRenderTool (all, errorStream);
}

juce::StringArray RenderToolTest::cleanSingleRepeat()
{
    return { "--set", "grit=0", "--set", "cutoff=20000", "--set", "hpCutoff=20", "--set", "wowDepth=0",
             "--set", "dryWet=1", "--set", "feedback=0" };
}

juce::StringArray RenderToolTest::folderContents() const
{
    return FolderListing::fileNamesIn (folder);
}
