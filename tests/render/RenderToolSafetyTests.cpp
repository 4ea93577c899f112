// What the tool must never do: write over a file it reads or writes under another name,
// take a damaged input or a half-accepted preset as good, or leave anything behind when it
// fails. Every case runs in the test's folder, with paths as a user types them.
#include "AudioChecks.h"
#include "FolderListing.h"
#include "RenderToolFixture.h"
#include "WavFixtures.h"

#include <unistd.h>

namespace
{
    // Refusals come in two kinds: 1 for trouble with the files or the preset, 2 for arguments
    // turned down. A row that leaves exitCode out expects 1.
    constexpr int renderFailed = 1;
    constexpr int badCommandLine = 2;

    struct RefusalCase
    {
        // GoogleTest makes this part of the test's name, so it has to be unique within its suite
        // and hold only letters, digits and underscores.
        const char* description;
        juce::StringArray arguments; // relative to the test's folder
        juce::StringArray messageFragments;
        int exitCode = renderFailed;
        const char* pipedIn = nullptr; // a file of the folder the tool reads through a pipe
    };

    std::string nameOf (const ::testing::TestParamInfo<RefusalCase>& info)
    {
        return info.param.description;
    }

    // A RIFF chunk opens with a four-byte id and a four-byte size, so the samples start 8 bytes
    // after the start of the data chunk. Keeping just this many bytes leaves a complete header and
    // no audio.
    size_t wavHeaderLength (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return WavFixtures::dataChunkStart (data) + 8;
    }

    // An ASSERT in here ends only this helper, but it counts as a fatal failure, and GoogleTest
    // then skips the body of the test that SetUp was preparing. The writer is destroyed on return,
    // so the file is finished before the caller cuts it.
    void writeWith (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& samples, int bits)
    {
        auto stream = file.createOutputStream();
        ASSERT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
            stream.get(), 48000.0, (unsigned int) samples.getNumChannels(), bits, {}, 0));
        ASSERT_NE (writer, nullptr);
        // The writer owns the stream once createWriterFor has succeeded, so the unique_ptr has to
        // let go or the stream would be deleted twice. On failure it is still owned here, which is
        // why the check comes first.
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
    }
}

class RenderRefusal : public RenderToolTest, public ::testing::WithParamInterface<RefusalCase>
{
protected:
    void SetUp() override
    {
        RenderToolTest::SetUp();
        writeImpulse ("in.wav", 1, 48000.0, 0.1);
        ASSERT_TRUE (file ("in.wav").createSymbolicLink (file ("link-to-in.wav"), true));
        // A hard link is a second name for the same file with no target to follow, so comparing
        // resolved paths cannot find it; the identity of the file has to be compared.
        ASSERT_EQ (::link (file ("in.wav").getFullPathName().toRawUTF8(), file ("hard-in.wav").getFullPathName().toRawUTF8()), 0);
        // The link points at the folder that holds it, so same-folder/in.wav is in.wav, and
        // same-folder/out.wav is an out.wav that does not exist yet.
        ASSERT_TRUE (folder.createSymbolicLink (file ("same-folder"), true));
        // A valid preset under a .wav name: its extension is one the tool can write, so what stops
        // the run is that the output is also the preset.
        ASSERT_TRUE (file ("preset.wav").replaceWithText (presetDocument ({ "feedback=0.5" })));

        writeDamagedInputs();
        writeRefusedPresets();
    }

