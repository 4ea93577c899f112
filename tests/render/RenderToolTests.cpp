/*
 * Runs the render tool with command-line arguments and checks its exit code, its two output
 * streams and the files it writes. The rendering tests share one path: an impulse is written to a
 * WAV, the tool gets its options followed by the input and output paths, and the result is read
 * back or compared with a second render. An impulse turns a delay into a sample position, so most
 * timing checks are exact integers, milliseconds times the rate. The exit code is asserted before
 * an output file is opened, so a failed run stops its test there. Two parameterised suites cover
 * formats and echo timing; the other tests each pin one option or message.
 */
#include "AudioChecks.h"
#include "RenderToolFixture.h"
#include "dsp/ParameterTable.h"
#include "WavFixtures.h"

#include <juce_graphics/juce_graphics.h>

struct FormatCase
{
    // Becomes the last part of the test's name, so it has to be unique within the suite and hold
    // only letters, digits and underscores.
    const char* description;
    int numChannels;
    double sampleRate;
    // Each is turned into samples and rounded on its own before the two are added. The tail may be
    // 0, but the input has to outlast the 100 ms echo when it is.
    double inputSeconds, tailSeconds;
};

class RenderFormat : public RenderToolTest, public ::testing::WithParamInterface<FormatCase>
{};

// Passing --tail fixes the output length exactly, whether or not the sound has died away by then.
// For stereo_44k1 that is 11025 input samples plus 22050 of tail, 33075 in all.
TEST_P (RenderFormat, OutputIsInputPlusTailAsFloatWavWithTheEchoOneDelayTimeLater)
{
    const auto& format = GetParam();
    const auto input = writeImpulse ("in.wav", format.numChannels, format.sampleRate, format.inputSeconds);
    const auto output = file ("out.wav");

    const auto result = run (joined (cleanSingleRepeat(),
                                     { "--set", "delayTime=100", "--tail", juce::String (format.tailSeconds),
                                       input.getFullPathName(), output.getFullPathName() }));

    ASSERT_EQ (result.exitCode, 0) << result.standardError;
    EXPECT_EQ (result.standardError, "");
    EXPECT_TRUE (result.standardOutput.contains (output.getFullPathName())) << result.standardOutput;

    const auto rendered = WavFixtures::read (output);
    EXPECT_EQ (rendered.sampleRate, format.sampleRate);
    EXPECT_EQ (rendered.samples.getNumChannels(), format.numChannels);
    EXPECT_EQ (rendered.bitsPerSample, 32);
    EXPECT_TRUE (rendered.isFloat);
    EXPECT_EQ (rendered.samples.getNumSamples(),
               juce::roundToInt (format.inputSeconds * format.sampleRate) + juce::roundToInt (format.tailSeconds * format.sampleRate));

    // The first onset has to be the echo itself, so anything audible before it, such as the dry
    // impulse, fails here. The expected index is 4800 at 48 kHz, 4410 at 44.1 kHz and 9600 at 96
    // kHz.
    for (int channel = 0; channel < rendered.samples.getNumChannels(); ++channel)
        EXPECT_EQ (AudioChecks::onsetIndex (rendered.samples, channel), juce::roundToInt (0.1 * format.sampleRate))
            << "channel " << channel;
}

// The last case passes a tail of 0, which is not the same as leaving --tail out: the file must end
// with the input, at 28800 samples, instead of running on until the echo fades.
INSTANTIATE_TEST_SUITE_P (
    MonoAndStereo, RenderFormat,
    ::testing::Values (FormatCase { "mono_48k", 1, 48000.0, 0.5, 1.0 },
                       FormatCase { "stereo_44k1", 2, 44100.0, 0.25, 0.5 },
                       FormatCase { "stereo_96k_no_tail", 2, 96000.0, 0.3, 0.0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.description); });

