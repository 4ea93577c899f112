// The tool the way a musician uses it: controls named as the editor names them, values
// written as the editor shows them, presets by name, the installed plug-in found on its
// own, and the audio formats a studio has.
#include "AudioChecks.h"
#include "RenderToolFixture.h"
#include "WavFixtures.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // The two lists must lead to the same render, and to a different one than the defaults give,
    // so a case needs values that differ from the defaults.
    struct SameSoundCase
    {
        const char* description;
        juce::StringArray asTyped, asIds; // two ways of asking for the same settings
    };

    // One manager for the whole test program. The formats are registered on the first call only,
    // since registering them again would add each a second time.
    juce::AudioFormatManager& readers()
    {
        static juce::AudioFormatManager manager;

        if (manager.getNumKnownFormats() == 0)
            manager.registerBasicFormats();

        return manager;
    }

    // What a rendered file says about itself, together with its samples. The initial values are
    // what remains when the file cannot be read.
    struct ReadBack
    {
        juce::String formatName;
        int bitsPerSample = 0;
        bool isFloat = false;
        juce::AudioBuffer<float> samples;
    };

    // Reads a file through JUCE's own formats, independently of the render tool's report. An
    // unreadable file is recorded as a failure, and the empty result lets the caller go on without
    // a null reader.
    ReadBack readBack (const juce::File& file)
    {
        ReadBack result;
        // createReaderFor hands over ownership, and gives null when no registered format
        // recognises the file.
        std::unique_ptr<juce::AudioFormatReader> reader (readers().createReaderFor (file));

        if (reader == nullptr)
        {
            ADD_FAILURE() << file.getFullPathName() << " is not readable audio";
            return result;
        }

        result.formatName = reader->getFormatName();
        result.bitsPerSample = (int) reader->bitsPerSample;
        result.isFloat = reader->usesFloatingPointData;
        // Sized from the file's header first, as read fills the buffer it is given and does not
        // enlarge it.
        result.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&result.samples, 0, result.samples.getNumSamples(), 0, true, true);
        return result;
    }

    // A function rather than a lambda because both lists below name their tests with it.
    std::string nameOf (const ::testing::TestParamInfo<SameSoundCase>& info)
    {
        return info.param.description;
    }
}

class RenderSameSound : public RenderToolTest, public ::testing::WithParamInterface<SameSoundCase>
{};

TEST_P (RenderSameSound, NamesAndUnitsAsTheEditorShowsThemGiveTheSameAudioAsIdsAndPlainValues)
{
    const auto input = writeImpulse ("in.wav", 2, 48000.0, 0.2);
    // The three renders share grit=0, the tail and the input, so a difference between the files
    // can come only from the settings passed in.
    const auto render = [&] (const juce::StringArray& settings, const char* outputName) {
        return run (joined (joined ({ "--set", "grit=0", "--tail", "1" }, settings),
                            { input.getFullPathName(), file (outputName).getFullPathName() }));
    };

    const auto typed = render (GetParam().asTyped, "typed.wav");
    // The typed form is the one in question, so its error text is shown; the other two renders are
    // there to compare with.
    ASSERT_EQ (typed.exitCode, 0) << typed.standardError;
    ASSERT_EQ (render (GetParam().asIds, "ids.wav").exitCode, 0);
    ASSERT_EQ (render ({}, "defaults.wav").exitCode, 0);

    EXPECT_TRUE (filesAreIdentical (file ("typed.wav"), file ("ids.wav")));
    // Guards against a setting that is accepted but has no effect: both files would then equal the
    // defaults and the comparison above would pass for the wrong reason.
    EXPECT_FALSE (filesAreIdentical (file ("typed.wav"), file ("defaults.wav")));
}

// Pairs another spelling of a control with its id. The name may be the id, the host's name or the
// editor's label, in any case. In the last pair, the note value 1/8T is the choice with index 9.
INSTANTIATE_TEST_SUITE_P (
    ControlNames, RenderSameSound,
    ::testing::Values (
        SameSoundCase { "id_in_other_case", { "--set", "FEEDBACK=0.6" }, { "--set", "feedback=0.6" } },
        SameSoundCase { "host_name", { "--set", "Wow & Flutter=0.5" }, { "--set", "wowDepth=0.5" } },
        SameSoundCase { "host_name_lower_case", { "--set", "dry/wet=0.7" }, { "--set", "dryWet=0.7" } },
        SameSoundCase { "editor_label", { "--set", "Low Pass=3000" }, { "--set", "cutoff=3000" } },
        SameSoundCase { "editor_label_lower_case", { "--set", "stereo width=0.8" }, { "--set", "width=0.8" } },
        SameSoundCase { "sync_button", { "--set", "Tempo Sync=on", "--set", "subdivision=1/8T" }, { "--set", "sync=1", "--set", "subdivision=9" } }),
    nameOf);

