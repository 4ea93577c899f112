// Files as studios have them (every WAV flavour, headers of unknown length, long recordings),
// renders stopped half-way, disks that fill up and outputs the user may not write.
#include "AudioChecks.h"
#include "FolderListing.h"
#include "RenderToolFixture.h"
#include "WavFixtures.h"

#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace
{
    constexpr int renderFailed = 1;

    // A render holds one block and the plug-in; the whole file would not fit under this.
    constexpr long residentCeilingKilobytes = 100 * 1024;

    bool soxAvailable()
    {
        return juce::File ("/usr/bin/sox").existsAsFile();
    }

    juce::String runSox (const juce::StringArray& arguments)
    {
        juce::StringArray all { "/usr/bin/sox" };
        all.addArray (arguments);
        return RenderToolTest::runMaker (all);
    }

    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky: a
    // regular file's 0100640 becomes 0640. status starts zeroed, so a file that cannot be examined
    // gives 0.
    mode_t modeOf (const juce::File& file)
    {
        struct stat status
        {};

        stat (file.getFullPathName().toRawUTF8(), &status);
        return status.st_mode & 07777;
    }

    // The render writes into a file beside the output whose name starts with a dot. The tests that
    // stop a render look for it here to learn how far the work has come.
    juce::StringArray hiddenFilesIn (const juce::File& folder)
    {
        juce::StringArray names;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, ".*", juce::File::findFiles))
            names.add (entry.getFile().getFileName());

        return names;
    }
}

struct InputFlavourCase
{
    const char* description;
    const char* fileName;
    juce::StringArray soxFormat; // sox's options for the file it writes
    // For the formats sox cannot write: the file libsndfile's own converter makes from sox's.
    const char* convertedName = nullptr;
};

class RenderInputFlavour : public RenderToolTest, public ::testing::WithParamInterface<InputFlavourCase>
{};

// Each format is rendered twice, once by name and once through a pipe, with no tail, so the output
// is as long as the input. The first output is checked for channels, length and level; the second
// only has to match it byte for byte.
TEST_P (RenderInputFlavour, IsReadWhole)
{
    if (! soxAvailable())
        GTEST_SKIP() << "sox is not installed (scripts/lib/packages.sh installs it for the tests)";

    const auto made = file (GetParam().fileName);
    // sox applies format options to the file named after them, so soxFormat has to stand before
    // the path. -n means there is no input file: synth makes the noise.
    const auto soxError = runSox (joined (joined ({ "-n", "-r", "48000", "-c", "2" }, GetParam().soxFormat),
                                          { made.getFullPathName(), "synth", "0.5", "whitenoise", "vol", "0.5" }));
    ASSERT_EQ (soxError, "");

    auto input = made;

    if (GetParam().convertedName != nullptr)
    {
        input = file (GetParam().convertedName);
        ASSERT_EQ (convertWithLibsndfile (made, input), "");
    }

    // As a file, and as standard input from a pipe that cannot seek, as from cat or sox.
    const auto byName = run ({ "--set", "dryWet=0", "--tail", "0", input.getFullPathName(), file ("out.wav").getFullPathName() });
    ASSERT_EQ (byName.exitCode, 0) << byName.standardError;

    ToolProcess::Options piped { ToolProcess::ErrorStream::file, folder, std::nullopt, input, std::nullopt };
    piped.standardInputThroughAPipe = true;
    const auto throughAPipe = ToolProcess::runRenderTool ({ "--set", "dryWet=0", "--tail", "0", "-", "piped.wav" }, piped);
    ASSERT_EQ (throughAPipe.exitCode, 0) << throughAPipe.standardError;

    const auto rendered = WavFixtures::read (file ("out.wav")).samples;
    EXPECT_EQ (rendered.getNumChannels(), 2);
    // Half a second at 48000 Hz is 24000 samples; the margin of 2048 lets padding through but not
    // a file read only in part.
    EXPECT_NEAR (rendered.getNumSamples(), 24000, 2048); // lossy formats pad to their frames
    // A decoder that gave silence of the right length would pass the checks above. Noise made at
    // half level has to peak well over 0.2.
    EXPECT_GT (rendered.getMagnitude (0, 0, rendered.getNumSamples()), 0.2f);
    EXPECT_TRUE (filesAreIdentical (file ("out.wav"), file ("piped.wav")));
}

