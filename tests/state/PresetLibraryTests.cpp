/*
 * Drives the preset library through real processors and real files: a test lays out a home folder,
 * constructs a processor, calls the library, then checks the current name, a parameter value and
 * what is left on disk. Feedback is the marker: a preset that sets just this one value shows which
 * file was applied and whether a refused one changed anything. The folder and the settings are
 * read when a processor is constructed, so whatever an instance should find at start has to be in
 * place before that. A second processor on the same home plays the part of a restart or of another
 * instance.
 */
#include "FolderListing.h"
#include "StateTestSupport.h"
#include "state/FactoryPresetList.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>
#include <sys/mount.h>
#include <sys/resource.h>

using StateTestSupport::plainValue;
using StateTestSupport::restore;
using StateTestSupport::setPlainValue;
using StateTestSupport::stateOf;

namespace
{
    // A preset that names only "feedback", so the value tells which file was loaded and
    // every other parameter keeps its current value.
    juce::String presetWithFeedback (const juce::String& feedback)
    {
        // The name inside the file is deliberately wrong: the tests expect the file's own name
        // after a load, so reading this attribute instead would show as "ignored".
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PARAMETERS metaLoadedPresetName=\"ignored\">\n"
               "  <PARAM id=\"feedback\" value=\""
               + feedback + "\"/>\n</PARAMETERS>\n";
    }

    // Reads the settings from disk and not through the library, so a test sees what was really
    // stored. A file that is missing or cannot be parsed and a file without the entry both give an
    // empty string.
    juce::String storedPresetPath (const juce::File& settingsFile)
    {
        const auto settings = juce::parseXML (settingsFile);

        if (settings == nullptr)
            return {};

        const auto* value = settings->getChildByAttribute ("name", "presetPath");
        return value != nullptr ? value->getStringAttribute ("val") : juce::String();
    }

    // Writes the layout of a JUCE properties file by hand, which lets a test prepare a stored path
    // before any processor exists. The parent folder is created first because the fresh home need
    // not hold it yet.
    void storePresetPath (const juce::File& settingsFile, const juce::String& path)
    {
        juce::XmlElement settings ("PROPERTIES");
        auto* value = settings.createNewChildElement ("VALUE");
        value->setAttribute ("name", "presetPath");
        value->setAttribute ("val", path);
        ASSERT_TRUE (settingsFile.getParentDirectory().createDirectory());
        ASSERT_TRUE (settings.writeTo (settingsFile));
    }

    // Caps the size of any file the process writes, which stops a write part way even for root.
    class ScopedFileSizeLimit
    {
    public:
        explicit ScopedFileSizeLimit (rlim_t limit)
        {
            getrlimit (RLIMIT_FSIZE, &previous);
            // Going over the limit raises SIGXFSZ, which ends the process by default. With the
            // signal ignored the write fails with an error that the library can report, so this
            // has to come before the limit is lowered.
            previousHandler = std::signal (SIGXFSZ, SIG_IGN);
            // Only the soft limit is lowered. The hard limit stays, because a process without
            // privileges could not raise it again and the destructor could not restore the old
            // state.
            rlimit capped { limit, previous.rlim_max };
            setrlimit (RLIMIT_FSIZE, &capped);
        }

        ~ScopedFileSizeLimit()
        {
            // The limit goes back up before the signal handler returns, so no write can meet the
            // low limit with the default action in force.
            setrlimit (RLIMIT_FSIZE, &previous);
            std::signal (SIGXFSZ, previousHandler);
        }

    private:
        rlimit previous {};
        void (*previousHandler) (int) = nullptr;
    };