// The input is 4800 samples long and the echo comes at 14400, so the tool has to render through
// 200 ms of silence after the input before there is anything to hear.
TEST_F (RenderToolTest, WithoutTailTheRenderStopsOnceTheEchoHasDiedAway)
{
    const auto input = writeImpulse ("in.wav", 1, 48000.0, 0.1);
    const auto result = run (joined (cleanSingleRepeat(), { "--set", "delayTime=300", input.getFullPathName(),
                                                            file ("out.wav").getFullPathName() }));
    ASSERT_EQ (result.exitCode, 0) << result.standardError;
    EXPECT_FALSE (result.standardOutput.contains ("note:")) << result.standardOutput;

    const auto rendered = WavFixtures::read (file ("out.wav")).samples;
    const auto echo = AudioChecks::peakIndex (rendered, 0);
    // An assertion and not an expectation, because the length worked out below means nothing if
    // the echo is elsewhere. 300 ms at 48 kHz is 14400 samples.
    ASSERT_EQ (echo, 14400);

    // The echo's own ring is short; after it, exactly 100 ms below -90 dBFS end the file.
    const auto quiet = juce::Decibels::decibelsToGain (-90.0f);
    // Ends up as the index of the last sample above the threshold, since each louder sample
    // overwrites the one before. It stays 0 for a silent file, which the check against the echo
    // then catches.
    int lastLoud = 0;

    for (int i = 0; i < rendered.getNumSamples(); ++i)
        if (std::abs (rendered.getSample (0, i)) > quiet)
            lastLoud = i;

    // The quiet stretch that ends it is 100 ms longer than the 300 ms between repeats, so the
    // silence between the input and its echo did not end it.
    EXPECT_GE (lastLoud, echo);
    // Adding 1 turns the last loud index into a count, then come 4800 samples for 100 ms and 14400
    // for one repeat. If the last loud sample were 14450, the file would have to be 33651 samples
    // long.
    EXPECT_EQ (rendered.getNumSamples(), lastLoud + 1 + 4800 + 14400);
}

TEST_F (RenderToolTest, AnEndlessEchoIsCutAtSixtySecondsAndTheToolSaysSo)
{
    // Repeats 5 s apart at 0.99 feedback are still loud when the minute is up.
    const auto input = writeImpulse ("in.wav", 1, 48000.0, 0.1);
    const auto result = run (joined (cleanSingleRepeat(), { "--set", "feedback=0.99", "--set", "delayTime=5000",
                                                            input.getFullPathName(), file ("out.wav").getFullPathName() }));
    // Reaching the limit is not an error: the tool still succeeds, writes the file and reports the
    // cut on standard output.
    ASSERT_EQ (result.exitCode, 0) << result.standardError;

    EXPECT_TRUE (result.standardOutput.contains ("limit of 60 s")) << result.standardOutput;
    // The minute counts from the end of the input, not from the start of the file: 4800 + 2880000
    // = 2884800 samples.
    EXPECT_EQ (WavFixtures::read (file ("out.wav")).samples.getNumSamples(), 4800 + 60 * 48000);
}

struct TimingCase
{
    const char* description;
    // Extra options for this case, placed after the shared clean settings and before the tail and
    // the file paths.
    juce::StringArray arguments;
    int expectedEchoSample; // at 48 kHz
};

class RenderTiming : public RenderToolTest, public ::testing::WithParamInterface<TimingCase>
{};

// The input is 0.2 s and the tail 1 s, so the output has 57600 samples. A new case needs its echo
// below that index, or the peak cannot be found there.
TEST_P (RenderTiming, SetAndBpmMoveTheEcho)
{
    const auto input = writeImpulse ("in.wav", 2, 48000.0, 0.2);
    const auto output = file ("out.wav");

    const auto result = run (joined (joined (cleanSingleRepeat(), GetParam().arguments),
                                     { "--tail", "1", input.getFullPathName(), output.getFullPathName() }));
    ASSERT_EQ (result.exitCode, 0) << result.standardError;

    const auto rendered = WavFixtures::read (output);
    EXPECT_EQ (AudioChecks::peakIndex (rendered.samples, 0), GetParam().expectedEchoSample);
    EXPECT_EQ (AudioChecks::peakIndex (rendered.samples, 1), GetParam().expectedEchoSample);
}