// A row with a fourth value has sox write made.wav and libsndfile convert it: CAF, RF64, Opus and
// MP3 go that way. Empty braces leave encoding and depth to sox.
INSTANTIATE_TEST_SUITE_P (
    MadeBySox, RenderInputFlavour,
    ::testing::Values (
        InputFlavourCase { "wav_64_bit_float", "in.wav", { "-e", "floating-point", "-b", "64" } },
        InputFlavourCase { "wav_a_law", "in.wav", { "-e", "a-law" } },
        InputFlavourCase { "wav_mu_law", "in.wav", { "-e", "mu-law" } },
        InputFlavourCase { "wave_extensible_24", "in.wav", { "-b", "24" } },
        InputFlavourCase { "w64", "in.w64", { "-b", "24" } },
        InputFlavourCase { "aiff_c_float", "in.aifc", { "-e", "floating-point", "-b", "32" } },
        InputFlavourCase { "flac_24", "in.flac", { "-b", "24" } },
        InputFlavourCase { "ogg_vorbis", "in.ogg", {} },
        InputFlavourCase { "sun_au", "in.au", { "-b", "16" } },
        InputFlavourCase { "caf", "made.wav", {}, "in.caf" },
        InputFlavourCase { "rf64", "made.wav", { "-b", "24" }, "in.rf64" },
        InputFlavourCase { "opus", "made.wav", {}, "in.opus" },
        InputFlavourCase { "mp3", "made.wav", {}, "in.mp3" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.description); });

// 2.3 s at 48000 Hz is 110400 samples. The header does not give that length, so the exact count
// shows that the tool read to the end of the data and took nothing else for audio.
TEST_F (RenderToolTest, AWavOfUnknownLengthIsReadToItsEndInLittleMemory)
{
    const auto input = writeImpulse ("in.wav", 2, 48000.0, 2.3);
    WavFixtures::markLengthUnknown (input);

    const auto result = run ({ "--tail", "0", input.getFullPathName(), file ("out.wav").getFullPathName() });

    ASSERT_EQ (result.exitCode, 0) << result.standardError;
    EXPECT_EQ (WavFixtures::read (file ("out.wav")).samples.getNumSamples(), 110400);
    EXPECT_LT (result.peakResidentKilobytes, residentCeilingKilobytes);
}

// Five minutes of 96 kHz stereo: 220 MB as floating point, so a render that held the input
// or the output whole would pass the ceiling.
TEST_F (RenderToolTest, ALongFileRendersInConstantMemory)
{
    if (! soxAvailable())
        GTEST_SKIP() << "sox is not installed (scripts/lib/packages.sh installs it for the tests)";

    const auto input = file ("long.wav");
    ASSERT_EQ (runSox ({ "-n", "-r", "96000", "-c", "2", "-b", "16", input.getFullPathName(), "synth", "300", "pinknoise", "vol", "0.3" }), "");

    // The plot is asked for as well, so that what it gathers over 28.8 million samples a channel
    // counts towards the ceiling too. Even the 16-bit input, held undecoded, would be 115.2
    // million bytes, more than the 104.9 million the ceiling allows.
    const auto result = run ({ "--tail", "0", "--bits", "16", "--plot", file ("long.png").getFullPathName(),
                               input.getFullPathName(), file ("out.wav").getFullPathName() });

    ASSERT_EQ (result.exitCode, 0) << result.standardError;
    EXPECT_TRUE (result.standardOutput.contains ("300.00 s, 96000 Hz, stereo")) << result.standardOutput;
    EXPECT_LT (result.peakResidentKilobytes, residentCeilingKilobytes);
    RecordProperty ("peakResidentKilobytes", std::to_string (result.peakResidentKilobytes));
}

