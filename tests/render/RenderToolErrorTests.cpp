/*
 * Runs the render tool with command lines, files and settings it must refuse, and checks the exit
 * code, the single line on standard error and the untouched folder. SetUp writes the input and the
 * damaged files, argumentsFor puts the paths of that folder into a case, and one parameterised
 * test judges the cases of the three lists below. Two further tests start with an output file
 * already in place: a failed render has to leave it alone and a successful one has to replace it.
 */
#include "AudioChecks.h"
#include "RenderToolFixture.h"
#include "WavFixtures.h"

namespace
{
    // The exit code when the command line is understood but an input, output, plot or preset
    // cannot be used. An unknown preset name belongs here, while a bad --set value counts as a bad
    // command line.
    constexpr int renderFailed = 1;
    constexpr int badCommandLine = 2;

    // One refused command line. The cases are built when the tests are registered, before SetUp
    // has made a folder, which is why paths are written as placeholders.
    struct ErrorCase
    {
        // Becomes part of the test's name, so it may hold letters, digits and underscores and must
        // be unique within its list.
        const char* description;
        juce::StringArray arguments; // {in}, {out} and {folder} stand for this test's paths
        int exitCode;
        // A part of the message that tells this refusal from the others; the rest of the wording
        // may change without breaking the case.
        const char* messageFragment;
    };

}

class RenderError : public RenderToolTest, public ::testing::WithParamInterface<ErrorCase>
{
protected:
    void SetUp() override
    {
        // Has to come first: it makes the folder in which file() places the names below.
        RenderToolTest::SetUp();
        writeImpulse ("in.wav", 1, 48000.0, 0.1);
        // The extension and the first four bytes fit a WAV file, so the refusal has to come from
        // reading further.
        ASSERT_TRUE (file ("corrupt.wav").replaceWithText ("RIFF but nothing like a WAV file"));
        // A readable WAV with one channel more than the tool takes, so the channel count is what
        // gets it refused.
        WavFixtures::write (file ("three.wav"), AudioChecks::impulse (3, 480), 48000.0);
        // The text stops where a quoted value should begin. It is 22 bytes long, 12 for the
        // opening tag and 10 for the rest, hence "at byte 22" in the expected message.
        ASSERT_TRUE (file ("not-xml.bw").replaceWithText ("<PARAMETERS><PARAM id="));
        // XML allows a processing instruction inside an element, yet the tool is expected to
        // refuse it and say so.
        ASSERT_TRUE (file ("hang.bw").replaceWithText ("<PARAMETERS><?a?>x</PARAMETERS>"));
        // Well-formed XML with a different root element, so the refusal must rest on the content
        // and not on the syntax.
        ASSERT_TRUE (file ("foreign.bw").replaceWithText ("<?xml version=\"1.0\"?>\n<OTHERPLUGIN volume=\"3\"/>\n"));
    }

    // Fills in the paths of this test's folder. "{folder}/missing.wav" becomes a path inside it,
    // and an argument without a placeholder, such as "--tail", passes through unchanged.
    juce::StringArray argumentsFor (const ErrorCase& testCase) const
    {
        juce::StringArray arguments;

        for (auto argument : testCase.arguments)
            arguments.add (argument.replace ("{in}", file ("in.wav").getFullPathName())
                               .replace ("{out}", file ("out.wav").getFullPathName())
                               .replace ("{folder}", folder.getFullPathName()));

        return arguments;
    }
};