    void writeDamagedInputs() const
    {
        const auto fiveSeconds = AudioChecks::impulse (2, 5 * 48000);

        for (const auto* name : { "header-only.wav", "half.wav", "whole.wav" })
            WavFixtures::write (file (name), fiveSeconds, 48000.0);

        const auto header = wavHeaderLength (file ("header-only.wav"));
        keepOnly (file ("header-only.wav"), header);
        // The header still states five seconds, 240000 samples a channel, while only about half of
        // the audio is left; that mismatch is what the tool has to notice.
        keepOnly (file ("half.wav"), (size_t) file ("half.wav").getSize() / 2);

        juce::AiffAudioFormat aiff;
        writeWith (aiff, file ("cut.aiff"), fiveSeconds, 16);
        keepOnly (file ("cut.aiff"), (size_t) file ("cut.aiff").getSize() / 3);

        // Every format that states its length, cut as a full disk cuts it.
        for (const auto* name : { "cut.rf64", "cut.w64", "cut.flac", "cut.ogg", "cut.mp3" })
        {
            ASSERT_EQ (convertWithLibsndfile (file ("whole.wav"), file (name)), "") << name;
            keepOnly (file (name), (size_t) file (name).getSize() / 2);
        }

        // Three kinds of nothing: a valid header with no samples, a file of zero bytes, and text
        // whose name promises FLAC. Each has a message of its own.
        WavFixtures::write (file ("no-samples.wav"), juce::AudioBuffer<float> (1, 0), 48000.0);
        ASSERT_TRUE (file ("empty.wav").create());
        ASSERT_TRUE (file ("text.flac").replaceWithText ("not audio at all"));
    }

    void writeRefusedPresets() const
    {
        // Losing the last 20 characters takes the end of the document away, so it is no longer
        // complete XML. foreign.bw is well formed and even uses the id feedback, so its root
        // element is what gives it away.
        ASSERT_TRUE (file ("damaged.bw").replaceWithText (presetDocument ({ "feedback=0.5" }).dropLastCharacters (20)));
        ASSERT_TRUE (file ("foreign.bw").replaceWithText ("<OTHERPLUGIN><PARAM id=\"feedback\" value=\"0.9\"/></OTHERPLUGIN>"));
    }

    ToolProcess::Result runInFolder (const juce::StringArray& arguments, const char* pipedIn = nullptr) const
    {
        ToolProcess::Options options { ToolProcess::ErrorStream::file, folder, std::nullopt, std::nullopt, std::nullopt };

        if (pipedIn != nullptr)
        {
            // A pipe has no file size to hold against the stated length and cannot be rewound, so
            // the tool has to find the cut in the data itself.
            options.standardInput = file (pipedIn);
            options.standardInputThroughAPipe = true;
        }

        return ToolProcess::runRenderTool (arguments, options);
    }
};

TEST_P (RenderRefusal, FailsWithOneLineNamingTheProblemAndChangesNoFile)
{
    const auto& testCase = GetParam();
    // Taken after SetUp has made all the files and before the tool starts, so a difference at the
    // end comes from the tool.
    const auto before = folderSnapshot();

    const auto result = runInFolder (testCase.arguments, testCase.pipedIn);

    EXPECT_EQ (result.exitCode, testCase.exitCode);
    EXPECT_TRUE (result.standardError.startsWith ("brackwater-render: ")) << result.standardError;
    // The first line break has to be the last character, which means exactly one line. Empty
    // output would pass here, as both sides are -1, but the check of the prefix above fails on it.
    EXPECT_EQ (result.standardError.indexOfChar ('\n'), result.standardError.length() - 1) << result.standardError;

    for (const auto& fragment : testCase.messageFragments)
        EXPECT_TRUE (result.standardError.contains (fragment)) << "no \"" << fragment << "\" in " << result.standardError;

    EXPECT_EQ (result.standardOutput, "");
    EXPECT_TRUE (folderSnapshot() == before) << "files now: " << folderContents().joinIntoString (", ");
}

// In plot_is_the_new_output_through_a_linked_folder, out.wav does not exist yet. There is no file
// whose identity could be compared, so the two paths match only once the linked folder is
// resolved.
INSTANTIATE_TEST_SUITE_P (
    OneFileUnderTwoNames, RenderRefusal,
    ::testing::Values (
        RefusalCase { "output_is_the_input", { "in.wav", "in.wav" }, { "the input and the output are the same file" } },
        RefusalCase { "output_is_the_input_spelled_with_dot", { "in.wav", "./in.wav" }, { "are the same file" } },
        RefusalCase { "output_is_a_symbolic_link_to_the_input", { "in.wav", "link-to-in.wav" }, { "are the same file" } },
        RefusalCase { "output_is_a_hard_link_to_the_input", { "in.wav", "hard-in.wav" }, { "are the same file" } },
        RefusalCase { "output_is_the_input_through_a_linked_folder", { "in.wav", "same-folder/in.wav" }, { "are the same file" } },
        RefusalCase { "plot_is_the_input", { "--plot", "in.wav", "in.wav", "out.wav" }, { "the input and the --plot file" } },
        RefusalCase { "plot_is_the_output", { "--plot", "out.wav", "in.wav", "out.wav" }, { "the output and the --plot file" } },
        RefusalCase { "plot_is_the_new_output_through_a_linked_folder", { "--plot", "same-folder/out.wav", "in.wav", "out.wav" }, { "are the same file" } },
        RefusalCase { "output_is_the_preset", { "--preset", "preset.wav", "in.wav", "preset.wav" }, { "the output and the --preset file" } }),
    nameOf);