struct StopSignalCase
{
    const char* description;
    int signalNumber;
    // By the shell's convention this is 128 plus the signal's number: SIGINT is 2 and gives 130,
    // SIGTERM is 15 and gives 143, SIGHUP is 1 and gives 129.
    int exitCode;
    const char* message;
};

class RenderStopped : public RenderToolTest, public ::testing::WithParamInterface<StopSignalCase>
{};

// The input is a pipe that the test feeds: the render has written part of its output and
// waits for more when the signal comes.
TEST_P (RenderStopped, LeavesNothingBehindAndTheEarlierOutputAsItWas)
{
    const auto& testCase = GetParam();
    const auto recording = writeImpulse ("recording.wav", 2, 48000.0, 2.0);
    // With no length in the header the tool cannot tell that it has all the audio, so it waits for
    // more until the pipe is closed.
    WavFixtures::markLengthUnknown (recording);
    juce::MemoryBlock stream;
    ASSERT_TRUE (recording.loadFileAsData (stream));
    // The bytes are in memory by now. The file goes so that the folder holds just the pipe and the
    // earlier output at the end.
    ASSERT_TRUE (recording.deleteFile());

    const auto pipe = file ("in.wav");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_TRUE (file ("out.wav").replaceWithText ("an earlier render"));

    ToolProcess::Started tool ({ "--tail", "0", "in.wav", "out.wav" },
                               ToolProcess::Options { ToolProcess::ErrorStream::file, folder, std::nullopt, std::nullopt, std::nullopt });

    // Opening a named pipe for writing blocks until somebody opens it for reading, so the tool has
    // to be started before this line.
    const auto writer = open (pipe.getFullPathName().toRawUTF8(), O_WRONLY);
    ASSERT_GE (writer, 0);
    // Two seconds of stereo are 384000 bytes even at 16 bits, more than a Linux pipe holds by
    // default (65536), so this returns only when the tool has read most of it.
    ASSERT_EQ (write (writer, stream.getData(), stream.getSize()), (ssize_t) stream.getSize());

    // The hidden file the render writes grows past its header once blocks are written.
    const auto started = juce::Time::getMillisecondCounter();

    // The signal has to come in the middle of the work; before the hidden file exists there would
    // be nothing to clean up. 100000 bytes is far past a header. The test for an empty list comes
    // first, because [0] needs an entry.
    while (hiddenFilesIn (folder).isEmpty() || folder.getChildFile (hiddenFilesIn (folder)[0]).getSize() < 100000)
    {
        ASSERT_LT (juce::Time::getMillisecondCounter() - started, 60000u) << "the render never wrote its first blocks";
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    // The signal goes out while the pipe is still open. Closing it first would look like the end
    // of the input, and the tool might finish the render and replace out.wav.
    ASSERT_EQ (kill (tool.getProcessId(), testCase.signalNumber), 0);
    close (writer);
    const auto result = tool.finish();

    EXPECT_EQ (result.exitCode, testCase.exitCode);
    EXPECT_EQ (result.standardError, juce::String ("brackwater-render: ") + testCase.message + "; nothing was written\n");
    EXPECT_EQ (folderContents(), juce::StringArray ({ "in.wav", "out.wav" }));
    EXPECT_EQ (file ("out.wav").loadFileAsString(), "an earlier render");
}

INSTANTIATE_TEST_SUITE_P (
    Signals, RenderStopped,
    ::testing::Values (
        StopSignalCase { "interrupt", SIGINT, 130, "stopped by SIGINT (Interrupt)" },
        StopSignalCase { "terminate", SIGTERM, 143, "stopped by SIGTERM (Terminated)" },
        StopSignalCase { "hang_up", SIGHUP, 129, "stopped by SIGHUP (Hangup)" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.description); });

struct UnwritableFolderCase
{
    const char* description;
    const char* mountOptions;
    const char* reason;
};

class RenderIntoUnwritableFolder : public RenderToolTest, public ::testing::WithParamInterface<UnwritableFolderCase>
{
protected:
    // Unmounts before the base class tears down, so that nothing is mounted inside the test's
    // folder by then. This also runs after a failed assertion or a skip, and mounted keeps it from
    // unmounting what was never mounted.
    void TearDown() override
    {
        if (mounted)
            umount (mountPoint().getFullPathName().toRawUTF8());

        RenderToolTest::TearDown();
    }

    juce::File mountPoint() const { return file ("small"); }

    bool mounted = false;
};

// The input lies outside the mount, so only writing the output can fail. One second of stereo as
// 32-bit float is 384000 bytes, far over the 64 KiB of the full disk, which runs out during the
// render, while the read-only one takes no file at all.
TEST_P (RenderIntoUnwritableFolder, SaysWhyNamingTheOutputAndLeavesNothing)
{
    const auto& testCase = GetParam();
    ASSERT_TRUE (mountPoint().createDirectory());

    if (mount ("tmpfs", mountPoint().getFullPathName().toRawUTF8(), "tmpfs", 0, testCase.mountOptions) != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror (errno) << "); mounting needs root and a kernel that allows it";

    mounted = true;
    const auto input = writeImpulse ("in.wav", 2, 48000.0, 1.0);
    const auto output = mountPoint().getChildFile ("out.wav");

    const auto result = run ({ "--tail", "0", input.getFullPathName(), output.getFullPathName() });

    EXPECT_EQ (result.exitCode, renderFailed);
    EXPECT_EQ (result.standardError, "brackwater-render: cannot write " + output.getFullPathName() + ": " + testCase.reason + "\n");
    // This search takes in hidden files, so a part-written one left behind would be found.
    EXPECT_TRUE (mountPoint().findChildFiles (juce::File::findFilesAndDirectories, false, "*").isEmpty());
}

INSTANTIATE_TEST_SUITE_P (
    Tmpfs, RenderIntoUnwritableFolder,
    ::testing::Values (
        UnwritableFolderCase { "full_disk", "size=64k", "No space left on device" },
        UnwritableFolderCase { "read_only", "ro,size=64k", "Read-only file system" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.description); });

// Mode 444 by itself would not stop the tool: root ignores it, and putting a new file in the old
// one's place needs rights to the folder only. So the refusal has to come from looking at the
// mode.
TEST_F (RenderToolTest, AWriteProtectedOutputIsRefusedAndAReplacedOneKeepsItsMode)
{
    const auto input = writeImpulse ("in.wav", 1, 48000.0, 0.1);
    const auto render = [&] { return run ({ "--tail", "0", input.getFullPathName(), file ("out.wav").getFullPathName() }); };

    ASSERT_TRUE (file ("out.wav").replaceWithText ("an earlier render"));
    ASSERT_EQ (chmod (file ("out.wav").getFullPathName().toRawUTF8(), 0444), 0);

    const auto refused = render();
    EXPECT_EQ (refused.exitCode, renderFailed);
    EXPECT_TRUE (refused.standardError.contains ("will not replace " + file ("out.wav").getFullPathName() + ": it is write-protected (mode 444)"))
        << refused.standardError;
    EXPECT_EQ (file ("out.wav").loadFileAsString(), "an earlier render");
    EXPECT_EQ (folderContents(), juce::StringArray ({ "in.wav", "out.wav" }));

    // 0640 differs from the 0644 a new file usually gets, so finding it afterwards shows that the
    // mode was taken over from the file replaced.
    ASSERT_EQ (chmod (file ("out.wav").getFullPathName().toRawUTF8(), 0640), 0);
    const auto replaced = render();
    ASSERT_EQ (replaced.exitCode, 0) << replaced.standardError;
    EXPECT_EQ (WavFixtures::read (file ("out.wav")).samples.getNumSamples(), 4800);
    EXPECT_EQ (modeOf (file ("out.wav")), (mode_t) 0640);
}

// Standard output carries the audio here, so the report goes to standard error, where it is
// compared whole. With neither an extension nor --format to go by, the tool writes WAV as 32-bit
// float. 0.1 s at 48000 Hz is 4800 samples.
TEST_F (RenderToolTest, DashReadsStandardInputAndWritesStandardOutput)
{
    const auto input = writeImpulse ("in.wav", 2, 48000.0, 0.1);
    const auto piped = file ("piped.wav");

    const auto result = ToolProcess::runRenderTool ({ "--tail", "0", "-", "-" },
                                                    ToolProcess::Options { ToolProcess::ErrorStream::file, folder, std::nullopt, input, piped });

    ASSERT_EQ (result.exitCode, 0) << result.standardError;
    EXPECT_EQ (result.standardError, "wrote standard output: 0.10 s, 48000 Hz, stereo, WAV, 32-bit float\n");
    EXPECT_EQ (WavFixtures::read (piped).samples.getNumSamples(), 4800);
    EXPECT_EQ (folderContents(), juce::StringArray ({ "in.wav", "piped.wav" }));
}

// The broken file stands between the two good ones, so b.flac shows that the run went on past it,
// while the exit code still reports the failure. b.wav differs from a.wav in rate and channels, so
// settings kept from the first file would show in the second report.
TEST_F (RenderToolTest, OutDirRendersEveryInputAndGoesOnPastOneThatFails)
{
    writeImpulse ("a.wav", 1, 48000.0, 0.1);
    writeImpulse ("b.wav", 2, 44100.0, 0.1);
    ASSERT_TRUE (file ("broken.wav").replaceWithText ("not audio at all"));
    ASSERT_TRUE (file ("rendered").createDirectory());

    const auto result = run ({ "--tail", "0", "--format", "flac", file ("a.wav").getFullPathName(), file ("broken.wav").getFullPathName(),
                               file ("b.wav").getFullPathName(), "--out-dir", file ("rendered").getFullPathName() });

    EXPECT_EQ (result.exitCode, renderFailed);
    EXPECT_TRUE (result.standardError.contains ("broken.wav is not an audio file")) << result.standardError;
    EXPECT_TRUE (result.standardOutput.contains ("wrote " + file ("rendered/a.flac").getFullPathName() + ": 0.10 s, 48000 Hz, mono"))
        << result.standardOutput;
    EXPECT_TRUE (result.standardOutput.contains ("wrote " + file ("rendered/b.flac").getFullPathName() + ": 0.10 s, 44100 Hz, stereo"))
        << result.standardOutput;
    EXPECT_EQ (FolderListing::fileNamesIn (file ("rendered")), juce::StringArray ({ "a.flac", "b.flac" }));
}

// rendered/a.wav would be rendered onto itself. b.wav comes first in the arguments and has no
// conflict, so a check made file by file would already have written rendered/b.wav; its absence
// shows that the check comes before the first render.
TEST_F (RenderToolTest, OutDirRefusesBeforeStartingWhenAnOutputWouldBeAnInput)
{
    ASSERT_TRUE (file ("rendered").createDirectory());
    writeImpulse ("rendered/a.wav", 1, 48000.0, 0.1);
    writeImpulse ("b.wav", 1, 48000.0, 0.1);

    const auto result = run ({ "--tail", "0", file ("b.wav").getFullPathName(), file ("rendered/a.wav").getFullPathName(),
                               "--out-dir", file ("rendered").getFullPathName() });

    EXPECT_EQ (result.exitCode, renderFailed);
    EXPECT_TRUE (result.standardError.contains ("the input a.wav and the output for a.wav are the same file")) << result.standardError;
    EXPECT_EQ (FolderListing::fileNamesIn (file ("rendered")), juce::StringArray ({ "a.wav" }));
}

// On a terminal the progress bar holds the line; the message that the render stopped starts
// on a line of its own.
TEST_F (RenderToolTest, StoppedOnATerminalTheMessageStartsOnAFreshLine)
{
    const auto recording = writeImpulse ("recording.wav", 2, 48000.0, 4.0);
    WavFixtures::markLengthUnknown (recording);
    juce::MemoryBlock stream;
    ASSERT_TRUE (recording.loadFileAsData (stream));

    const auto pipe = file ("in.wav");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);

    ToolProcess::Started tool ({ "--tail", "0", "in.wav", "out.wav" },
                               ToolProcess::Options { ToolProcess::ErrorStream::terminal, folder, std::nullopt, std::nullopt, std::nullopt });

    const auto writer = open (pipe.getFullPathName().toRawUTF8(), O_WRONLY);
    ASSERT_GE (writer, 0);
    // Only half of the recording is sent, about two seconds, and the pipe stays open, so the tool
    // is still rendering and its bar is on the line when the signal comes.
    ASSERT_EQ (write (writer, stream.getData(), stream.getSize() / 2), (ssize_t) (stream.getSize() / 2));

    const auto started = juce::Time::getMillisecondCounter();

    while (hiddenFilesIn (folder).isEmpty() || folder.getChildFile (hiddenFilesIn (folder)[0]).getSize() < 100000)
    {
        ASSERT_LT (juce::Time::getMillisecondCounter() - started, 60000u) << "the render never wrote its first blocks";
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    ASSERT_EQ (kill (tool.getProcessId(), SIGINT), 0);
    close (writer);
    const auto result = tool.finish();

    EXPECT_EQ (result.exitCode, 130);
    const auto message = result.standardError.indexOf ("brackwater-render: stopped by SIGINT");
    // indexOf gives -1 when the message is missing and 0 when nothing stands before it. Both fail
    // here, which also makes message - 1 a valid index below.
    ASSERT_GT (message, 0) << result.standardError;
    EXPECT_TRUE (result.standardError.contains ("rendering")) << result.standardError;
    EXPECT_EQ (result.standardError[message - 1], '\n') << result.standardError;
}

struct LargeOutputCase
{
    const char* description;
    juce::StringArray arguments; // in the test's folder: in.wav, the input; out.wav or out.aiff
    bool inputThroughAPipe;
    const char* largestFile; // bytes a RIFF or AIFF file may hold, for this case
    int exitCode;
    const char* container; // the output's first four bytes ("" when there is none)
};

class RenderLargeOutput : public RenderToolTest, public ::testing::WithParamInterface<LargeOutputCase>
{
protected:
    // The variable is set in the test's own process, from which the tool inherits it, so one left
    // behind would lower the limit for later tests. Clearing it here covers a test that ends early
    // on an assertion as well.
    void TearDown() override
    {
        unsetenv ("BRACKWATER_RENDER_LARGEST_32BIT_FILE");
        RenderToolTest::TearDown();
    }
};

// A small limit stands in for the 4 GiB a RIFF or AIFF file's sizes can count: the decision
// and the switch take the same way as for a real long render (half a second of stereo float
// is 192000 bytes).
TEST_P (RenderLargeOutput, BecomesAnRf64WhereItMayPassWhatRiffHolds)
{
    const auto& testCase = GetParam();
    writeImpulse ("in.wav", 2, 48000.0, 0.5);
    // Rendered before the limit is set, so it is an ordinary WAV whose samples the limited render
    // has to match.
    const auto reference = run ({ "--tail", "0", file ("in.wav").getFullPathName(), file ("reference.wav").getFullPathName() });
    ASSERT_EQ (reference.exitCode, 0) << reference.standardError;

    ToolProcess::Options options { ToolProcess::ErrorStream::file, folder, std::nullopt, std::nullopt, std::nullopt };

    if (testCase.inputThroughAPipe)
    {
        options.standardInput = file ("in.wav");
        options.standardInputThroughAPipe = true;
    }

    // Standard output is collected under the name the other WAV rows write, so the checks below
    // need not know which way the audio came.
    if (testCase.arguments[testCase.arguments.size() - 1] == "-")
        options.standardOutput = file ("out.wav");

    ASSERT_EQ (setenv ("BRACKWATER_RENDER_LARGEST_32BIT_FILE", testCase.largestFile, 1), 0);
    const auto result = ToolProcess::runRenderTool (testCase.arguments, options);

    ASSERT_EQ (result.exitCode, testCase.exitCode) << result.standardError;

    // The AIFF rows end here. There is no switch to RF64 for them, so the tool has to fail and
    // leave no out.aiff, even when a stream passes the limit only after the render has begun.
    if (testCase.exitCode != 0)
    {
        EXPECT_TRUE (result.standardError.contains ("an AIFF file holds at most")) << result.standardError;
        EXPECT_FALSE (file ("out.aiff").exists());
        return;
    }

    juce::MemoryBlock written;
    ASSERT_TRUE (file ("out.wav").loadFileAsData (written));
    ASSERT_GT (written.getSize(), 4u);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (written.getData()), 4), testCase.container);

    const auto rendered = WavFixtures::read (file ("out.wav"));
    const auto expected = WavFixtures::read (file ("reference.wav"));
    // The automatic tail goes on past the input, which the reference ends with.
    ASSERT_GE (rendered.samples.getNumSamples(), expected.samples.getNumSamples());

    // Compared without a tolerance: the container may change how sizes are stored, but not a
    // single sample. The loop ends with the reference, so a tail beyond it is not compared.
    for (int channel = 0; channel < expected.samples.getNumChannels(); ++channel)
        for (int i = 0; i < expected.samples.getNumSamples(); ++i)
            ASSERT_EQ (rendered.samples.getSample (channel, i), expected.samples.getSample (channel, i)) << channel << ", " << i;
}