TEST_P (RenderError, OneLineOnStderrNonZeroExitAndNoOutputFile)
{
    const auto& testCase = GetParam();
    // Taken after SetUp and before the tool runs, so the comparison at the end also catches
    // temporary files and plots left behind, not just out.wav.
    const auto filesBefore = folderContents();

    const auto result = ToolProcess::runRenderTool (argumentsFor (testCase));

    EXPECT_EQ (result.exitCode, testCase.exitCode);
    EXPECT_TRUE (result.standardError.startsWith ("brackwater-render: ")) << result.standardError;
    EXPECT_TRUE (result.standardError.endsWithChar ('\n'));
    // The first line break must be the last character, which leaves room for exactly one line. For
    // "a\nb\n" the first break is at 1 but the length less one is 3, so two lines fail.
    EXPECT_EQ (result.standardError.indexOfChar ('\n'), result.standardError.length() - 1) << result.standardError;
    EXPECT_TRUE (result.standardError.contains (testCase.messageFragment)) << result.standardError;
    // An error must not reach standard output, where a caller may expect audio or a listing.
    EXPECT_EQ (result.standardOutput, "");

    EXPECT_FALSE (file ("out.wav").exists());
    EXPECT_EQ (folderContents(), filesBefore) << "left behind: " << folderContents().joinIntoString (", ");
}

// Refusals that concern the form of the command line, so they expect exit code 2. A name such as
// -out.wav is taken for an option, "--bits=24" counts as the same option as "--bits 24" when
// looking for repeats, and a lone "-" stands for standard input. The lambda at the end turns the
// description into the test's name.
INSTANTIATE_TEST_SUITE_P (
    BadArguments, RenderError,
    ::testing::Values (
        ErrorCase { "nothing", {}, badCommandLine, "expected INPUT and OUTPUT" },
        ErrorCase { "no_output", { "{in}" }, badCommandLine, "expected INPUT and OUTPUT files" },
        ErrorCase { "three_files", { "{in}", "{in}", "{out}" }, badCommandLine, "expected INPUT and OUTPUT" },
        ErrorCase { "file_starting_with_a_dash", { "{in}", "-out.wav" }, badCommandLine, "unknown option -out.wav" },
        ErrorCase { "unknown_option", { "--gain", "3", "{in}", "{out}" }, badCommandLine, "unknown option --gain" },
        ErrorCase { "option_without_value", { "{in}", "{out}", "--tail" }, badCommandLine, "--tail needs a value" },
        ErrorCase { "block_zero", { "--block", "0", "{in}", "{out}" }, badCommandLine, "--block" },
        ErrorCase { "block_fraction", { "--block", "12.5", "{in}", "{out}" }, badCommandLine, "whole number" },
        ErrorCase { "negative_tail", { "--tail", "-1", "{in}", "{out}" }, badCommandLine, "--tail" },
        ErrorCase { "bpm_not_a_number", { "--bpm", "fast", "{in}", "{out}" }, badCommandLine, "--bpm" },
        ErrorCase { "set_without_value", { "--set", "feedback", "{in}", "{out}" }, badCommandLine, "NAME=VALUE" },
        ErrorCase { "list_params_with_files", { "--list-params", "{in}" }, badCommandLine, "--list-params" },
        ErrorCase { "list_presets_with_files", { "--list-presets", "{in}", "{out}" }, badCommandLine, "--list-presets" },
        ErrorCase { "bits_not_a_number", { "--bits", "many", "{in}", "{out}" }, badCommandLine, "--bits" },
        ErrorCase { "stereo_with_value", { "--stereo=yes", "{in}", "{out}" }, badCommandLine, "--stereo takes no value" },
        ErrorCase { "two_presets", { "--preset", "Dub Echo", "--preset", "Tape Slapback", "{in}", "{out}" }, badCommandLine, "--preset is given twice" },
        ErrorCase { "two_bit_depths", { "--bits", "16", "--bits=24", "{in}", "{out}" }, badCommandLine, "--bits is given twice" },
        ErrorCase { "both_lists", { "--list-presets", "--list-params" }, badCommandLine, "--list-params and --list-presets cannot be used together" },
        ErrorCase { "version_with_a_list", { "--version", "--list-params" }, badCommandLine, "cannot be used together" },
        ErrorCase { "format_against_the_extension", { "--format", "flac", "{in}", "{out}" }, badCommandLine, "--format flac and the output's extension (.wav) name different formats" },
        ErrorCase { "format_unknown", { "--format", "mp3", "-", "-" }, badCommandLine, "\"mp3\" is not a format this tool writes (wav, aiff, flac)" },
        ErrorCase { "standard_input_into_out_dir", { "-", "--out-dir", "{folder}" }, badCommandLine, "standard input (-) cannot be one of them" },
        ErrorCase { "plot_with_out_dir", { "--plot", "{folder}/p.png", "{in}", "--out-dir", "{folder}" }, badCommandLine, "--plot draws one render" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.description); });