// Through a pipe the tool has no file name to give, so the message of those two rows has to say
// standard input instead. They spell out renderFailed because the row is filled by position and
// pipedIn comes after it.
INSTANTIATE_TEST_SUITE_P (
    DamagedInputs, RenderRefusal,
    ::testing::Values (
        RefusalCase { "wav_holding_only_its_header", { "header-only.wav", "out.wav" }, { "header-only.wav is cut short", "bytes of audio" } },
        RefusalCase { "wav_cut_in_half", { "half.wav", "out.wav" }, { "half.wav is cut short" } },
        RefusalCase { "aiff_cut_short", { "cut.aiff", "out.wav" }, { "cut.aiff is cut short" } },
        RefusalCase { "rf64_cut_in_half", { "cut.rf64", "out.wav" }, { "cut.rf64 is cut short" } },
        RefusalCase { "w64_cut_in_half", { "cut.w64", "out.wav" }, { "cut.w64 is cut short" } },
        RefusalCase { "flac_cut_in_half", { "cut.flac", "out.wav" }, { "cut.flac is cut short" } },
        RefusalCase { "ogg_vorbis_cut_in_half", { "cut.ogg", "out.wav" }, { "cut.ogg is cut short" } },
        RefusalCase { "mp3_cut_in_half", { "cut.mp3", "out.wav" }, { "cut.mp3 is cut short" } },
        RefusalCase { "flac_cut_in_half_through_a_pipe", { "-", "out.wav" }, { "standard input is cut short" }, renderFailed, "cut.flac" },
        RefusalCase { "ogg_vorbis_cut_in_half_through_a_pipe", { "-", "out.wav" }, { "standard input is cut short" }, renderFailed, "cut.ogg" },
        RefusalCase { "wav_without_samples", { "no-samples.wav", "out.wav" }, { "holds no audio" } },
        RefusalCase { "empty_file", { "empty.wav", "out.wav" }, { "empty.wav is empty" } },
        RefusalCase { "text_named_flac", { "text.flac", "out.wav" }, { "not an audio file", "FLAC" } }),
    nameOf);

// The message opens with the preset's name, which is its file name without .bw, hence "damaged is
// damaged". The fragment stops at the bracket, after which the two cases differ.
INSTANTIATE_TEST_SUITE_P (
    PresetsRefused, RenderRefusal,
    ::testing::Values (
        RefusalCase { "damaged_preset", { "--preset", "damaged.bw", "in.wav", "out.wav" }, { "damaged is damaged; settings kept (", "damaged.bw: " } },
        RefusalCase { "another_plug_ins_document", { "--preset", "foreign.bw", "in.wav", "out.wav" }, { "foreign is damaged; settings kept (", "its root is <OTHERPLUGIN>, not <PARAMETERS>" } }),
    nameOf);