// The 192000 bytes of audio lie over the limit of 100000 and under that of 1000000. In
// automatic_tail_that_may_pass_it the input's audio would fit, so the row rests on the tail, and
// RF64 is expected because the tail may pass the limit. A stream does not tell its length ahead
// either, yet it has to stay RIFF when it ends under the limit.
INSTANTIATE_TEST_SUITE_P (
    PastTheLimit, RenderLargeOutput,
    ::testing::Values (
        LargeOutputCase { "length_known_before_the_start", { "--tail", "0", "in.wav", "out.wav" }, false, "100000", 0, "RF64" },
        LargeOutputCase { "automatic_tail_that_may_pass_it", { "in.wav", "out.wav" }, false, "1000000", 0, "RF64" },
        LargeOutputCase { "stream_that_grows_past_it", { "--tail", "0", "-", "out.wav" }, true, "100000", 0, "RF64" },
        LargeOutputCase { "standard_output", { "--tail", "0", "in.wav", "-" }, false, "100000", 0, "RF64" },
        LargeOutputCase { "stream_to_standard_output", { "--tail", "0", "-", "-" }, true, "100000", 0, "RF64" },
        LargeOutputCase { "under_the_limit", { "--tail", "0", "in.wav", "out.wav" }, false, "1000000", 0, "RIFF" },
        LargeOutputCase { "stream_under_the_limit", { "--tail", "0", "-", "out.wav" }, true, "1000000", 0, "RIFF" },
        LargeOutputCase { "aiff_that_may_pass_it", { "--tail", "0", "in.wav", "out.aiff" }, false, "100000", 1, "" },
        LargeOutputCase { "aiff_stream_that_grows_past_it", { "--tail", "0", "-", "out.aiff" }, true, "100000", 1, "" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.description); });