// Synced times follow from 60 / bpm seconds per quarter note: at 96 bpm that is 0.625 s or 30000
// samples, at 150 bpm 0.4 s or 19200, and an eighth at 120 bpm is 0.25 s or 12000. Subdivision
// also takes a zero-based index, and 8 is 1/8. In the override case the parameter's own 60 bpm
// would put the echo at 24000, so 12000 shows that --bpm won. With blocks of 1000, the echo at
// 4800 falls inside a block and not on its edge.
INSTANTIATE_TEST_SUITE_P (
    FreeAndSynced, RenderTiming,
    ::testing::Values (
        TimingCase { "free_250ms", { "--set", "delayTime=250" }, 12000 },
        TimingCase { "free_with_equals_syntax", { "--set=delayTime=62.5" }, 3000 },
        TimingCase { "free_in_small_blocks", { "--set", "delayTime=100", "--block", "64" }, 4800 },
        TimingCase { "free_in_odd_blocks", { "--set", "delayTime=100", "--block", "1000" }, 4800 },
        TimingCase { "synced_eighth_at_host_120bpm", { "--set", "sync=on", "--set", "subdivision=1/8", "--bpm", "120" }, 12000 },
        TimingCase { "synced_quarter_at_host_96bpm", { "--set", "sync=On", "--set", "subdivision=1/4", "--bpm", "96" }, 30000 },
        TimingCase { "host_bpm_overrides_own_bpm", { "--set", "sync=1", "--set", "subdivision=8", "--set", "bpm=60", "--bpm", "120" }, 12000 },
        TimingCase { "synced_without_host_tempo_uses_own_bpm", { "--set", "sync=on", "--set", "subdivision=1/4", "--set", "bpm=150" }, 19200 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.description); });

TEST_F (RenderToolTest, BlockSizeDoesNotChangeTheAudio)
{
    const auto input = writeImpulse ("in.wav", 2, 48000.0, 0.3);
    // Grit has to be 0, because its random drift would make any two renders differ. The 70 ms
    // delay is 3360 samples, which spans 105 blocks of 32 but is shorter than one block of 4096,
    // so in the large run the feedback comes round within a single block.
    const auto settings = juce::StringArray { "--set", "grit=0", "--set", "delayTime=70", "--set", "feedback=0.7",
                                              "--set", "diffusion=0.6", "--set", "width=0.5", "--tail", "1" };

    ASSERT_EQ (run (joined (settings, { "--block", "32", input.getFullPathName(), file ("small.wav").getFullPathName() })).exitCode, 0);
    ASSERT_EQ (run (joined (settings, { "--block", "4096", input.getFullPathName(), file ("large.wav").getFullPathName() })).exitCode, 0);

    EXPECT_TRUE (filesAreIdentical (file ("small.wav"), file ("large.wav")));
}

TEST_F (RenderToolTest, PresetGivesTheSameAudioAsTheSameValuesSet)
{
    // Grit 0 keeps the random drift out, so that two instances render the same samples.
    const juce::StringArray values { "delayTime=130", "feedback=0.6", "dryWet=0.5", "grit=0", "width=0.3",
                                     "release=0.2", "duckDepth=0.4", "cutoff=3000", "hpCutoff=120", "sync=0",
                                     "subdivision=6", "bpm=120", "wowDepth=0.3", "wowSpeed=2", "diffusion=0.4",
                                     "damping=5000" };
    // The preset file and the --set arguments are both built from the same list, so the two
    // renders cannot drift apart when a value is edited.
    ASSERT_TRUE (file ("slap.bw").replaceWithText (presetDocument (values)));

    juce::StringArray setArguments;

    for (const auto& value : values)
        setArguments.addArray ({ "--set", value });

    const auto input = writeImpulse ("in.wav", 2, 48000.0, 0.25);
    // Fixes the input and the tail for all three renders, leaving the settings as the only thing
    // that can change the audio.
    const auto render = [&] (const juce::StringArray& settings, const char* outputName) {
        return run (joined (settings, { "--tail", "1.5", input.getFullPathName(), file (outputName).getFullPathName() }));
    };

    ASSERT_EQ (render ({ "--preset", file ("slap.bw").getFullPathName() }, "preset.wav").exitCode, 0);
    ASSERT_EQ (render (setArguments, "set.wav").exitCode, 0);
    // A control render for the last check: without it, the test would also pass if the chosen
    // values made no difference to the sound. It keeps grit at 0 so that random drift cannot be
    // what sets it apart.
    ASSERT_EQ (render ({ "--set", "grit=0" }, "defaults.wav").exitCode, 0);

    EXPECT_TRUE (filesAreIdentical (file ("preset.wav"), file ("set.wav")));
    EXPECT_FALSE (filesAreIdentical (file ("preset.wav"), file ("defaults.wav")));
}

