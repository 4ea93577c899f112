/*
 * Gives a test its own temporary folder, fills it with generated audio and presets, and starts the
 * render tool on them. SetUp has to run before anything calls file(), since folder points nowhere
 * until then; a subclass that overrides SetUp therefore calls this one first. The remaining
 * helpers build arguments and preset text, list or compare files, and start outside programs. The
 * preset folder lies in the user's application data, outside the test's folder, so TearDown does
 * not remove what is written there.
 */
#include "RenderToolFixture.h"

#include "AudioChecks.h"
#include "FolderListing.h"
#include "WavFixtures.h"

#include <unistd.h>

void RenderToolTest::SetUp()
{
    // Named after the process too: test programs that CTest runs side by side would otherwise
    // pick the same free name at the same moment and work in one folder.
    folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                 .getNonexistentChildFile ("brackwater-render-test-" + juce::String ((int) getpid()), "", false);
    ASSERT_TRUE (folder.createDirectory());
}

void RenderToolTest::TearDown()
{
    // Takes the renders with it, so a failing test must put what is needed to understand it into
    // its message.
    folder.deleteRecursively();
}

juce::File RenderToolTest::writeImpulse (const juce::String& name, int numChannels, double sampleRate, double seconds) const
{
    const auto wav = file (name);
    // Rounded, because seconds times sampleRate may come out just below a whole number and a plain
    // cast would then lose a sample. 0.1 s at 48000 Hz gives 4800.
    WavFixtures::write (wav, AudioChecks::impulse (numChannels, juce::roundToInt (seconds * sampleRate)), sampleRate);
    return wav;
}

ToolProcess::Result RenderToolTest::run (const juce::StringArray& arguments, ToolProcess::ErrorStream errorStream) const
{
    return ToolProcess::runRenderTool (arguments, errorStream);
}

juce::StringArray RenderToolTest::cleanSingleRepeat()
{
    // Complete "--set" and value pairs, so that joined can put further settings and the files
    // behind them.
    return { "--set", "grit=0", "--set", "cutoff=20000", "--set", "hpCutoff=20", "--set", "wowDepth=0",
             "--set", "dryWet=1", "--set", "feedback=0" };
}

juce::StringArray RenderToolTest::folderContents() const
{
    return FolderListing::fileNamesIn (folder);
}

std::map<juce::String, juce::MemoryBlock> RenderToolTest::folderSnapshot() const
{
    std::map<juce::String, juce::MemoryBlock> snapshot;

    // Sub-folders are not entered. The entry is made before the file is read, so a file that
    // cannot be read still appears, with no bytes.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        entry.getFile().loadFileAsData (snapshot[entry.getFile().getFileName()]);

    return snapshot;
}

juce::String RenderToolTest::presetDocument (const juce::StringArray& idValuePairs)
{
    juce::XmlElement document ("PARAMETERS");
    document.setAttribute ("metaLoadedPresetName", "Render Test");

    // Split at the first "=": "delayTime=120" gives the id delayTime and the value 120.
    for (const auto& pair : idValuePairs)
    {
        // The document owns the new element, so the pointer must not be deleted.
        auto* param = document.createNewChildElement ("PARAM");
        param->setAttribute ("id", pair.upToFirstOccurrenceOf ("=", false, false));
        param->setAttribute ("value", pair.fromFirstOccurrenceOf ("=", false, false));
    }

    return document.toString(); // indented over several lines, as preset files are
}

juce::File RenderToolTest::presetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Fernhollow/Brackwater/Presets");
}

// first is taken by value, so the caller's own list stays as it was and can be joined again.
juce::StringArray RenderToolTest::joined (juce::StringArray first, const juce::StringArray& second)
{
    first.addArray (second);
    return first;
}

bool RenderToolTest::filesAreIdentical (const juce::File& first, const juce::File& second)
{
    juce::MemoryBlock a, b;
    // Also false when either file cannot be read, so a caller that expects a difference should
    // first make sure that both were written.
    return first.loadFileAsData (a) && second.loadFileAsData (b) && a == b;
}

juce::String RenderToolTest::runMaker (const juce::StringArray& command)
{
    juce::ChildProcess maker;

    if (! maker.start (command))
        return "cannot start " + command[0] + " (scripts/lib/packages.sh installs it for the tests)";

    // Read before the exit code is asked for: reading lasts until the program closes its output,
    // and a program that prints a lot is not held up by a full pipe.
    const auto output = maker.readAllProcessOutput();
    return maker.getExitCode() == 0 ? juce::String() : output;
}

juce::String RenderToolTest::convertWithLibsndfile (const juce::File& source, const juce::File& destination)
{
    return runMaker ({ "/usr/bin/sndfile-convert", source.getFullPathName(), destination.getFullPathName() });
}

void RenderToolTest::keepOnly (const juce::File& file, size_t bytes)
{
    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    // A count beyond the file's size leaves it whole: asking for 1000 bytes of a 480-byte file
    // keeps 480.
    ASSERT_TRUE (file.replaceWithData (data.getData(), juce::jmin (bytes, data.getSize())));
}