// Pairs a value with its unit against the plain number the parameter holds. 1.25 s becomes 1250
// for a time held in ms, while 350ms becomes 0.35 for the release, which is held in seconds. A
// note value on the delay time also turns sync on. 100% is taken as the top of the feedback range,
// 0.99, although 120% is refused as outside it.
INSTANTIATE_TEST_SUITE_P (
    ValuesAsTheEditorShowsThem, RenderSameSound,
    ::testing::Values (
        SameSoundCase { "milliseconds", { "--set", "Delay Time=350 ms" }, { "--set", "delayTime=350" } },
        SameSoundCase { "seconds_for_milliseconds", { "--set", "delayTime=1.25 s" }, { "--set", "delayTime=1250" } },
        SameSoundCase { "milliseconds_for_seconds", { "--set", "Suppress Release=350ms", "--set", "Delay Time=0.25s" }, { "--set", "release=0.35", "--set", "delayTime=250" } },
        SameSoundCase { "percent", { "--set", "Feedback=40%" }, { "--set", "feedback=0.4" } },
        SameSoundCase { "percent_with_space", { "--set", "Mix=75 %" }, { "--set", "dryWet=0.75" } },
        SameSoundCase { "kilohertz", { "--set", "Low Pass=1.2 kHz" }, { "--set", "cutoff=1200" } },
        SameSoundCase { "hertz", { "--set", "High Pass=800Hz" }, { "--set", "hpCutoff=800" } },
        SameSoundCase { "choice_text", { "--set", "sync=On", "--set", "subdivision=1/8T", "--bpm", "100" }, { "--set", "sync=1", "--set", "subdivision=9", "--bpm", "100" } },
        SameSoundCase { "note_value_on_the_delay_time_knob", { "--set", "Delay Time=1/8T", "--bpm", "100" }, { "--set", "sync=1", "--set", "subdivision=9", "--bpm", "100" } },
        SameSoundCase { "full_percentage_is_the_top_of_the_knob", { "--set", "Feedback=100%" }, { "--set", "feedback=0.99" } }),
    nameOf);

namespace
{
    // A line of --list-presets: the name, then, after the padding of the table, where it is.
    bool listedWithSource (const juce::String& listing, const juce::String& name, const juce::String& source)
    {
        // The last condition is exact so that a longer name does not match. In a line for "My
        // Slapback 2", what follows "My Slapback" is "2" and the source, which differs from the
        // source alone.
        for (const auto& line : juce::StringArray::fromLines (listing))
            if (line.startsWith ("  " + name + " ") && line.endsWith (source) && line.fromFirstOccurrenceOf (name, false, false).trim() == source)
                return true;

        return false;
    }
}

TEST_F (RenderToolTest, PresetsAreFoundByNameInAnyCaseAndListed)
{
    // This folder is shared by the tests and outlives each of them, so a preset written here can
    // still be there for a later one.
    ASSERT_TRUE (presetFolder().createDirectory());
    ASSERT_TRUE (presetFolder().getChildFile ("My Slapback.bw").replaceWithText (presetDocument ({ "delayTime=120", "feedback=0.3", "grit=0" })));
    const auto input = writeImpulse ("in.wav", 1, 48000.0, 0.2);

    // The renders differ in how the preset is named and in nothing else, so equal files mean that
    // the same preset was found.
    const auto render = [&] (const juce::String& preset, const char* outputName) {
        return run ({ "--preset", preset, "--tail", "0.5", input.getFullPathName(), file (outputName).getFullPathName() });
    };

    // Lower case on purpose: the file is called "My Slapback.bw".
    const auto byName = render ("my slapback", "by-name.wav");
    ASSERT_EQ (byName.exitCode, 0) << byName.standardError;
    ASSERT_EQ (render ("My Slapback.bw", "by-file-name.wav").exitCode, 0);
    // A full path leaves nothing to look up, which makes this render the one the other two are
    // measured against.
    ASSERT_EQ (render (presetFolder().getChildFile ("My Slapback.bw").getFullPathName(), "by-path.wav").exitCode, 0);

    EXPECT_TRUE (filesAreIdentical (file ("by-name.wav"), file ("by-path.wav")));
    EXPECT_TRUE (filesAreIdentical (file ("by-file-name.wav"), file ("by-path.wav")));

    const auto listing = run ({ "--list-presets" });
    ASSERT_EQ (listing.exitCode, 0) << listing.standardError;
    EXPECT_TRUE (listing.standardOutput.contains (presetFolder().getFullPathName())) << listing.standardOutput;
    EXPECT_TRUE (listedWithSource (listing.standardOutput, "My Slapback", "(the default folder)")) << listing.standardOutput;
}