TEST_F (RenderToolTest, SetAfterPresetOverridesIt)
{
    ASSERT_TRUE (file ("long.bw").replaceWithText (presetDocument ({ "delayTime=400", "grit=0", "cutoff=20000", "hpCutoff=20",
                                                                     "wowDepth=0", "dryWet=1", "feedback=0" })));
    const auto input = writeImpulse ("in.wav", 1, 48000.0, 0.1);

    const auto result = run ({ "--preset", file ("long.bw").getFullPathName(), "--set", "delayTime=50", "--tail", "1",
                               input.getFullPathName(), file ("out.wav").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.standardError;

    // 50 ms is 2400 samples. Had the preset's 400 ms won, the peak would be at 19200, which still
    // lies inside the rendered file.
    EXPECT_EQ (AudioChecks::peakIndex (WavFixtures::read (file ("out.wav")).samples, 0), 2400);
}

TEST_F (RenderToolTest, ListParamsShowsIdHostNameEditorLabelUnitDefaultAndRange)
{
    const auto result = run ({ "--list-params" });
    ASSERT_EQ (result.exitCode, 0) << result.standardError;
    EXPECT_EQ (result.standardError, "");

    // A heading and the processor's own parameters: no host's bypass or program change.
    auto lines = juce::StringArray::fromLines (result.standardOutput.trimEnd());
    ASSERT_EQ (lines.size(), 1 + (int) Parameters::count);

    // Columns are at least two spaces apart; single spaces belong to a name.
    const auto columns = [&] (int line) {
        // Each pair of spaces becomes a tab. Three spaces leave a stray space for trim() to
        // remove, and four leave an empty field that is dropped. A blank cell would vanish too and
        // shift the later columns left, so an empty value has to be printed as a dash.
        auto fields = juce::StringArray::fromTokens (lines[line].replace ("  ", "\t"), "\t", "");
        fields.trim();
        fields.removeEmptyStrings();
        return fields;
    };

    EXPECT_EQ (columns (0), juce::StringArray ({ "ID", "Host name", "Editor label", "Unit", "Default", "Range" }));

    struct Row
    {
        int line;
        juce::StringArray fields;
    };

    // A sample of rows that differ in kind: numbers with different precision, labels that differ
    // from the host name, a missing label, and choices. Adding or moving a parameter shifts the
    // line numbers here. The order of the subdivision list also gives the index that --set
    // accepts, with 1/4 at 6 and 1/8 at 8.
    for (const auto& row : { Row { 1, { "delayTime", "Delay Time", "Delay Time", "ms", "20.00", "0.10 .. 8000.00" } },
                             Row { 4, { "grit", "Grit", "Drive", "0-1 or %", "0.4100", "0.0000 .. 1.0000" } },
                             Row { 8, { "cutoff", "Cutoff", "Low Pass", "Hz", "1380", "20 .. 20000" } },
                             Row { 10, { "sync", "Sync", "Tempo Sync", "-", "Off", "Off | On" } },
                             Row { 11, { "subdivision", "Subdivision", "-", "-", "1/4", "8/1 | 4/1 | 2/1 | 1/1 | 1/2 | 1/2T | 1/4 | 1/4T | 1/8 | 1/8T | 1/16 | 1/16T | 1/32 | 1/64 | 1/2D | 1/4D | 1/8D | 1/16D" } },
                             Row { 13, { "wowDepth", "Wow & Flutter", "Drift Depth", "0-1 or %", "0.1500", "0.0000 .. 1.0000" } },
                             Row { 17, { "trails", "Trails", "Trails", "-", "Off", "Off | On" } },
                             Row { 18, { "freeze", "Freeze", "Freeze", "-", "Off", "Off | On" } } })
        EXPECT_EQ (columns (row.line), row.fields) << lines[row.line];
}

TEST_F (RenderToolTest, PlotIsAPngOfBothWaveforms)
{
    const auto input = writeImpulse ("in.wav", 2, 48000.0, 0.5);
    // Half a second of input and half a second of tail make a time axis of exactly 1 s, which puts
    // the 300 ms echo at 30 %.
    const auto result = run (joined (cleanSingleRepeat(), { "--set", "delayTime=300", "--tail", "0.5", "--plot",
                                                            file ("plot.png").getFullPathName(), input.getFullPathName(),
                                                            file ("out.wav").getFullPathName() }));
    ASSERT_EQ (result.exitCode, 0) << result.standardError;

    const auto image = juce::ImageFileFormat::loadFrom (file ("plot.png"));
    ASSERT_TRUE (image.isValid());
    EXPECT_GE (image.getWidth(), 800);
    EXPECT_GE (image.getHeight(), 400);

    // The echo is a tall bright line in the lower panel, 30 % of the way along the time
    // axis; the input panel above is flat there.
    const auto tallestBrightColumn = [&image] (int top, int bottom) {
        // Counts the bright pixels in each column from 25 % to 40 % of the width and keeps the
        // highest count. The range leaves room for margins around the plot and excludes the
        // input's impulse at the far left.
        int tallest = 0;

        for (int x = image.getWidth() / 4; x < image.getWidth() * 2 / 5; ++x)
        {
            int bright = 0;

            for (int y = top; y < bottom; ++y)
                if (image.getPixelAt (x, y).getBrightness() > 0.5f)
                    ++bright;

            tallest = juce::jmax (tallest, bright);
        }

        return tallest;
    };

    // In an image 400 pixels high this scans rows 200 to 359 for the echo, and the next check
    // scans rows 20 to 199. The upper limit of 4 still allows for the thin line of a flat
    // waveform.
    EXPECT_GT (tallestBrightColumn (image.getHeight() / 2, image.getHeight() * 9 / 10), 30);
    EXPECT_LT (tallestBrightColumn (image.getHeight() / 20, image.getHeight() / 2), 4);
}

TEST_F (RenderToolTest, ProgressBarOnATerminalForRendersOverASecond)
{
    const auto input = writeImpulse ("in.wav", 1, 48000.0, 0.5);
    // The input adds 0.5 s to the tail, so the two renders below are 3.5 s and 0.7 s long, on
    // either side of one second.
    const auto render = [&] (const char* tail) {
        return run ({ "--tail", tail, input.getFullPathName(), file ("out.wav").getFullPathName() },
                    ToolProcess::ErrorStream::terminal);
    };

    const auto longRender = render ("3");
    ASSERT_EQ (longRender.exitCode, 0);
    EXPECT_TRUE (longRender.standardError.contains ("100%")) << longRender.standardError;

    const auto shortRender = render ("0.2");
    ASSERT_EQ (shortRender.exitCode, 0);
    EXPECT_EQ (shortRender.standardError, "");
}

// Renders the same 3.5 s that shows a bar on a terminal, so the kind of error stream is what has
// to keep it quiet.
TEST_F (RenderToolTest, NoProgressBarWhenStderrIsAFile)
{
    const auto input = writeImpulse ("in.wav", 1, 48000.0, 0.5);
    const auto result = run ({ "--tail", "3", input.getFullPathName(), file ("out.wav").getFullPathName() });

    ASSERT_EQ (result.exitCode, 0);
    EXPECT_EQ (result.standardError, "");
}

TEST_F (RenderToolTest, HelpPrintsTheUsage)
{
    const auto result = ToolProcess::runRenderTool ({ "--help" });

    EXPECT_EQ (result.exitCode, 0);
    // Help that was asked for belongs on standard output and counts as success, so the error
    // stream has to stay empty.
    EXPECT_TRUE (result.standardOutput.contains ("--preset NAME|FILE")) << result.standardOutput;
    EXPECT_FALSE (result.standardOutput.contains ("--plugin")) << result.standardOutput;
    EXPECT_EQ (result.standardError, "");
}

TEST_F (RenderToolTest, VersionPrintsTheToolsVersion)
{
    const auto result = ToolProcess::runRenderTool ({ "--version" });

    EXPECT_EQ (result.exitCode, 0);
    // The whole output is compared, including the single newline at the end. The version macro has
    // to be a string literal for the three parts to join.
    EXPECT_EQ (result.standardOutput, "brackwater-render " BRACKWATER_VERSION "\n");
    EXPECT_EQ (result.standardError, "");
}

TEST_F (RenderToolTest, APlotNamedJpegIsAJpeg)
{
    const auto input = writeImpulse ("in.wav", 1, 48000.0, 0.2);
    const auto result = run ({ "--tail", "0.2", "--plot", file ("plot.jpeg").getFullPathName(), input.getFullPathName(),
                               file ("out.wav").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.standardError;

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file ("plot.jpeg").loadFileAsData (bytes));
    // Indexing a MemoryBlock does not check bounds, so the size is asserted before any byte is
    // read.
    ASSERT_GT (bytes.getSize(), 3u);
    // The block yields plain chars, which may be signed. Without the cast, 0xff could compare as
    // -1 and never equal 255.
    EXPECT_EQ ((juce::uint8) bytes[0], 0xff);
    EXPECT_EQ ((juce::uint8) bytes[1], 0xd8); // the JPEG start-of-image marker
    // The loader recognises a format by its contents and not by the file name, so this line alone
    // would also accept a PNG named .jpeg. The marker bytes above rule that out.
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (file ("plot.jpeg")).isValid());
}