    // A small tmpfs of its own, for the failures only a real file system gives: full, read-only.
    // Mounting needs root; where it fails, isMounted says so.
    class ScopedTmpfs
    {
    public:
        explicit ScopedTmpfs (const juce::File& mountPoint)
            : point (mountPoint)
        {
            point.createDirectory();
            // The size of 256 KB lets a test fill the disk quickly while leaving ample room for a
            // few presets. A mount that fails leaves the flag false, and the destructor then
            // unmounts nothing.
            mounted = mount ("brackwater-test", point.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=256k") == 0;
        }

        ~ScopedTmpfs()
        {
            if (mounted)
                umount2 (point.getFullPathName().toRawUTF8(), MNT_DETACH);
        }

        bool isMounted() const { return mounted; }
        juce::File folder() const { return point; }

        // Permission bits would not stop root, and the mount needs root, so the whole file system
        // is made read-only instead. Files already on it stay readable, which the comparison after
        // the failed save needs.
        bool remountReadOnly()
        {
            return mount ("brackwater-test", point.getFullPathName().toRawUTF8(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=256k") == 0;
        }

        // Takes every free byte, in one file.
        static void fill (const juce::File& folder)
        {
            juce::FileOutputStream filler (folder.getChildFile ("filler.dat"));
            const juce::HeapBlock<char> block (4096, true);

            // The stream buffers what it is given, so a full disk shows only once the data is
            // flushed. The status is tested again after each flush, and with 4 KB blocks on a 256
            // KB disk the loop ends after about 64 rounds.
            while (filler.write (block, 4096) && filler.getStatus().wasOk())
                filler.flush();
        }

    private:
        juce::File point;
        bool mounted = false;
    };
}

// Gives each test its own home folder and the helpers to fill it. The helpers use ASSERT, which
// leaves only the helper itself on failure; a test that must stop as well has to wrap the call in
// ASSERT_NO_FATAL_FAILURE.
class PresetLibraryTest : public ::testing::Test
{
protected:
    void writePreset (const juce::String& fileName, const juce::String& content)
    {
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (folder.getChildFile (fileName).replaceWithText (content));
    }

    void writePresetsWithFeedback (std::initializer_list<std::pair<const char*, const char*>> presets)
    {
        for (const auto& [name, feedback] : presets)
            writePreset (juce::String (name) + ".bw", presetWithFeedback (feedback));
    }

    // Two presets of the same feedback, Keys saved last.
    static void saveBassAndKeys (BrackwaterAudioProcessor& processor, float feedback)
    {
        setPlainValue (processor, ParameterIds::feedback, feedback);
        saveBassAndKeys (processor.presetLibrary, feedback);
    }

    // Saves whatever the processor behind the library holds at that moment; the number is not used
    // here. Because Keys is saved last it is the current name afterwards, which later checks rely
    // on.
    static void saveBassAndKeys (PresetLibrary& library, float)
    {
        ASSERT_TRUE (library.savePreset ("Bass"));
        ASSERT_TRUE (library.savePreset ("Keys"));
    }

    static float feedbackOf (BrackwaterAudioProcessor& processor)
    {
        return plainValue (processor, ParameterIds::feedback);
    }

    // Each test starts with an empty preset folder; the factory presets' first run has tests of its own.
    StateTestSupport::ScopedFreshHome home { StateTestSupport::ScopedFreshHome::PresetFolder::empty };
    // Initialised from the member above, so the order of these two declarations must stay.
    const juce::File folder = home.defaultPresetFolder();
};

//==============================================================================
TEST_F (PresetLibraryTest, FirstRunCreatesTheDefaultFolderAndWritesNoSettings)
{
    // The fixture has already made an empty folder, so it is removed to get back to a true first
    // run.
    ASSERT_TRUE (folder.deleteRecursively());

    {
        BrackwaterAudioProcessor processor;
        auto& library = processor.presetLibrary;

        EXPECT_TRUE (folder.isDirectory());
        EXPECT_EQ (library.getPresetFolder(), folder);
        EXPECT_EQ (library.getCurrentPresetName(), "Init");
    }

    // Checked after the processor is gone, so that settings written during its destruction would
    // be caught too.
    EXPECT_FALSE (home.settingsFile().exists());
}

TEST_F (PresetLibraryTest, AnEmptyFolderListsNothingAndNothingLoads)
{
    BrackwaterAudioProcessor processor;
    auto& library = processor.presetLibrary;

    EXPECT_TRUE (library.getPresetNames().isEmpty());
    EXPECT_EQ (library.getCurrentPresetName(), "Init");
    EXPECT_FALSE (library.loadNextPreset());
    EXPECT_FALSE (library.loadPreviousPreset());
    // Index 0 is the first valid index of any list with entries, so an empty folder is the one
    // case where it must fail.
    EXPECT_FALSE (library.loadPreset (0));
    EXPECT_EQ (library.getCurrentPresetName(), "Init");
}

// A folder's own presets come first, then each sub-folder's in turn, all in natural order.
TEST_F (PresetLibraryTest, ListsPresetFilesOfTheFolderAndItsSubFoldersInNaturalOrder)
{
    // The names mix case and numbers on purpose: "preset 2" has to come before "Preset 10", which
    // a plain character comparison would turn round.
    writePresetsWithFeedback ({ { "Preset 10", "0.1" }, { "preset 2", "0.2" }, { "Alpha", "0.3" }, { ".Hidden", "0.4" } });
    writePreset ("notes.txt", "not a preset");

    // "Folder.bw" is a folder despite its ending, so it must appear as a section and not as a
    // preset. The preset in ".trash" must stay out of the list, although a hidden file such as
    // ".Hidden.bw" is listed.
    for (const auto* path : { "Folder.bw/Inner.bw", "bass 10/Sub.bw", "Bass 9/Low.bw", "Bass 9/Deeper/Lowest.bw", ".trash/Old.bw" })
    {
        ASSERT_TRUE (folder.getChildFile (path).getParentDirectory().createDirectory());
        ASSERT_TRUE (folder.getChildFile (path).replaceWithText (presetWithFeedback ("0.5")));
    }

    // A link back up the tree is followed once, not for ever.
    ASSERT_TRUE (folder.createSymbolicLink (folder.getChildFile ("Bass 9/Deeper/Loop"), false));

    BrackwaterAudioProcessor processor;
    auto& library = processor.presetLibrary;

    EXPECT_EQ (library.getPresetNames(), juce::StringArray ({ ".Hidden", "Alpha", "preset 2", "Preset 10", "Low", "Lowest", "Sub", "Inner" }));
    // The two arrays run in parallel: entry 5 is "Lowest" in section "Bass 9/Deeper". Presets
    // directly in the chosen folder have an empty section.
    EXPECT_EQ (library.getPresetSections(), juce::StringArray ({ "", "", "", "", "Bass 9", "Bass 9/Deeper", "bass 10", "Folder.bw" }));
}

TEST_F (PresetLibraryTest, FirstStepFromAFreshInstance)
{
    {
        writePresetsWithFeedback ({ { "Only", "0.4" } });
        BrackwaterAudioProcessor processor;

        // With one preset a step wraps round to the same entry, and it still counts as a load and
        // applies the file.
        EXPECT_TRUE (processor.presetLibrary.loadNextPreset());
        EXPECT_EQ (processor.presetLibrary.getCurrentPresetName(), "Only");
        EXPECT_FLOAT_EQ (feedbackOf (processor), 0.4f);
    }

    // The list is now Only, Second, Third. A fresh instance stands at index 0 without having
    // loaded anything, so next goes to index 1 and previous wraps to index 2.
    writePresetsWithFeedback ({ { "Second", "0.5" }, { "Third", "0.6" } });

    {
        BrackwaterAudioProcessor processor;
        EXPECT_TRUE (processor.presetLibrary.loadNextPreset());
        EXPECT_EQ (processor.presetLibrary.getCurrentPresetName(), "Second");
    }

    {
        BrackwaterAudioProcessor processor;
        EXPECT_TRUE (processor.presetLibrary.loadPreviousPreset());
        EXPECT_EQ (processor.presetLibrary.getCurrentPresetName(), "Third");
    }
}

TEST_F (PresetLibraryTest, StepsWrapAroundBothWays)
{
    writePresetsWithFeedback ({ { "A", "0.1" }, { "B", "0.2" }, { "C", "0.3" } });
    BrackwaterAudioProcessor processor;
    auto& library = processor.presetLibrary;

    const std::pair<bool, const char*> steps[] {
        { true, "B" }, { true, "C" }, { true, "A" }, { false, "C" }, { false, "B" }, { false, "A" }, { false, "C" }
    };

    for (const auto& [forward, expected] : steps)
    {
        SCOPED_TRACE (juce::String (forward ? "next to " : "previous to ") + expected);
        EXPECT_TRUE (forward ? library.loadNextPreset() : library.loadPreviousPreset());
        EXPECT_EQ (library.getCurrentPresetName(), expected);
        // The expected value comes from the letter: 'C' - 'A' + 1 is 3, so preset C must have set
        // 0.3. That proves the file was applied and not just its name shown.
        EXPECT_FLOAT_EQ (feedbackOf (processor), 0.1f * (float) (expected[0] - 'A' + 1));
    }
}

// The arrows stay in the folder of the preset in use, wrapping around inside it.
TEST_F (PresetLibraryTest, StepsStayInTheFolderOfTheCurrentPreset)
{
    writePresetsWithFeedback ({ { "A", "0.1" }, { "B", "0.2" } });

    for (const auto& [path, feedback] : { std::pair { "Bass/P.bw", "0.3" }, std::pair { "Bass/Q.bw", "0.4" }, std::pair { "Bass/R.bw", "0.5" },
                                          std::pair { "Bass/Old/S.bw", "0.6" } })
    {
        ASSERT_TRUE (folder.getChildFile (path).getParentDirectory().createDirectory());
        ASSERT_TRUE (folder.getChildFile (path).replaceWithText (presetWithFeedback (feedback)));
    }

    BrackwaterAudioProcessor processor;
    auto& library = processor.presetLibrary;
    ASSERT_TRUE (library.loadPresetFile (folder.getChildFile ("Bass/Q.bw")));

    // Starting on Q, next gives R and then wraps to P, the first in Bass; previous wraps back to R
    // and then gives Q. S lies in a folder of its own below Bass and is not visited.
    const std::pair<bool, const char*> steps[] { { true, "R" }, { true, "P" }, { false, "R" }, { false, "Q" } };

    for (const auto& [forward, expected] : steps)
    {
        SCOPED_TRACE (expected);
        EXPECT_TRUE (forward ? library.loadNextPreset() : library.loadPreviousPreset());
        EXPECT_EQ (library.getCurrentPresetName(), expected);
    }

    // S is alone in its folder, so the step comes back to S and does not climb to the presets in
    // Bass.
    ASSERT_TRUE (library.loadPresetFile (folder.getChildFile ("Bass/Old/S.bw")));
    EXPECT_TRUE (library.loadNextPreset());
    EXPECT_EQ (library.getCurrentPresetName(), "S");
    EXPECT_EQ (library.getSaveFolder(), folder.getChildFile ("Bass/Old"));

    // B is the last of the top folder's own presets. Next must wrap to A and not run on into Bass,
    // which follows B in the full list.
    ASSERT_TRUE (library.loadPresetFile (folder.getChildFile ("B.bw")));
    EXPECT_TRUE (library.loadNextPreset());
    EXPECT_EQ (library.getCurrentPresetName(), "A");
    EXPECT_EQ (library.getSaveFolder(), folder);

    // A file that has gone since the list was read is named, and nothing changes.
    EXPECT_FALSE (library.loadPresetFile (folder.getChildFile ("Bass/Gone.bw")));
    EXPECT_EQ (library.takeNotice(), "Gone is no longer in the preset folder; settings kept");
    EXPECT_EQ (library.getCurrentPresetName(), "A");
    EXPECT_FLOAT_EQ (feedbackOf (processor), 0.1f);
}

TEST_F (PresetLibraryTest, StepOntoABrokenFileChangesNothingButMovesOn)
{
    writePresetsWithFeedback ({ { "A", "0.1" }, { "C", "0.3" } });
    writePreset ("B.bw", "this is not XML");
    // Well-formed XML with the wrong root element. Its value of 0.9 would show up in the feedback
    // if only the PARAM entries were looked at.
    writePreset ("D.bw", "<OTHERPLUGIN><PARAM id=\"feedback\" value=\"0.9\"/></OTHERPLUGIN>");
    ASSERT_TRUE (folder.getChildFile ("E.bw").create());

    BrackwaterAudioProcessor processor;
    auto& library = processor.presetLibrary;
    setPlainValue (processor, ParameterIds::feedback, 0.7f);

    struct Step
    {
        bool forward;
        bool loads;
        const char* nameAfter;
        float feedbackAfter;
    };

    // A step moves the position even when the file there does not load; otherwise the arrows would
    // be stuck in front of a broken file. From A, the first step tries B and fails, keeping "Init"
    // and 0.7, and the second goes on to C. D and E fail in turn, and the fifth step wraps to A.
    const Step steps[] {
        { true, false, "Init", 0.7f }, // B
        { true, true, "C", 0.3f },
        { true, false, "C", 0.3f }, // D
        { true, false, "C", 0.3f }, // E
        { true, true, "A", 0.1f },
        { false, false, "A", 0.1f }, // E
        { false, false, "A", 0.1f }, // D
        { false, true, "C", 0.3f },
    };

    for (size_t i = 0; i < std::size (steps); ++i)
    {
        SCOPED_TRACE ("step " + juce::String ((int) i));
        const auto& step = steps[i];
        EXPECT_EQ (step.forward ? library.loadNextPreset() : library.loadPreviousPreset(), step.loads);
        EXPECT_EQ (library.getCurrentPresetName(), step.nameAfter);
        EXPECT_FLOAT_EQ (feedbackOf (processor), step.feedbackAfter);
    }
}

TEST_F (PresetLibraryTest, HostileFileIsRefusedWithoutHarm)
{
    BrackwaterAudioProcessor processor;
    auto& library = processor.presetLibrary;
    // A name and a value set beforehand give the checks something to lose if a refused file were
    // applied in part.
    library.setCurrentPresetName ("Current");
    setPlainValue (processor, ParameterIds::feedback, 0.7f);

    for (const auto& hostile : StateTestSupport::hostileTexts())
    {
        SCOPED_TRACE (hostile.description);
        // Written as raw bytes with an explicit length, so that data which is not valid text
        // reaches the disk unchanged.
        ASSERT_TRUE (folder.getChildFile ("Hostile.bw").replaceWithData (hostile.bytes.data(), hostile.bytes.size()));

        EXPECT_FALSE (library.loadPreset (0));
        EXPECT_EQ (library.getCurrentPresetName(), "Current");
        EXPECT_FLOAT_EQ (feedbackOf (processor), 0.7f);
    }
}

TEST_F (PresetLibraryTest, LoadOutsideTheListOrOfAVanishedFileFails)
{
    writePresetsWithFeedback ({ { "A", "0.1" }, { "B", "0.2" } });
    BrackwaterAudioProcessor processor;
    auto& library = processor.presetLibrary;

    // With two presets the valid indices are 0 and 1, so -1 and 2 lie just outside on either side.
    EXPECT_FALSE (library.loadPreset (-1));
    EXPECT_FALSE (library.loadPreset (2));

    // The processor has already read the list, so index 1 still names B while its file is gone.
    // The load has to find that out from the disk and leave the name and the value alone.
    ASSERT_TRUE (folder.getChildFile ("B.bw").deleteFile());
    EXPECT_FALSE (library.loadPreset (1));

    EXPECT_EQ (library.getCurrentPresetName(), "Init");
    EXPECT_FLOAT_EQ (feedbackOf (processor), StateTestSupport::defaultValue (processor, ParameterIds::feedback));
}

TEST_F (PresetLibraryTest, RestoringHostStateMovesTheNameButNotTheIndex)
{
    writePresetsWithFeedback ({ { "A", "0.1" }, { "B", "0.2" }, { "C", "0.3" } });
    BrackwaterAudioProcessor processor;
    auto& library = processor.presetLibrary;
    ASSERT_TRUE (library.loadNextPreset());
    ASSERT_EQ (library.getCurrentPresetName(), "B");

    BrackwaterAudioProcessor other;
    other.presetLibrary.setCurrentPresetName ("From The Host");
    restore (processor, stateOf (other));
    EXPECT_EQ (library.getCurrentPresetName(), "From The Host");

    // The restored name matches no file in the folder, so the position stays on B and the step
    // goes to C. When the name does match a file, the position follows it, as
    // ArrowsStepFromTheRestoredPreset checks.
    EXPECT_TRUE (library.loadNextPreset());
    EXPECT_EQ (library.getCurrentPresetName(), "C");
}

//==============================================================================
TEST_F (PresetLibraryTest, SaveTurnsTheTypedNameIntoAFileName)
{
    struct SaveCase
    {
        const char* typed;
        const char* fileWritten;
        const char* nameAfter;
        const char* replacement; // what the dialog says about changed characters
    };

    // The rules at work: outer spaces go, a slash or backslash becomes a hyphen, control
    // characters are dropped, and a typed ".bw" in either case is not doubled. Colons, accents and
    // other dots stay. Only the swapped separators are worth a message, so the dropped tab in
    // "Tab\there" has none.
    const SaveCase cases[] {
        { "  AC/DC Slap  ", "AC-DC Slap.bw", "AC-DC Slap", "/ cannot be in a file name; saved as AC-DC Slap" },
        { "Dub\\Echo: Wide!", "Dub-Echo: Wide!.bw", "Dub-Echo: Wide!", "\\ cannot be in a file name; saved as Dub-Echo: Wide!" },
        { "a/b\\c", "a-b-c.bw", "a-b-c", "/ and \\ cannot be in a file name; saved as a-b-c" },
        { "Bass.BW", "Bass.bw", "Bass", "" },
        { "Lead.bw", "Lead.bw", "Lead", "" },
        { "Lead", "Lead.bw", "Lead", "" },
        { "Caf\xc3\xa9 Noir", "Caf\xc3\xa9 Noir.bw", "Caf\xc3\xa9 Noir", "" },
        { "tape_03-b.v2", "tape_03-b.v2.bw", "tape_03-b.v2", "" },
        { "Tab\there", "Tabhere.bw", "Tabhere", "" },
    };

    BrackwaterAudioProcessor processor;
    auto& library = processor.presetLibrary;

    for (const auto& saveCase : cases)
    {
        SCOPED_TRACE (saveCase.typed);
        // The folder is emptied for each case, because three of the cases lead to files that would
        // otherwise mix with those of the cases before in the listing below.
        ASSERT_TRUE (folder.deleteRecursively() && folder.createDirectory());
        const auto typed = juce::String::fromUTF8 (saveCase.typed);

        const auto plan = library.planSave (typed, folder);
        EXPECT_EQ (plan.replacement, juce::String::fromUTF8 (saveCase.replacement));
        EXPECT_TRUE (library.savePreset (typed));

        EXPECT_EQ (FolderListing::fileNamesIn (folder), juce::StringArray (juce::String::fromUTF8 (saveCase.fileWritten)));
        EXPECT_EQ (library.getCurrentPresetName(), juce::String::fromUTF8 (saveCase.nameAfter));
        // The changed characters are reported through the plan, before the save. A save that
        // succeeds leaves no notice, even when the name was altered.
        EXPECT_EQ (library.takeNotice(), juce::String());

        const auto written = juce::parseXML (folder.getChildFile (juce::String::fromUTF8 (saveCase.fileWritten)));
        ASSERT_NE (written, nullptr);
        EXPECT_EQ (written->getStringAttribute ("metaLoadedPresetName"), juce::String::fromUTF8 (saveCase.nameAfter));
    }
}

// Names up to the file system's 255 bytes are saved; a longer one is refused before anything is
// written, with the reason.
TEST_F (PresetLibraryTest, NameLengthUpToTheFileSystemsLimitSaves)
{
    struct LengthCase
    {
        int characters;
        bool saves;
    };

    BrackwaterAudioProcessor processor;
    auto& library = processor.presetLibrary;

    // The ".bw" takes 3 bytes, so 252 characters make exactly 255 and still save, while 253 make
    // 256 and are refused.
    for (const auto& c : { LengthCase { 200, true }, LengthCase { 240, true }, LengthCase { 250, true }, LengthCase { 252, true },
                           LengthCase { 253, false }, LengthCase { 400, false } })
    {
        SCOPED_TRACE (c.characters);
        ASSERT_TRUE (folder.deleteRecursively() && folder.createDirectory());
        // A plain "x" is one byte in UTF-8, so characters and bytes are the same number here; with
        // accented letters the limit would be reached sooner.
        const auto name = juce::String::repeatedString ("x", c.characters);

        EXPECT_EQ (library.savePreset (name), c.saves);
        EXPECT_EQ (folder.getChildFile (name + ".bw").existsAsFile(), c.saves);
        EXPECT_EQ (FolderListing::fileNamesIn (folder).size(), c.saves ? 1 : 0);

        const auto notice = library.takeNotice();
        EXPECT_EQ (notice.isEmpty(), c.saves) << notice;

        if (! c.saves)
        {
            // For 253 characters this is 253 + 3 - 255 = 1 byte over, and for 400 it is 148.
            EXPECT_EQ (notice, "Not saved: Too long for a file name: " + juce::String (c.characters + 3 - 255) + " bytes over the limit");
        }
    }
}

TEST_F (PresetLibraryTest, SaveWithANameThatIsEmptyWritesNothing)
{
    writePresetsWithFeedback ({ { "Existing", "0.1" } });
    BrackwaterAudioProcessor processor;
    auto& library = processor.presetLibrary;
    library.setCurrentPresetName ("Current");

    // Each of these is empty once it has been tidied: spaces are trimmed, the extension is taken
    // off and the tab is dropped. ".bw" therefore must not become a file with an extension and no
    // name.
    for (const auto* typed : { "", "    ", ".bw", " .BW ", "\t" })
    {
        SCOPED_TRACE (typed);
        EXPECT_FALSE (library.planSave (juce::String::fromUTF8 (typed), folder).canSave());
        EXPECT_FALSE (library.savePreset (juce::String::fromUTF8 (typed)));
        EXPECT_EQ (library.takeNotice(), "Not saved: Type a name for the preset");
        EXPECT_EQ (FolderListing::fileNamesIn (folder), juce::StringArray ("Existing.bw"));
        EXPECT_EQ (library.getPresetNames(), juce::StringArray ("Existing"));
        EXPECT_EQ (library.getCurrentPresetName(), "Current");
    }
}

// The question before replacing a preset comes from the plan, which finds the file whether or not
// the ".bw" was typed.
TEST_F (PresetLibraryTest, PlanKnowsWhenASaveWouldReplaceAPreset)
{
    writePresetsWithFeedback ({ { "Keep Me", "0.12" } });
    const auto before = folder.getChildFile ("Keep Me.bw").loadFileAsString();
    BrackwaterAudioProcessor processor;
    auto& library = processor.presetLibrary;

    for (const auto* typed : { "Keep Me", "Keep Me.bw", " Keep Me.BW", "Keep Me " })
    {
        SCOPED_TRACE (typed);
        const auto plan = library.planSave (typed, folder);
        EXPECT_TRUE (plan.replacesExisting);
        EXPECT_EQ (plan.target, folder.getChildFile ("Keep Me.bw"));
    }

    EXPECT_FALSE (library.planSave ("Keep You", folder).replacesExisting);
    // Planning only looks. The preset it would replace must be unchanged, since the user may still
    // answer no.
    EXPECT_EQ (folder.getChildFile ("Keep Me.bw").loadFileAsString(), before);
}

TEST_F (PresetLibraryTest, SavedFileIsTheIndentedDocumentAndLoadsBack)
{
    BrackwaterAudioProcessor source;
    StateTestSupport::setDistinctValues (source, 0.35f);
    ASSERT_TRUE (source.presetLibrary.savePreset ("Wide Tape"));

    const auto text = folder.getChildFile ("Wide Tape.bw").loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                                  "<PARAMETERS metaLoadedPresetName=\"Wide Tape\">\r\n  <PARAM id="))
        << text;
    // The three lines at the top are the XML declaration, the blank line and the opening tag; one
    // line per parameter follows, then the closing tag. Trimming the end first keeps the final CR
    // LF from counting as one more line.
    EXPECT_EQ (juce::StringArray::fromLines (text.trimEnd()).size(), 3 + (int) Parameters::count + 1);