// The editor's chosen folder, as its settings file names it, comes first; the factory presets
// inside the plug-in are found though no folder holds them.
TEST_F (RenderToolTest, PresetsByNameComeFromTheChosenFolderThenTheDefaultOneThenTheFactory)
{
    // Lies in the test's own folder, so unlike the default preset folder it disappears in
    // TearDown.
    const auto chosen = file ("my presets");
    ASSERT_TRUE (chosen.createDirectory());
    ASSERT_TRUE (chosen.getChildFile ("Dub Echo.bw").replaceWithText (presetDocument ({ "delayTime=123", "feedback=0", "grit=0" })));
    // With the default folder gone, a name that is not in the chosen folder can only be found
    // among the factory presets.
    ASSERT_TRUE (presetFolder().deleteRecursively());

    // The layout in which JUCE's PropertiesFile stores its settings as XML: a VALUE element with
    // name and val for each entry.
    juce::XmlElement settings ("PROPERTIES");
    auto* value = settings.createNewChildElement ("VALUE");
    value->setAttribute ("name", "presetPath");
    value->setAttribute ("val", chosen.getFullPathName());
    // JUCE expands "~" to the home directory, so this file outlives the test.
    // RenderPresetFolders::SetUp deletes it again for tests that rely on the default folder.
    const juce::File settingsFile ("~/Fernhollow/Brackwater.settings");
    ASSERT_TRUE (settingsFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (settingsFile.replaceWithText (settings.toString()));

    const auto listing = run ({ "--list-presets" });
    ASSERT_EQ (listing.exitCode, 0) << listing.standardError;
    EXPECT_TRUE (listing.standardOutput.contains ("the folder chosen in the editor " + chosen.getFullPathName())) << listing.standardOutput;
    EXPECT_TRUE (listedWithSource (listing.standardOutput, "Dub Echo", "(the folder chosen in the editor)")) << listing.standardOutput;
    // Tape Slapback has been written to no folder by this test, so the listing must take it from
    // inside the plug-in.
    EXPECT_TRUE (listedWithSource (listing.standardOutput, "Tape Slapback", "(the factory presets inside the plug-in)")) << listing.standardOutput;

    const auto input = writeImpulse ("in.wav", 1, 48000.0, 0.2);
    const auto render = [&] (const juce::String& preset, const char* outputName) {
        return run ({ "--preset", preset, "--tail", "0.5", input.getFullPathName(), file (outputName).getFullPathName() });
    };

    ASSERT_EQ (render ("dub echo", "by-name.wav").exitCode, 0);
    ASSERT_EQ (render (chosen.getChildFile ("Dub Echo.bw").getFullPathName(), "by-path.wav").exitCode, 0);
    // The file in the chosen folder has its own delay of 123 ms and no feedback, so a preset of
    // the same name from another place would hardly give the same bytes.
    EXPECT_TRUE (filesAreIdentical (file ("by-name.wav"), file ("by-path.wav")));

    // A name the chosen folder lacks must still be found, so the search has to go on past that
    // folder.
    const auto factory = render ("tape slapback", "factory.wav");
    EXPECT_EQ (factory.exitCode, 0) << factory.standardError;
}

namespace
{
    // A library kept in sub-folders: one bare name in two of them, a name both at the top and in
    // a sub-folder, and a factory preset's name in a sub-folder. Each file has its own delay time,
    // so every render tells which file was taken.
    struct LibraryFile
    {
        const char* listedName;
        const char* delayTime;
    };

    // The order matters: the listing test expects these names in exactly this sequence, with a
    // folder's own presets before those of its sub-folders. A new entry belongs at its place in
    // the listing and needs a delay time no other entry has.
    const LibraryFile libraryFiles[] = { { "Top Echo", "101" }, { "Bass/Sub Drop", "202" }, { "Bass/Old/Wobble", "303" }, { "Keys/Top Echo", "404" }, { "Keys/Wobble", "505" }, { "Vocals/Tape Slapback", "606" } };

    // A case has one of three outcomes, decided in this order: refusalFragments that are not empty
    // mean a refusal, otherwise a null takes means the factory preset, and otherwise takes names
    // the file that must be rendered. A refusal therefore leaves takes null without meaning a
    // factory preset.
    struct FolderCase
    {
        const char* description;
        const char* typed;
        const char* takes;                  // the listed name of the file rendered; none for a factory preset
        juce::StringArray refusalFragments; // all in the one line of a refusal, "{presets}" the preset folder
    };

    std::string folderCaseName (const ::testing::TestParamInfo<FolderCase>& info)
    {
        return info.param.description;
    }
}

class RenderPresetFolders : public RenderToolTest, public ::testing::WithParamInterface<FolderCase>
{
protected:
    void SetUp() override
    {
        // Makes the test's folder, which writeImpulse needs at the end; the presets go into the
        // shared preset folder instead.
        RenderToolTest::SetUp();

        // The default folder is the editor's only while no test before this one chose another.
        for (const auto* settings : { "~/Fernhollow/Brackwater.settings", "~/.config/Fernhollow/Brackwater.settings" })
            ASSERT_TRUE (juce::File (settings).deleteFile());

        for (const auto& preset : libraryFiles)
        {
            const auto presetFile = fileOf (preset.listedName);
            // Creates the missing levels in between as well, such as Bass and Old for
            // "Bass/Old/Wobble", and succeeds when they already exist.
            ASSERT_TRUE (presetFile.getParentDirectory().createDirectory());
            ASSERT_TRUE (presetFile.replaceWithText (presetDocument ({ juce::String ("delayTime=") + preset.delayTime, "feedback=0", "grit=0" })));
        }

        input = writeImpulse ("in.wav", 1, 48000.0, 0.2);
    }

    // Turns a listed name into its file: the slashes become sub-folders and the extension is
    // added, so "Bass/Sub Drop" is Bass/Sub Drop.bw in the preset folder.
    static juce::File fileOf (const juce::String& listedName)
    {
        return presetFolder().getChildFile (listedName + ".bw");
    }

    // Takes a name or a full path. The tests compare the render of a typed name with that of a
    // path, which involves no search.
    ToolProcess::Result render (const juce::String& preset, const juce::String& outputName) const
    {
        return run ({ "--preset", preset, "--tail", "0.5", input.getFullPathName(), file (outputName).getFullPathName() });
    }

    juce::File input;
};

TEST_P (RenderPresetFolders, ANameFindsThePresetTheEditorListsOrNamesEveryFileItCouldMean)
{
    const auto& testCase = GetParam();
    const auto result = render (testCase.typed, "by-name.wav");

    // Decided first, because a refused case also has a null takes and would otherwise be judged as
    // a factory preset.
    if (! testCase.refusalFragments.isEmpty())
    {
        EXPECT_EQ (result.exitCode, 1);
        // Even when several files are named, the message has to stay on one line: its first line
        // break is its last character.
        EXPECT_EQ (result.standardError.indexOfChar ('\n'), result.standardError.length() - 1) << result.standardError;

        // The preset folder depends on the home directory, so "{presets}" is replaced here and not
        // in the table.
        for (const auto& fragment : testCase.refusalFragments)
            EXPECT_TRUE (result.standardError.contains (fragment.replace ("{presets}", presetFolder().getFullPathName())))
                << "no \"" << fragment << "\" in " << result.standardError;

        EXPECT_FALSE (file ("by-name.wav").exists());
        return;
    }

    ASSERT_EQ (result.exitCode, 0) << result.standardError;

    // There is no file to compare a factory preset with. The test shows instead that the render
    // differs from the user's preset of the same name in Vocals.
    if (testCase.takes == nullptr)
    {
        EXPECT_EQ (result.standardError, "") << "a factory preset is read as written";
        ASSERT_EQ (render (fileOf ("Vocals/Tape Slapback").getFullPathName(), "user's.wav").exitCode, 0);
        EXPECT_FALSE (filesAreIdentical (file ("by-name.wav"), file ("user's.wav")));
        return;
    }

    // The expected file, rendered by its path, must match byte for byte.
    ASSERT_EQ (render (fileOf (testCase.takes).getFullPathName(), "by-path.wav").exitCode, 0);
    EXPECT_TRUE (filesAreIdentical (file ("by-name.wav"), file ("by-path.wav"))) << "not " << testCase.takes;

    // Equality alone would also hold if the tool ignored the delay time in presets. The renders of
    // the other files have to differ, and a failure names the file that was taken instead. For
    // "Keys/Wobble" that tells 505 ms from the 303 ms of the other Wobble.
    for (const auto& other : libraryFiles)
    {
        // One side must be a juce::String so that the texts are compared; two plain char pointers
        // would be compared by address.
        if (juce::String (other.listedName) == testCase.takes)
            continue;

        ASSERT_EQ (render (fileOf (other.listedName).getFullPathName(), "other.wav").exitCode, 0);
        EXPECT_FALSE (filesAreIdentical (file ("by-name.wav"), file ("other.wav"))) << "took " << other.listedName;
    }
}

// A name with folders counts from the top of the preset folder, so "Bass/Old/Wobble" is found and
// "Old/Wobble" is not. A bare name is taken from the top first, then from the factory presets, and
// then from a sub-folder if just one holds it. "wobble" is in two, so the tool must refuse it,
// list both paths and suggest a name that would work.
INSTANTIATE_TEST_SUITE_P (
    SubFolders, RenderPresetFolders,
    ::testing::Values (
        FolderCase { "bare_name_of_the_only_one", "sub drop", "Bass/Sub Drop", {} },
        FolderCase { "folder_and_name", "Bass/Sub Drop", "Bass/Sub Drop", {} },
        FolderCase { "folder_and_name_in_any_case_with_extension", "bass/SUB DROP.bw", "Bass/Sub Drop", {} },
        FolderCase { "two_levels_of_folders", "Bass/Old/Wobble", "Bass/Old/Wobble", {} },
        FolderCase { "folder_tells_a_shared_name_apart", "Keys/Wobble", "Keys/Wobble", {} },
        FolderCase { "top_of_the_folder_before_a_sub_folder", "Top Echo", "Top Echo", {} },
        FolderCase { "sub_folder_of_a_name_also_at_the_top", "Keys/Top Echo", "Keys/Top Echo", {} },
        FolderCase { "factory_preset_before_a_sub_folder_of_its_name", "Tape Slapback", nullptr, {} },
        FolderCase { "bare_name_in_two_folders",
                     "wobble",
                     nullptr,
                     { "\"wobble\" names 2 presets in different folders", "{presets}/Bass/Old/Wobble.bw", "{presets}/Keys/Wobble.bw",
                       "pass the path of one, or its folder and name as --list-presets shows it (\"Bass/Old/Wobble\")" } },
        FolderCase { "folder_not_from_the_top", "Old/Wobble", nullptr, { "no preset named \"Old/Wobble\"" } },
        FolderCase { "a_folder_is_no_preset", "Bass", nullptr, { "no preset named \"Bass\"" } }),
    folderCaseName);

TEST_F (RenderPresetFolders, ListsSubFolderPresetsByFolderAndNameInTheEditorsOrder)
{
    const auto listing = run ({ "--list-presets" });
    ASSERT_EQ (listing.exitCode, 0) << listing.standardError;

    juce::StringArray fromTheFolder;

    // Keeps the lines whose source is the default folder and cuts the source and the padding off,
    // which leaves the name as listed. Headings and factory presets drop out.
    for (const auto& line : juce::StringArray::fromLines (listing.standardOutput))
        if (line.endsWith ("(the default folder)"))
            fromTheFolder.add (line.upToLastOccurrenceOf ("(the default folder)", false, false).trim());

    juce::StringArray expected;

    for (const auto& preset : libraryFiles)
        expected.add (preset.listedName);

    // Comparing the arrays checks the order as well as the names, and a preset too many or too few
    // fails too.
    EXPECT_EQ (fromTheFolder, expected) << listing.standardOutput;
    EXPECT_TRUE (listedWithSource (listing.standardOutput, "Tape Slapback", "(the factory presets inside the plug-in)")) << listing.standardOutput;
}

TEST_F (RenderToolTest, StereoRendersAMonoInputThroughBothChannels)
{
    const auto input = writeImpulse ("in.wav", 1, 48000.0, 0.2);
    // One clean repeat after 100 ms, so the place of the spike can be worked out in advance.
    const auto settings = joined (cleanSingleRepeat(), { "--set", "delayTime=100", "--set", "width=1", "--tail", "0.5" });

    // The same mono input without --stereo has to stay mono, which shows that the option makes the
    // difference and not the width setting.
    ASSERT_EQ (run (joined (settings, { input.getFullPathName(), file ("mono.wav").getFullPathName() })).exitCode, 0);
    const auto result = run (joined (settings, { "--stereo", input.getFullPathName(), file ("stereo.wav").getFullPathName() }));
    ASSERT_EQ (result.exitCode, 0) << result.standardError;
    EXPECT_TRUE (result.standardOutput.contains ("stereo")) << result.standardOutput;

    EXPECT_EQ (WavFixtures::read (file ("mono.wav")).samples.getNumChannels(), 1);
    const auto stereo = WavFixtures::read (file ("stereo.wav")).samples;
    ASSERT_EQ (stereo.getNumChannels(), 2);

    // 100 ms at 48000 Hz is 4800 samples. Finding the peak there in both channels shows that the
    // second one was really rendered and not left silent.
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (AudioChecks::peakIndex (stereo, channel), 4800) << "channel " << channel;
}

TEST_F (RenderToolTest, ASyncedRenderWithoutBpmSaysWhichTempoItUsed)
{
    const auto input = writeImpulse ("in.wav", 1, 48000.0, 0.1);
    const auto render = [&] (const juce::StringArray& settings) {
        return run (joined (settings, { "--tail", "0.2", input.getFullPathName(), file ("out.wav").getFullPathName() }));
    };

    // Sync needs a tempo and no --bpm is given, so the plug-in's own bpm setting of 96 applies.
    // The output has to say so and point to --bpm.
    const auto withoutBpm = render ({ "--set", "sync=on", "--set", "bpm=96" });
    ASSERT_EQ (withoutBpm.exitCode, 0) << withoutBpm.standardError;
    EXPECT_TRUE (withoutBpm.standardOutput.contains ("own tempo, 96.0 BPM")) << withoutBpm.standardOutput;
    EXPECT_TRUE (withoutBpm.standardOutput.contains ("--bpm")) << withoutBpm.standardOutput;

    // The note must stay away when it would tell nothing: in the first case the tempo was given,
    // in the second the delay does not depend on one.
    for (const auto& settings : { juce::StringArray { "--set", "sync=on", "--bpm", "100" }, juce::StringArray { "--set", "sync=off" } })
    {
        const auto result = render (settings);
        ASSERT_EQ (result.exitCode, 0) << result.standardError;
        EXPECT_FALSE (result.standardOutput.contains ("note:")) << result.standardOutput;
    }
}

// The renderer carries the plug-in's processor itself: no module needs to be installed, and
// an older one installed is never what renders.
TEST_F (RenderToolTest, RendersWithNoPluginInstalled)
{
    // An empty folder serves as the tool's home, so no plug-in, preset or setting from the real
    // home can take part in the render.
    const auto home = file ("home");
    ASSERT_TRUE (home.createDirectory());
    const auto input = writeImpulse ("in.wav", 1, 48000.0, 0.1);

    const auto result = ToolProcess::runRenderTool ({ "--tail", "0", input.getFullPathName(), file ("out.wav").getFullPathName() },
                                                    ToolProcess::Options { ToolProcess::ErrorStream::file, {}, home, std::nullopt, std::nullopt });

    EXPECT_EQ (result.exitCode, 0) << result.standardError;
    EXPECT_TRUE (file ("out.wav").existsAsFile());
}

// One output name with its options, what the file must turn out to be when read back, and what the
// tool must report about it.
struct OutputFormatCase
{
    const char* description;
    const char* fileName;
    juce::StringArray options;
    const char* formatName;
    int bitsPerSample;
    bool isFloat;
    // Text the tool prints on standard output. It is checked as well as the file, so the report
    // cannot disagree with what was written.
    const char* summary;
};

class RenderOutputFormat : public RenderToolTest, public ::testing::WithParamInterface<OutputFormatCase>
{};

TEST_P (RenderOutputFormat, TheExtensionPicksTheFormatAndBitsTheDepth)
{
    const auto& format = GetParam();
    const auto input = writeImpulse ("in.wav", 2, 44100.0, 0.2);
    const auto output = file (format.fileName);

    // The settings of cleanSingleRepeat leave one spike, so its position can be checked in each
    // format whatever the bit depth rounds away.
    const auto result = run (joined (joined (cleanSingleRepeat(), format.options),
                                     { "--set", "delayTime=100", "--tail", "0.3", input.getFullPathName(), output.getFullPathName() }));
    ASSERT_EQ (result.exitCode, 0) << result.standardError;
    EXPECT_TRUE (result.standardOutput.contains (format.summary)) << result.standardOutput;

    // The format is taken from the contents as JUCE reads them back, so a file with the right
    // extension but another format inside would fail.
    const auto rendered = readBack (output);
    EXPECT_EQ (rendered.formatName, format.formatName);
    EXPECT_EQ (rendered.bitsPerSample, format.bitsPerSample);
    EXPECT_EQ (rendered.isFloat, format.isFloat);
    EXPECT_EQ (rendered.samples.getNumChannels(), 2);
    // 0.2 s of input is 8820 samples at 44100 Hz, and the tail of 0.3 s adds 13230, which makes
    // 22050.
    EXPECT_EQ (rendered.samples.getNumSamples(), 8820 + 13230);
    // The delay of 100 ms is 4410 samples at 44100 Hz. Silence has to come before it, since the
    // dry signal is mixed out.
    EXPECT_EQ (AudioChecks::onsetIndex (rendered.samples, 0), 4410);
}

// Without --bits a WAV is 32-bit float, while AIFF and FLAC get 24-bit integers. OUT.WAV shows
// that the case of the extension does not matter, and .aif stands for the same format as .aiff.
INSTANTIATE_TEST_SUITE_P (
    WavAiffFlac, RenderOutputFormat,
    ::testing::Values (
        OutputFormatCase { "wav_default_float", "out.wav", {}, "WAV file", 32, true, "WAV, 32-bit float" },
        OutputFormatCase { "wav_16", "out.wav", { "--bits", "16" }, "WAV file", 16, false, "WAV, 16-bit" },
        OutputFormatCase { "wav_24_upper_case_name", "OUT.WAV", { "--bits", "24" }, "WAV file", 24, false, "WAV, 24-bit" },
        OutputFormatCase { "aiff_default_24", "out.aiff", {}, "AIFF file", 24, false, "AIFF, 24-bit" },
        OutputFormatCase { "aif_16", "out.aif", { "--bits", "16" }, "AIFF file", 16, false, "AIFF, 16-bit" },
        OutputFormatCase { "flac_default_24", "out.flac", {}, "FLAC file", 24, false, "FLAC, 24-bit" },
        OutputFormatCase { "flac_16", "out.flac", { "--bits", "16" }, "FLAC file", 16, false, "FLAC, 16-bit" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.description); });

struct InputFormatCase
{
    const char* description;
    const char* fileName;
    // A function that makes the format, because a test case must be copyable and a unique_ptr to a
    // format is not.
    std::function<std::unique_ptr<juce::AudioFormat>()> format;
    int bitsPerSample;
};

class RenderInputFormat : public RenderToolTest, public ::testing::WithParamInterface<InputFormatCase>
{};

TEST_P (RenderInputFormat, IsReadWhole)
{
    // A burst of noise, so that lossy coding keeps something to find.
    juce::AudioBuffer<float> noise (2, 24000);
    // A fixed seed, so the noise is the same in every run and a failure can be repeated.
    juce::Random random (7);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 4800; ++i)
            noise.setSample (channel, i, random.nextFloat() - 0.5f);

    const auto input = file (GetParam().fileName);
    {
        // The writer lives in this block only: its destructor completes the file, which has to
        // happen before the tool opens it.
        auto format = GetParam().format();
        auto stream = input.createOutputStream();
        ASSERT_NE (stream, nullptr);
        // The writer takes over the stream only if it can be made. The quality index is the middle
        // one of the format's options, and 0 for a format that has none.
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
            stream.get(), 48000.0, 2, GetParam().bitsPerSample, {}, format->getQualityOptions().size() / 2));
        ASSERT_NE (writer, nullptr);
        // Released after the check above, not before: had no writer been made, the stream would
        // still be ours to delete. From here the writer deletes it.
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (noise, 0, noise.getNumSamples()));
    }

    // With dryWet=0 and no tail the output is the input itself, so its length and level tell
    // whether the whole file was read.
    const auto result = run ({ "--set", "dryWet=0", "--tail", "0", input.getFullPathName(), file ("out.wav").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.standardError;

    const auto rendered = WavFixtures::read (file ("out.wav")).samples;
    EXPECT_EQ (rendered.getNumChannels(), 2);
    EXPECT_NEAR (rendered.getNumSamples(), 24000, 2048); // lossy formats pad to their frames
    // The noise reaches nearly 0.5, so 0.2 leaves a lossy format room to change it while silence
    // would still fail.
    EXPECT_GT (rendered.getMagnitude (0, 4800), 0.2f);
}

INSTANTIATE_TEST_SUITE_P (
    Formats, RenderInputFormat,
    ::testing::Values (
        InputFormatCase { "aiff", "in.aiff", [] { return std::make_unique<juce::AiffAudioFormat>(); }, 24 },
        InputFormatCase { "flac", "in.flac", [] { return std::make_unique<juce::FlacAudioFormat>(); }, 16 },
        InputFormatCase { "ogg_vorbis", "in.ogg", [] { return std::make_unique<juce::OggVorbisAudioFormat>(); }, 16 },
        InputFormatCase { "wav_float", "in.wav", [] { return std::make_unique<juce::WavAudioFormat>(); }, 32 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.description); });

TEST_F (RenderToolTest, SoxReadsEveryWrittenWavWithoutAWarning)
{
    // The program is optional on a test machine, so its absence skips the test instead of failing
    // it.
    if (! juce::File ("/usr/bin/sox").existsAsFile())
        GTEST_SKIP() << "sox is not installed";

    const auto input = writeImpulse ("in.wav", 2, 48000.0, 0.1);

    for (const auto* bits : { "16", "24", "32" })
    {
        const auto output = file (juce::String ("out-") + bits + ".wav");
        ASSERT_EQ (run ({ "--bits", bits, "--tail", "0.1", input.getFullPathName(), output.getFullPathName() }).exitCode, 0);

        juce::ChildProcess sox;
        // With --i sox only prints what it reads from the header. ChildProcess collects standard
        // error along with standard output by default, so a warning ends up in the report.
        ASSERT_TRUE (sox.start (juce::StringArray { "/usr/bin/sox", "--i", output.getFullPathName() }));
        const auto report = sox.readAllProcessOutput();

        EXPECT_EQ (sox.getExitCode(), 0u) << report;
        // sox can warn about a header and still exit with 0, so the text is searched as well.
        EXPECT_FALSE (report.containsIgnoreCase ("warn")) << bits << " bits: " << report;
        EXPECT_TRUE (report.contains ("Sample Rate    : 48000")) << report;
    }
}

// After "--" every argument is a file, so that a file whose name starts with "-" needs no "./".
TEST_F (RenderToolTest, EndOfOptionsLetsAFileStartWithADash)
{
    writeImpulse ("-in.wav", 1, 48000.0, 0.1);
    // The names are relative, so the tool has to run in the test's folder. Full paths would begin
    // with a slash and would not show whether "--" is respected.
    const auto result = ToolProcess::runRenderTool ({ "--tail", "0", "--", "-in.wav", "-out.wav" },
                                                    ToolProcess::Options { ToolProcess::ErrorStream::file, folder, std::nullopt, std::nullopt, std::nullopt });

    ASSERT_EQ (result.exitCode, 0) << result.standardError;
    // Read under its bare name in the test's folder: 0.1 s at 48000 Hz with no tail is 4800
    // samples.
    EXPECT_EQ (WavFixtures::read (file ("-out.wav")).samples.getNumSamples(), 4800);
}

// Init heads a host's preset menu; by name it is the settings a new instance starts with.
TEST_F (RenderToolTest, InitByNameRendersTheDefaults)
{
    const auto input = writeImpulse ("in.wav", 2, 48000.0, 0.2);
    const auto render = [&] (const juce::StringArray& settings, const char* outputName) {
        return run (joined (settings, { "--tail", "0.5", input.getFullPathName(), file (outputName).getFullPathName() }));
    };

    ASSERT_EQ (render ({}, "defaults.wav").exitCode, 0);
    // A render that must differ from Init, which shows that the comparison below would notice a
    // changed setting.
    ASSERT_EQ (render ({ "--set", "feedback=0.7" }, "changed.wav").exitCode, 0);

    for (const auto* name : { "Init", "init" })
    {
        // Both spellings write to the same file, so it is compared before the next one replaces
        // it.
        const auto result = render ({ "--preset", name }, "init.wav");
        ASSERT_EQ (result.exitCode, 0) << result.standardError;
        EXPECT_TRUE (filesAreIdentical (file ("init.wav"), file ("defaults.wav"))) << name;
        EXPECT_FALSE (filesAreIdentical (file ("init.wav"), file ("changed.wav"))) << name;
    }

    EXPECT_TRUE (run ({ "--list-presets" }).standardOutput.contains ("Init")) << "Init is not listed";
}

// One command line in which a single file cannot be read; the others stay readable, so the message
// must name the right one.
struct UnreadableCase
{
    const char* description;
    const char* unreadable; // the file of the test's folder that the tool may not read
    juce::StringArray arguments;
};

class RenderUnreadable : public RenderToolTest, public ::testing::WithParamInterface<UnreadableCase>
{};

// Root may read any file; without the two capabilities that let it, it meets the permissions
// like any other user.
TEST_P (RenderUnreadable, IsNamedWithTheSystemsReason)
{
    const auto& testCase = GetParam();
    writeImpulse ("in.wav", 1, 48000.0, 0.1);
    ASSERT_TRUE (file ("preset.bw").replaceWithText (presetDocument ({ "feedback=0.5" })));
    // Done after the files are written, as nobody without special rights could open this one
    // afterwards. TearDown can still delete it, because deleting depends on the permissions of the
    // folder.
    ASSERT_EQ (chmod (file (testCase.unreadable).getFullPathName().toRawUTF8(), 0), 0);

    juce::StringArray command;

    // Root passes the permission check through these capabilities. Removing them from the bounding
    // set keeps the tool from gaining them when it is started, and the "--" ends setpriv's own
    // options. The command is put together here because run has no place for a program in front of
    // the tool.
    if (geteuid() == 0)
        command.addArray ({ "/usr/bin/setpriv", "--inh-caps=-dac_override,-dac_read_search",
                            "--bounding-set=-dac_override,-dac_read_search", "--" });

    command.add (BRACKWATER_RENDER_TOOL);

    for (const auto& argument : testCase.arguments)
        command.add (argument.replace ("{folder}", folder.getFullPathName()));

    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (command));
    // Read to the end before waiting, so the tool cannot be held up by a full pipe. The text
    // includes standard error, where the message is expected.
    const auto output = tool.readAllProcessOutput();
    // Waits up to 60 seconds, because the exit code means something only once the tool has ended.
    ASSERT_TRUE (tool.waitForProcessToFinish (60000));

    EXPECT_EQ (tool.getExitCode(), 1u) << output;
    // The full path and the system's own reason are both required, so a general "not an audio
    // file" or "not a preset" would not do.
    EXPECT_TRUE (output.contains ("cannot read " + file (testCase.unreadable).getFullPathName() + ": Permission denied")) << output;
    EXPECT_FALSE (file ("out.wav").exists());
}

INSTANTIATE_TEST_SUITE_P (
    Permissions, RenderUnreadable,
    ::testing::Values (
        UnreadableCase { "input", "in.wav", { "{folder}/in.wav", "{folder}/out.wav" } },
        UnreadableCase { "preset", "preset.bw", { "--preset", "{folder}/preset.bw", "{folder}/in.wav", "{folder}/out.wav" } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.description); });