// These rows expect 2, as the arguments alone are reason enough to refuse. 32 is a valid value for
// --bits but not for FLAC or AIFF, while 8 and 64 are valid for no format. The last row names FLAC
// with --format, since "-" has no extension to go by.
INSTANTIATE_TEST_SUITE_P (
    OutputsItCannotWrite, RenderRefusal,
    ::testing::Values (
        RefusalCase { "mp3", { "in.wav", "out.mp3" }, { "\".mp3\" is not one", ".wav, .aif, .aiff, .flac" }, badCommandLine },
        RefusalCase { "ogg", { "in.wav", "out.ogg" }, { "\".ogg\" is not one" }, badCommandLine },
        RefusalCase { "no_extension", { "in.wav", "out" }, { "it has none" }, badCommandLine },
        RefusalCase { "float_flac", { "--bits", "32", "in.wav", "out.flac" }, { "FLAC files are written with 16, 24 bits, not 32" }, badCommandLine },
        RefusalCase { "float_aiff", { "--bits", "32", "in.wav", "out.aiff" }, { "AIFF files are written with 16, 24 bits" }, badCommandLine },
        RefusalCase { "eight_bit_wav", { "--bits", "8", "in.wav", "out.wav" }, { "--bits needs 16, 24 or 32, not \"8\"" }, badCommandLine },
        RefusalCase { "sixty_four_bits", { "--bits", "64", "in.wav", "out.wav" }, { "--bits needs 16, 24 or 32, not \"64\"" }, badCommandLine },
        RefusalCase { "float_flac_to_standard_output", { "--bits", "32", "--format", "flac", "in.wav", "-" }, { "FLAC files are written with 16, 24 bits" }, badCommandLine }),
    nameOf);

// Each is refused with its file named, or loaded with an account of what was changed in it;
// never a crash, a hang or a silent render.
TEST_F (RenderToolTest, EveryPresetTheFuzzersKeptIsRefusedOrLoadedWithAnAccount)
{
    const auto input = writeImpulse ("in.wav", 1, 48000.0, 0.1);
    const auto regressions = juce::File (BRACKWATER_FUZZ_REGRESSIONS).getChildFile ("preset_file");
    const auto kept = regressions.findChildFiles (juce::File::findFiles, false);
    // With a wrong path the loop would have nothing to go through, and the test would pass without
    // checking anything.
    ASSERT_FALSE (kept.isEmpty());

    for (const auto& preset : kept)
    {
        SCOPED_TRACE (preset.getFileName());
        // An out.wav left by the preset before would make a refusal look as if it had written a
        // file, and a load look as if it had rendered one.
        ASSERT_TRUE (! file ("out.wav").exists() || file ("out.wav").deleteFile());
        const auto result = run ({ "--preset", preset.getFullPathName(), input.getFullPathName(), file ("out.wav").getFullPathName() });

        if (result.exitCode == 0)
        {
            EXPECT_TRUE (result.standardError.startsWith ("brackwater-render: " + preset.getFileNameWithoutExtension() + " loaded; "))
                << result.standardError;
            EXPECT_TRUE (file ("out.wav").existsAsFile());
        }
        else
        {
            EXPECT_EQ (result.exitCode, 1);
            EXPECT_TRUE (result.standardError.contains (preset.getFullPathName())) << result.standardError;
            EXPECT_FALSE (file ("out.wav").exists());
        }
    }
}

// Feedback 1.5 is brought down to 0.99. With two inputs, a notice given for each file would add a
// second line, which the check of the line break catches.
TEST_F (RenderToolTest, APresetLoadedWithChangesIsToldOnceForEveryFileOfOutDir)
{
    writeImpulse ("a.wav", 1, 48000.0, 0.1);
    writeImpulse ("b.wav", 1, 48000.0, 0.1);
    ASSERT_TRUE (file ("rendered").createDirectory());
    ASSERT_TRUE (file ("hot.bw").replaceWithText (presetDocument ({ "feedback=1.5" })));

    const auto result = run ({ "--preset", file ("hot.bw").getFullPathName(), "--tail", "0", file ("a.wav").getFullPathName(),
                               file ("b.wav").getFullPathName(), "--out-dir", file ("rendered").getFullPathName() });

    EXPECT_EQ (result.exitCode, 0) << result.standardError;
    EXPECT_TRUE (result.standardError.startsWith ("brackwater-render: hot loaded; Feedback 1.5 set to 0.99")) << result.standardError;
    EXPECT_EQ (result.standardError.indexOfChar ('\n'), result.standardError.length() - 1) << result.standardError;
    EXPECT_EQ (FolderListing::fileNamesIn (file ("rendered")), juce::StringArray ({ "a.wav", "b.wav" }));
}