// Here the command line is well formed and a file or folder is at fault, so exit code 1 is
// expected. The names corrupt.wav, three.wav, not-xml.bw, hang.bw and foreign.bw are those SetUp
// writes; missing.wav, missing.bw and nowhere are deliberately not created.
INSTANTIATE_TEST_SUITE_P (
    BadFiles, RenderError,
    ::testing::Values (
        ErrorCase { "missing_input", { "{folder}/missing.wav", "{out}" }, renderFailed, "no input file" },
        ErrorCase { "corrupt_input", { "{folder}/corrupt.wav", "{out}" }, renderFailed, "not an audio file" },
        ErrorCase { "folder_as_input", { "{folder}", "{out}" }, renderFailed, "not a file" },
        ErrorCase { "three_channel_input", { "{folder}/three.wav", "{out}" }, renderFailed, "only mono and stereo" },
        ErrorCase { "missing_output_folder", { "{in}", "{folder}/nowhere/out.wav" }, renderFailed, "no folder" },
        ErrorCase { "missing_plot_folder", { "--plot", "{folder}/nowhere/plot.png", "{in}", "{out}" }, renderFailed, "no folder" },
        ErrorCase { "folder_as_output", { "{in}", "{folder}" }, renderFailed, "it is a folder" },
        ErrorCase { "plot_neither_png_nor_jpeg", { "--plot", "{folder}/plot.gif", "{in}", "{out}" }, renderFailed, "\".gif\" is not one this tool draws (.png, .jpg, .jpeg)" },
        ErrorCase { "missing_preset", { "--preset", "{folder}/missing.bw", "{in}", "{out}" }, renderFailed, "no preset file" },
        ErrorCase { "preset_not_xml", { "--preset", "{folder}/not-xml.bw", "{in}", "{out}" }, renderFailed, "not-xml.bw: expected a quoted attribute value at byte 22)" },
        ErrorCase { "preset_that_hung_the_xml_reader", { "--preset", "{folder}/hang.bw", "{in}", "{out}" }, renderFailed, "a processing instruction inside an element" },
        ErrorCase { "foreign_preset", { "--preset", "{folder}/foreign.bw", "{in}", "{out}" }, renderFailed, "not a preset of this plug-in" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.description); });