    // Constructed after the save, so its list already holds the file at index 0.
    BrackwaterAudioProcessor destination;
    ASSERT_TRUE (destination.presetLibrary.loadPreset (0));
    EXPECT_EQ (StateTestSupport::allValues (destination), StateTestSupport::allValues (source));
    EXPECT_EQ (destination.presetLibrary.getCurrentPresetName(), "Wide Tape");
}

TEST_F (PresetLibraryTest, SavingUnderAnExistingNameOverwritesInPlace)
{
    BrackwaterAudioProcessor processor;
    auto& library = processor.presetLibrary;

    // The macro stops the test if a save inside the helper fails; a plain call would carry on with
    // files that are not there.
    ASSERT_NO_FATAL_FAILURE (saveBassAndKeys (processor, 0.2f));

    setPlainValue (processor, ParameterIds::feedback, 0.7f);
    EXPECT_TRUE (library.savePreset ("Bass"));

    // Still two entries: the overwritten preset keeps its place and is not added a second time.
    EXPECT_EQ (library.getPresetNames(), juce::StringArray ({ "Bass", "Keys" }));
    EXPECT_EQ (FolderListing::fileNamesIn (folder), juce::StringArray ({ "Bass.bw", "Keys.bw" }));
    EXPECT_EQ (library.getCurrentPresetName(), "Bass");

    const auto written = juce::parseXML (folder.getChildFile ("Bass.bw"));
    ASSERT_NE (written, nullptr);
    EXPECT_FLOAT_EQ ((float) written->getChildByAttribute ("id", "feedback")->getDoubleAttribute ("value"), 0.7f);

    // The position is on Bass, so the next step goes to Keys.
    EXPECT_TRUE (library.loadNextPreset());
    EXPECT_EQ (library.getCurrentPresetName(), "Keys");
    // The value 0.2 can only come from the Keys file, as the processor held 0.7 until this step.
    // Saving over Bass therefore left Keys untouched.
    EXPECT_FLOAT_EQ (feedbackOf (processor), 0.2f);
}

// Every failed save gives the system's reason and leaves the older preset of that name, the
// folder's other files and the current name as they were.
TEST_F (PresetLibraryTest, FailedSaveSaysWhyAndKeepsTheOlderPreset)
{
    struct FailureCase
    {
        const char* description;
        const char* reason;
        // Makes the next save of "Bass" into the folder fail; returns the folder, or nothing
        // where this machine cannot set the failure up.
        std::function<std::optional<juce::File> (PresetLibrary&)> arrange;
        // Runs right before the save under test, after the files have been prepared and read.
        // Cases whose set-up is complete by then keep this empty default.
        std::function<void()> during = [] {};
    };

    const auto homeFolder = home.getHome();
    // Held outside the cases, because the mount and the limit must last beyond the function that
    // sets them up, until the save has been tried.
    std::unique_ptr<ScopedTmpfs> tmpfs;
    std::unique_ptr<ScopedFileSizeLimit> sizeLimit;

    // A small file system of its own, holding Bass and Keys, for the cases a real disk gives.
    const auto onTmpfs = [&] (PresetLibrary& library) -> std::optional<juce::File> {
        // The disk is mounted before the library is pointed at it. In the other order the
        // library's folder would be hidden beneath the new mount.
        tmpfs = std::make_unique<ScopedTmpfs> (homeFolder.getChildFile ("small disk"));

        if (! tmpfs->isMounted() || ! library.setPresetFolder (tmpfs->folder()))
            return std::nullopt;

        return tmpfs->folder();
    };

    const std::vector<FailureCase> cases {
        { "the disk is full", "No space left on device",
          [&] (PresetLibrary& library) {
              auto disk = onTmpfs (library);

              if (disk.has_value())
              {
                  // The presets go in before the disk is filled, since there would be no room for
                  // them afterwards.
                  saveBassAndKeys (library, 0.2f);
                  ScopedTmpfs::fill (*disk);
              }

              return disk;
          } },
        { "the folder is read-only", "Read-only file system",
          [&] (PresetLibrary& library) {
              auto disk = onTmpfs (library);

              if (disk.has_value())
              {
                  saveBassAndKeys (library, 0.2f);

                  if (! tmpfs->remountReadOnly())
                      return std::optional<juce::File>();
              }

              return disk;
          } },
        { "a file-size limit stops the write part way", "File too large",
          [&] (PresetLibrary& library) {
              saveBassAndKeys (library, 0.2f);
              return std::optional<juce::File> (library.getPresetFolder());
          },
          [&] { sizeLimit = std::make_unique<ScopedFileSizeLimit> (64); } },
        { "a folder stands where the file would go", "Is a directory",
          [&] (PresetLibrary& library) {
              saveBassAndKeys (library, 0.2f);
              const auto blocking = library.getPresetFolder().getChildFile ("Bass.bw");
              blocking.deleteFile();
              // Creating this file also creates "Bass.bw" as a folder around it. With something
              // inside, the folder cannot be cleared away as an empty one would be.
              blocking.getChildFile ("keep.txt").create();
              return std::optional<juce::File> (library.getPresetFolder());
          } },
        { "the preset folder's parent has become a file", "Not a directory",
          [&] (PresetLibrary& library) {
              // The library keeps pointing at a path whose parent is then replaced by a file.
              // Nothing can be created below a file, whatever rights the process has.
              const auto parent = homeFolder.getChildFile ("moved away");
              library.setPresetFolder (parent.getChildFile ("Presets"));
              saveBassAndKeys (library, 0.2f);
              parent.deleteRecursively();
              parent.replaceWithText ("a file, not a folder");
              return std::optional<juce::File> (parent.getChildFile ("Presets"));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        BrackwaterAudioProcessor processor;
        auto& library = processor.presetLibrary;
        const auto arranged = c.arrange (library);

        if (! arranged.has_value())
        {
            // A machine that cannot mount a tmpfs gets a failure and not a silent pass, and the
            // remaining cases still run.
            ADD_FAILURE() << "could not set up: " << c.description << " (needs a tmpfs mount, as root)";
            continue;
        }

        // Taken after the set-up, so it includes files such as the filler. In the last case the
        // folder no longer exists; the listing and the older content are then empty and have to
        // stay so.
        const auto listingBefore = FolderListing::fileNamesIn (*arranged);
        const auto olderBass = arranged->getChildFile ("Bass.bw").loadFileAsString();
        // Drops any notice left over from the set-up, so that the text checked below belongs to
        // the failed save.
        library.takeNotice();
        // Changes the value to be saved, so that an overwritten or half-written Bass would differ
        // from the older one.
        setPlainValue (processor, ParameterIds::feedback, 0.8f);

        c.during();
        EXPECT_FALSE (library.savePreset ("Bass"));
        // Lifted before anything else is checked, as other writes by this process would run into
        // the limit too.
        sizeLimit.reset();

        EXPECT_EQ (library.takeNotice(), "Could not save Bass: " + juce::String (c.reason));
        EXPECT_EQ (arranged->getChildFile ("Bass.bw").loadFileAsString(), olderBass);
        EXPECT_EQ (FolderListing::fileNamesIn (*arranged), listingBefore);
        // Keys was the last preset saved in the set-up. A failed save that had already taken over
        // the new name would show Bass.
        EXPECT_EQ (library.getCurrentPresetName(), "Keys");
        // Unmounts now, so that the next case starts without the small disk. In the cases that did
        // not mount one this does nothing.
        tmpfs.reset();
    }
}

//==============================================================================
TEST_F (PresetLibraryTest, FolderChoice)
{
    const auto chosen = home.getHome().getChildFile ("Chosen");
    ASSERT_TRUE (chosen.createDirectory());
    ASSERT_TRUE (chosen.getChildFile ("Found.bw").replaceWithText (presetWithFeedback ("0.3")));

    BrackwaterAudioProcessor processor;
    auto& library = processor.presetLibrary;
    library.setCurrentPresetName ("Current");

    // Choosing a file selects the folder it lies in, and the current name stays because nothing
    // has been loaded.
    EXPECT_TRUE (library.setPresetFolder (chosen.getChildFile ("Found.bw")));
    EXPECT_EQ (library.getPresetFolder(), chosen);
    EXPECT_EQ (library.getPresetNames(), juce::StringArray ("Found"));
    EXPECT_EQ (library.getCurrentPresetName(), "Current");

    // None of the three levels exists yet, so the whole chain has to be created.
    const auto missing = home.getHome().getChildFile ("New/Nested/Presets");
    EXPECT_TRUE (library.setPresetFolder (missing));
    EXPECT_TRUE (missing.isDirectory());
    EXPECT_EQ (library.getPresetFolder(), missing);
    EXPECT_TRUE (library.getPresetNames().isEmpty());

    // A file object without a path is refused, and both the folder in use and the stored path keep
    // the last good choice.
    EXPECT_FALSE (library.setPresetFolder (juce::File()));
    EXPECT_EQ (library.getPresetFolder(), missing);
    EXPECT_EQ (storedPresetPath (home.settingsFile()), missing.getFullPathName());
}

TEST_F (PresetLibraryTest, ChosenFolderIsStoredAtOnceAndUsedByTheNextInstance)
{
    const auto chosen = home.getHome().getChildFile ("Chosen");
    BrackwaterAudioProcessor first;
    ASSERT_TRUE (first.presetLibrary.setPresetFolder (chosen));

    // The first processor is still alive here, so the path cannot have been written by its
    // destructor. An instance opened alongside it depends on that.
    EXPECT_EQ (storedPresetPath (home.settingsFile()), chosen.getFullPathName());

    setPlainValue (first, ParameterIds::feedback, 0.45f);
    ASSERT_TRUE (first.presetLibrary.savePreset ("Shared"));
    EXPECT_TRUE (chosen.getChildFile ("Shared.bw").existsAsFile());

    BrackwaterAudioProcessor second;
    EXPECT_EQ (second.presetLibrary.getPresetFolder(), chosen);
    EXPECT_EQ (second.presetLibrary.getPresetNames(), juce::StringArray ("Shared"));
}

TEST_F (PresetLibraryTest, StoredPathIsUsedOnlyWhenItCanBeAFolder)
{
    // The stored path exists but is a file, so the default folder is used. A path that does not
    // exist, as in the second half, is a different matter: it can still become a folder and is
    // created.
    const auto aFile = home.getHome().getChildFile ("not-a-folder.txt");
    ASSERT_TRUE (aFile.replaceWithText ("text"));
    storePresetPath (home.settingsFile(), aFile.getFullPathName());

    {
        BrackwaterAudioProcessor processor;
        EXPECT_EQ (processor.presetLibrary.getPresetFolder(), folder);
    }

    const auto missing = home.getHome().getChildFile ("Gone/Presets");
    storePresetPath (home.settingsFile(), missing.getFullPathName());

    {
        BrackwaterAudioProcessor processor;
        EXPECT_EQ (processor.presetLibrary.getPresetFolder(), missing);
        EXPECT_TRUE (missing.isDirectory());
    }
}

TEST_F (PresetLibraryTest, ADamagedSettingsFileIsSetAsideAndKept)
{
    // Text that once sent JUCE's XML reader into an endless loop.
    const juce::String damaged { "<PROPERTIES><?a?>x</PROPERTIES>" };
    ASSERT_TRUE (home.settingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (home.settingsFile().replaceWithText (damaged));

    {
        BrackwaterAudioProcessor processor;
        // The damaged file is as good as no settings at all, so the default folder applies and the
        // constructor has to return.
        EXPECT_EQ (processor.presetLibrary.getPresetFolder(), folder);
    }

    // The ending is added to the full file name, giving "Brackwater.settings.damaged" beside the
    // original. The content must match exactly, so nothing the user had is lost.
    const auto setAside = home.settingsFile().getSiblingFile (home.settingsFile().getFileName() + ".damaged");
    EXPECT_EQ (setAside.loadFileAsString(), damaged);

    // A readable settings file stays where it is and is used.
    const auto chosen = home.getHome().getChildFile ("Chosen");
    storePresetPath (home.settingsFile(), chosen.getFullPathName());
    BrackwaterAudioProcessor processor;
    EXPECT_EQ (processor.presetLibrary.getPresetFolder(), chosen);
    EXPECT_EQ (storedPresetPath (home.settingsFile()), chosen.getFullPathName());
}

TEST_F (PresetLibraryTest, FolderThatCannotBeCreatedChangesNothing)
{
    const auto chosen = home.getHome().getChildFile ("Chosen");
    ASSERT_TRUE (chosen.createDirectory());
    ASSERT_TRUE (chosen.getChildFile ("Kept.bw").replaceWithText (presetWithFeedback ("0.3")));
    // A file in the place of a parent folder makes creation fail even for root, which changed
    // permissions would not.
    const auto blocker = home.getHome().getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file, not a folder"));

    BrackwaterAudioProcessor processor;
    auto& library = processor.presetLibrary;
    ASSERT_TRUE (library.setPresetFolder (chosen));
    const auto settingsBefore = home.settingsFile().loadFileAsString();

    EXPECT_FALSE (library.setPresetFolder (blocker.getChildFile ("Presets")));

    EXPECT_EQ (library.getPresetFolder(), chosen);
    EXPECT_EQ (library.getPresetNames(), juce::StringArray ("Kept"));
    // Comparing the whole text shows that the refused path was not stored, not even for a moment
    // before being put back in another form.
    EXPECT_EQ (home.settingsFile().loadFileAsString(), settingsBefore);
    EXPECT_TRUE (blocker.existsAsFile());
}

//==============================================================================
// The settings file lies in the XDG configuration folder, never in a visible folder of the
// home folder: $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
TEST_F (PresetLibraryTest, SettingsLiveInTheXdgConfigurationFolder)
{
    struct Case
    {
        const char* description;
        // An unset variable and one set to an empty string are separate cases: no value means
        // unset, while an empty string is really put into the environment.
        std::optional<juce::String> xdgConfigHome; // relative to the home folder when not absolute
        juce::String expectedFolder;               // relative to the home folder
    };

    const auto homeFolder = home.getHome();
    const std::vector<Case> cases {
        { "XDG_CONFIG_HOME set", homeFolder.getChildFile ("elsewhere/config").getFullPathName(), "elsewhere/config/Fernhollow" },
        { "XDG_CONFIG_HOME unset", std::nullopt, ".config/Fernhollow" },
        { "XDG_CONFIG_HOME empty", juce::String(), ".config/Fernhollow" },
        { "XDG_CONFIG_HOME relative, which is to be ignored", juce::String ("relative/config"), ".config/Fernhollow" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);

        // The environment is set before the processor exists, since the place of the settings is
        // worked out from it.
        if (c.xdgConfigHome.has_value())
            setenv ("XDG_CONFIG_HOME", c.xdgConfigHome->toRawUTF8(), 1);
        else
            unsetenv ("XDG_CONFIG_HOME");

        const auto expected = homeFolder.getChildFile (c.expectedFolder).getChildFile ("Brackwater.settings");
        {
            BrackwaterAudioProcessor processor;
            EXPECT_EQ (processor.presetLibrary.getSettingsFile(), expected);
            processor.presetLibrary.setSetting ("editorZoom", "1.5");
        }

        // Read after the processor has gone out of scope, when the setting must be on disk.
        EXPECT_TRUE (expected.loadFileAsString().contains ("editorZoom"));
        EXPECT_FALSE (home.legacySettingsFile().getParentDirectory().exists());
        EXPECT_EQ (presetSettingsFileToReadFor (presetCompanyName, presetProductName), expected);
        // Three of the cases expect the same path, so a file left behind by one could make the
        // next pass without writing anything.
        expected.deleteFile();
    }
}

// A settings file left where earlier versions kept it (~/Fernhollow) is read once: it moves to
// the new place, and the old folder goes if nothing else is in it.
TEST_F (PresetLibraryTest, SettingsLeftInTheOldPlaceMoveToTheNewOne)
{
    const auto chosen = home.getHome().getChildFile ("my presets");
    // A preset in the default folder as a decoy: if the old settings were not read, the list below
    // would show "In Default" in place of "Mine".
    writePreset ("In Default.bw", presetWithFeedback ("0.5"));
    ASSERT_TRUE (chosen.createDirectory());
    ASSERT_TRUE (chosen.getChildFile ("Mine.bw").replaceWithText (presetWithFeedback ("0.4")));
    storePresetPath (home.legacySettingsFile(), chosen.getFullPathName());
    // Asked before any processor exists, the answer is the old place. The move itself is made when
    // a processor is constructed, after which the same question gives the new place.
    EXPECT_EQ (presetSettingsFileToReadFor (presetCompanyName, presetProductName), home.legacySettingsFile());

    {
        BrackwaterAudioProcessor processor;
        EXPECT_EQ (processor.presetLibrary.getPresetFolder(), chosen);
        EXPECT_EQ (processor.presetLibrary.getPresetNames(), juce::StringArray ({ "Mine" }));
    }

    EXPECT_EQ (storedPresetPath (home.settingsFile()), chosen.getFullPathName());
    EXPECT_FALSE (home.legacySettingsFile().getParentDirectory().exists());
    EXPECT_EQ (presetSettingsFileToReadFor (presetCompanyName, presetProductName), home.settingsFile());

    // From then on the new place is the one read and written.
    BrackwaterAudioProcessor next;
    EXPECT_EQ (next.presetLibrary.getPresetFolder(), chosen);
    // Changing the folder makes the library write its settings again, which shows that it writes
    // to the new place and does not bring the old file back.
    ASSERT_TRUE (next.presetLibrary.setPresetFolder (folder));
    EXPECT_EQ (storedPresetPath (home.settingsFile()), folder.getFullPathName());
    EXPECT_FALSE (home.legacySettingsFile().exists());
}

TEST_F (PresetLibraryTest, OldSettingsNeverOverrideNewOnesNorTakeOtherFilesWithThem)
{
    const auto oldChoice = home.getHome().getChildFile ("old choice");
    const auto newChoice = home.getHome().getChildFile ("new choice");
    ASSERT_TRUE (oldChoice.createDirectory());
    ASSERT_TRUE (newChoice.createDirectory());

    // Both places hold a file: the new one is in force, the old one is left alone.
    storePresetPath (home.legacySettingsFile(), oldChoice.getFullPathName());
    // The two files name different folders, so the folder in use tells which file was read.
    storePresetPath (home.settingsFile(), newChoice.getFullPathName());
    {
        BrackwaterAudioProcessor processor;
        EXPECT_EQ (processor.presetLibrary.getPresetFolder(), newChoice);
    }
    EXPECT_EQ (storedPresetPath (home.legacySettingsFile()), oldChoice.getFullPathName());
    EXPECT_EQ (presetSettingsFileToReadFor (presetCompanyName, presetProductName), home.settingsFile());

    // The old folder holds something else as well: the settings move, the folder stays.
    ASSERT_TRUE (home.settingsFile().deleteFile());
    const auto otherFile = home.legacySettingsFile().getSiblingFile ("Another Product.settings");
    ASSERT_TRUE (otherFile.replaceWithText ("kept"));
    {
        BrackwaterAudioProcessor processor;
        EXPECT_EQ (processor.presetLibrary.getPresetFolder(), oldChoice);
    }
    EXPECT_FALSE (home.legacySettingsFile().exists());
    EXPECT_EQ (otherFile.loadFileAsString(), "kept");
    EXPECT_EQ (storedPresetPath (home.settingsFile()), oldChoice.getFullPathName());
}

TEST_F (PresetLibraryTest, ADamagedOldSettingsFileIsSetAsideWhereItLies)
{
    ASSERT_TRUE (home.legacySettingsFile().getParentDirectory().createDirectory());
    // The text breaks off inside a tag, so it cannot be parsed even though the path can be made
    // out. That path must not be used.
    ASSERT_TRUE (home.legacySettingsFile().replaceWithText ("<PROPERTIES><VALUE name=\"presetPath\" val=\"/x\""));

    BrackwaterAudioProcessor processor;
    EXPECT_EQ (processor.presetLibrary.getPresetFolder(), folder);
    // A damaged file is not carried over: nothing appears in the new place, and the renamed file
    // stays in the old folder.
    EXPECT_FALSE (home.settingsFile().exists());
    EXPECT_TRUE (home.legacySettingsFile().getSiblingFile ("Brackwater.settings.damaged").existsAsFile());
}

//==============================================================================
// After a restart the host (or the standalone program) restores a state that names the preset
// last loaded; the arrows step from that preset's place in the folder, not from the top.
TEST_F (PresetLibraryTest, ArrowsStepFromTheRestoredPreset)
{
    writePresetsWithFeedback ({ { "A", "0.1" }, { "B", "0.2" }, { "C", "0.3" }, { "D", "0.4" } });

    juce::MemoryBlock savedWithC;
    {
        BrackwaterAudioProcessor before;
        ASSERT_TRUE (before.presetLibrary.loadPreset (2));
        ASSERT_EQ (before.presetLibrary.getCurrentPresetName(), "C");
        savedWithC = stateOf (before);
    }

    struct Case
    {
        bool forwards;
        const char* expected;
    };

    // C is at index 2, so next is D and previous is B. An instance that stepped from the top would
    // give B and D instead, so both directions tell the two apart.
    for (const auto& c : { Case { true, "D" }, Case { false, "B" } })
    {
        SCOPED_TRACE (c.expected);
        // A new processor for each direction, so the first step taken cannot shift the starting
        // point of the second.
        BrackwaterAudioProcessor restarted;
        restore (restarted, savedWithC);
        auto& library = restarted.presetLibrary;
        EXPECT_EQ (library.getCurrentPresetName(), "C");

        ASSERT_TRUE (c.forwards ? library.loadNextPreset() : library.loadPreviousPreset());
        EXPECT_EQ (library.getCurrentPresetName(), c.expected);
    }

    // The editor reads the position when it opens, before any step.
    BrackwaterAudioProcessor restarted;
    restore (restarted, savedWithC);
    // Refreshing the list is enough to bring the index in line with the restored name; no preset
    // is loaded for it.
    restarted.presetLibrary.refreshPresetList();
    EXPECT_EQ (restarted.presetLibrary.getCurrentIndex(), 2);
}

// A factory preset chosen from the menu whose copy lies in the folder is a place in the folder
// too; once the arrows have moved, the position is theirs again, and a failed step still moves past
// the file it tried.
TEST_F (PresetLibraryTest, ArrowsStepFromAFactoryPresetsCopyInTheFolder)
{
    // The names around it are chosen so that the factory preset sorts second: "0 First" before it,
    // "zz Broken" and "zzz Last" after it. Its copy holds other content than the built-in preset,
    // so the place is found by name.
    const auto factoryName = FactoryPresetList::names()[1];
    writePresetsWithFeedback ({ { "0 First", "0.1" } });
    writePreset (factoryName + ".bw", presetWithFeedback ("0.6"));
    writePreset ("zz Broken.bw", "not a preset");
    writePresetsWithFeedback ({ { "zzz Last", "0.7" } });

    BrackwaterAudioProcessor processor;
    auto& library = processor.presetLibrary;
    ASSERT_TRUE (FactoryPresetList::load (factoryName, processor.apvts, library));
    // The factory preset stands at index 1, so this step tries "zz Broken" at index 2 and fails,
    // and the next reaches index 3. If the position were worked out from the unchanged name each
    // time, the second step would try the broken file again.
    EXPECT_FALSE (library.loadNextPreset());
    EXPECT_EQ (library.getCurrentPresetName(), factoryName);
    ASSERT_TRUE (library.loadNextPreset());
    EXPECT_EQ (library.getCurrentPresetName(), "zzz Last");
}

//==============================================================================
// The menu lists the factory presets from inside the plug-in, then the user's folder; the copies
// of the factory presets that a new folder receives would otherwise show twice.
TEST (PresetMenuListing, LeavesOutUnchangedCopiesOfFactoryPresets)
{
    // Without the argument that the fixture passes, the default folder is absent at first, so the
    // processor fills it with the factory presets.
    StateTestSupport::ScopedFreshHome home;
    BrackwaterAudioProcessor processor;
    auto& library = processor.presetLibrary;
    const auto factory = FactoryPresetList::names();
    ASSERT_EQ (library.getPresetNames(), factory);
    EXPECT_EQ (FactoryPresetList::userPresetNames (library), juce::StringArray());

    // The user saves over one copy, copies another under a name of their own and saves one of
    // their own: all three are the user's, each listed once.
    const auto folder = library.getPresetFolder();
    const auto edited = factory[2];
    const auto copied = folder.getChildFile (factory[3] + ".bw");
    // One added space leaves the settings in the file the same but changes its bytes, and that
    // already makes the copy the user's own.
    ASSERT_TRUE (folder.getChildFile (edited + ".bw").appendText (" "));
    // The content is still that of a factory preset, but the name is not, so the new file has to
    // be listed. The copy it was made from is unchanged and stays out.
    ASSERT_TRUE (copied.copyFileTo (folder.getChildFile ("My Copy.bw")));
    ASSERT_TRUE (library.savePreset ("Zed"));
    // Two of the files were changed on disk without the library's knowledge, so the list has to be
    // read again before it is compared.
    library.refreshPresetList();

    const auto user = FactoryPresetList::userPresetNames (library);
    EXPECT_EQ (user, juce::StringArray (edited, "My Copy", "Zed"));
}