// Values of --set are checked against the control's unit and range: 9 s is 9000 ms and lies above
// 8000 ms, and index 18 is the first one past 0 to 17. The last two cases combine settings that
// are valid alone, but where sync would make the tool ignore the delay time given. The unknown
// preset name is the one case with exit code 1, because it is a preset that cannot be found.
INSTANTIATE_TEST_SUITE_P (
    BadParameters, RenderError,
    ::testing::Values (
        ErrorCase { "unknown_name", { "--set", "volume=0.5", "{in}", "{out}" }, badCommandLine, "unknown parameter \"volume\"" },
        ErrorCase { "label_of_no_control", { "--set", "Suppress=0.5", "{in}", "{out}" }, badCommandLine, "unknown parameter" },
        ErrorCase { "time_for_a_frequency", { "--set", "Low Pass=350 ms", "{in}", "{out}" }, badCommandLine, "not in the unit of this control (Hz)" },
        ErrorCase { "frequency_for_a_time", { "--set", "delayTime=2 kHz", "{in}", "{out}" }, badCommandLine, "(ms)" },
        ErrorCase { "percentage_without_sign", { "--set", "Drive=40", "{in}", "{out}" }, badCommandLine, "write 40% for a percentage" },
        ErrorCase { "seconds_outside_the_range", { "--set", "Delay Time=9 s", "{in}", "{out}" }, badCommandLine, "9 s is outside the range 0.10 .. 8000.00 ms" },
        ErrorCase { "kilohertz_outside_the_range", { "--set", "cutoff=30 kHz", "{in}", "{out}" }, badCommandLine, "30 kHz is outside the range 20 .. 20000 Hz" },
        ErrorCase { "percentage_above_range", { "--set", "feedback=120%", "{in}", "{out}" }, badCommandLine, "120% is outside the range 0% .. 99%" },
        ErrorCase { "unknown_preset_name", { "--preset", "No Such Preset", "{in}", "{out}" }, renderFailed, "no preset named \"No Such Preset\"" },
        ErrorCase { "value_above_range", { "--set", "feedback=1.5", "{in}", "{out}" }, badCommandLine, "outside the range" },
        ErrorCase { "value_below_range", { "--set", "delayTime=0", "{in}", "{out}" }, badCommandLine, "outside the range" },
        ErrorCase { "value_not_a_number", { "--set", "cutoff=bright", "{in}", "{out}" }, badCommandLine, "not a number" },
        ErrorCase { "value_not_finite", { "--set", "feedback=nan", "{in}", "{out}" }, badCommandLine, "not a number" },
        ErrorCase { "switch_value", { "--set", "sync=maybe", "{in}", "{out}" }, badCommandLine, "Off | On" },
        ErrorCase { "choice_value", { "--set", "subdivision=1/3", "{in}", "{out}" }, badCommandLine, "1/64" },
        ErrorCase { "choice_index_out_of_range", { "--set", "subdivision=18", "{in}", "{out}" }, badCommandLine, "index 0 to 17" },
        ErrorCase { "time_in_ms_dropped_by_sync", { "--set", "sync=on", "--set", "Delay Time=350 ms", "{in}", "{out}" }, badCommandLine, "--set Delay Time=350 ms would be dropped: the delay follows the note value while sync is on" },
        ErrorCase { "note_for_the_time_then_sync_off", { "--set", "Delay Time=1/8T", "--set", "sync=off", "{in}", "{out}" }, badCommandLine, "--set Delay Time=1/8T would be dropped: the delay follows the time in ms while sync is off" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.description); });

// Both outputs exist beforehand and the input is good, so the damaged preset is the reason for the
// failure. Neither file may be emptied, replaced or deleted on the way to it.
TEST_F (RenderToolTest, AFailedRenderLeavesAnEarlierOutputAsItWas)
{
    const auto input = writeImpulse ("in.wav", 1, 48000.0, 0.1);
    ASSERT_TRUE (file ("out.wav").replaceWithText ("an earlier render"));
    ASSERT_TRUE (file ("plot.png").replaceWithText ("an earlier plot"));
    ASSERT_TRUE (file ("damaged.bw").replaceWithText ("<PARAMETERS><PARAM id="));

    const auto result = run ({ "--preset", file ("damaged.bw").getFullPathName(), "--plot", file ("plot.png").getFullPathName(),
                               input.getFullPathName(), file ("out.wav").getFullPathName() });

    EXPECT_EQ (result.exitCode, renderFailed);
    EXPECT_EQ (file ("out.wav").loadFileAsString(), "an earlier render");
    EXPECT_EQ (file ("plot.png").loadFileAsString(), "an earlier plot");
}

TEST_F (RenderToolTest, ARenderReplacesAnEarlierOutput)
{
    const auto input = writeImpulse ("in.wav", 1, 48000.0, 0.1);
    ASSERT_TRUE (file ("out.wav").replaceWithText ("an earlier render"));

    ASSERT_EQ (run ({ "--tail", "0", input.getFullPathName(), file ("out.wav").getFullPathName() }).exitCode, 0);
    // 0.1 s at 48000 Hz is 4800 samples, and a tail of 0 adds none. Reading the file as WAV also
    // shows that the earlier text is gone.
    EXPECT_EQ (WavFixtures::read (file ("out.wav")).samples.getNumSamples(), 4800);
}
