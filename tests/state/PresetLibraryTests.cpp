/*
 * Exercises the preset library through whole processors working on real files in a temporary home
 * folder. Tests usually lay out preset or settings files first and then construct a processor,
 * whose library picks its folder and lists the presets in it; loading, stepping and saving are
 * judged by the return value, the current name, the parameter values and the files left on disk.
 * The library keeps a position in the list apart from the current name, and many tests turn on how
 * those two move. Later tests cover where the settings file lives, how it moves from its old
 * place, and which presets the menu counts as the user's.
 */
#include "FolderListing.h"
#include "StateTestSupport.h"
#include "state/FactoryPresetList.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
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
        // The name in the root element differs on purpose from the file names: the tests expect
        // the current name to come from the file.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PARAMETERS metaLoadedPresetName=\"ignored\">\n"
               "  <PARAM id=\"feedback\" value=\""
               + feedback + "\"/>\n</PARAMETERS>\n";
    }

    // Reads the path straight from the settings XML, past the library. An unreadable file and a
    // missing entry both give an empty string, so a comparison with a real path fails in either
    // case.
    juce::String storedPresetPath (const juce::File& settingsFile)
    {
        const auto settings = juce::parseXML (settingsFile);

        if (settings == nullptr)
            return {};

        const auto* value = settings->getChildByAttribute ("name", "presetPath");
        return value != nullptr ? value->getStringAttribute ("val") : juce::String();
    }

    // Writes a settings file as an earlier session would have left it, holding just the preset
    // path. It has to run before the processor that should read it is constructed.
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
        // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write returns an error instead. Lowering the soft limit and keeping
        // the hard one lets the destructor raise it again without privileges. The limit holds for
        // the whole process, so keep the scope short.
        explicit ScopedFileSizeLimit (rlim_t limit)
        {
            getrlimit (RLIMIT_FSIZE, &previous);
            previousHandler = std::signal (SIGXFSZ, SIG_IGN);
            rlimit capped { limit, previous.rlim_max };
            setrlimit (RLIMIT_FSIZE, &capped);
        }

        // The limit goes back before the signal handler, so there is no moment at which a long
        // write could end the process.
        ~ScopedFileSizeLimit()
        {
            setrlimit (RLIMIT_FSIZE, &previous);
            std::signal (SIGXFSZ, previousHandler);
        }

    private:
        rlimit previous {};
        void (*previousHandler) (int) = nullptr;
    };
}

// GoogleTest builds a new fixture for each test, so each one gets its own home folder and no files
// carry over.
class PresetLibraryTest : public ::testing::Test
{
protected:
    void writePreset (const juce::String& fileName, const juce::String& content)
    {
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (folder.getChildFile (fileName).replaceWithText (content));
    }

    // Takes pairs of preset name and feedback value, so { "A", "0.1" } becomes A.bw with feedback
    // 0.1.
    void writePresetsWithFeedback (std::initializer_list<std::pair<const char*, const char*>> presets)
    {
        for (const auto& [name, feedback] : presets)
            writePreset (juce::String (name) + ".bw", presetWithFeedback (feedback));
    }

    // Two presets of the same feedback, Keys saved last.
    static void saveBassAndKeys (BrackwaterAudioProcessor& processor, float feedback)
    {
        // Leaves the current name on Keys. A failed ASSERT returns from this helper alone, so
        // callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
        setPlainValue (processor, ParameterIds::feedback, feedback);
        ASSERT_TRUE (processor.presetLibrary.savePreset ("Bass"));
        ASSERT_TRUE (processor.presetLibrary.savePreset ("Keys"));
    }

    static float feedbackOf (BrackwaterAudioProcessor& processor)
    {
        return plainValue (processor, ParameterIds::feedback);
    }

    // Each test starts with an empty preset folder; the factory presets' first run has tests of its own.
    StateTestSupport::ScopedFreshHome home { StateTestSupport::ScopedFreshHome::PresetFolder::empty };
    // Must stay below home: members are initialised in the order of declaration, and this one asks
    // home for the path.
    const juce::File folder = home.defaultPresetFolder();
};

//==============================================================================
TEST_F (PresetLibraryTest, FirstRunCreatesTheDefaultFolderAndWritesNoSettings)
{
    // Takes away the folder the fixture prepared, so that the processor meets a home without one.
    ASSERT_TRUE (folder.deleteRecursively());

    {
        BrackwaterAudioProcessor processor;
        auto& library = processor.presetLibrary;

        EXPECT_TRUE (folder.isDirectory());
        EXPECT_EQ (library.getPresetFolder(), folder);
        EXPECT_EQ (library.getCurrentPresetName(), "Init");
    }

    // Looked at after the processor is gone, so a settings file written during destruction would
    // be noticed too.
    EXPECT_FALSE (home.settingsFile().exists());
}

TEST_F (PresetLibraryTest, AnEmptyFolderListsNothingAndNothingLoads)
{
    BrackwaterAudioProcessor processor;
    auto& library = processor.presetLibrary;

    EXPECT_TRUE (library.getPresetNames().isEmpty());
    EXPECT_EQ (library.getCurrentPresetName(), "Init");
    // With an empty list there is nothing to wrap around to, so both steps and index 0 report
    // failure.
    EXPECT_FALSE (library.loadNextPreset());
    EXPECT_FALSE (library.loadPreviousPreset());
    EXPECT_FALSE (library.loadPreset (0));
    EXPECT_EQ (library.getCurrentPresetName(), "Init");
}

TEST_F (PresetLibraryTest, ListsOnlyPresetFilesInNaturalOrder)
{
    writePresetsWithFeedback ({ { "Preset 10", "0.1" }, { "preset 2", "0.2" }, { "Alpha", "0.3" }, { ".Hidden", "0.4" } });
    writePreset ("notes.txt", "not a preset");
    ASSERT_TRUE (folder.getChildFile ("Folder.bw").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("Folder.bw/Inner.bw").replaceWithText (presetWithFeedback ("0.5")));

    BrackwaterAudioProcessor processor;

    // Natural order ignores case and compares numbers by value, so 2 comes before 10. A leading
    // dot does not hide a preset. The directory Folder.bw is no preset, and Inner.bw shows that
    // subfolders are not searched.
    EXPECT_EQ (processor.presetLibrary.getPresetNames(), juce::StringArray ({ ".Hidden", "Alpha", "preset 2", "Preset 10" }));
}

TEST_F (PresetLibraryTest, FirstStepFromAFreshInstance)
{
    {
        // The position starts at 0 although nothing is loaded yet. With a single preset, one step
        // forward wraps from 0 back to 0 and loads it.
        writePresetsWithFeedback ({ { "Only", "0.4" } });
        BrackwaterAudioProcessor processor;

        EXPECT_TRUE (processor.presetLibrary.loadNextPreset());
        EXPECT_EQ (processor.presetLibrary.getCurrentPresetName(), "Only");
        EXPECT_FLOAT_EQ (feedbackOf (processor), 0.4f);
    }

    // Only.bw is still there, so the list is Only, Second, Third. From position 0 a step forward
    // reaches index 1, and a step back wraps to index 2.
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

    // The position starts on A, so the first step forward gives B. The list crosses the end once
    // going forward and the start once going back.
    const std::pair<bool, const char*> steps[] {
        { true, "B" }, { true, "C" }, { true, "A" }, { false, "C" }, { false, "B" }, { false, "A" }, { false, "C" }
    };

    for (const auto& [forward, expected] : steps)
    {
        SCOPED_TRACE (juce::String (forward ? "next to " : "previous to ") + expected);
        EXPECT_TRUE (forward ? library.loadNextPreset() : library.loadPreviousPreset());
        EXPECT_EQ (library.getCurrentPresetName(), expected);
        // The expected feedback follows from the letter: B is 1 after A, plus 1 makes 2, times 0.1
        // gives 0.2.
        EXPECT_FLOAT_EQ (feedbackOf (processor), 0.1f * (float) (expected[0] - 'A' + 1));
    }
}

TEST_F (PresetLibraryTest, StepOntoABrokenFileChangesNothingButMovesOn)
{
    // Sorted, the folder reads A, B, C, D, E. B is not XML, D has a foreign root element and E is
    // empty, so just A and C can load.
    writePresetsWithFeedback ({ { "A", "0.1" }, { "C", "0.3" } });
    writePreset ("B.bw", "this is not XML");
    writePreset ("D.bw", "<OTHERPLUGIN><PARAM id=\"feedback\" value=\"0.9\"/></OTHERPLUGIN>");
    ASSERT_TRUE (folder.getChildFile ("E.bw").create());

    BrackwaterAudioProcessor processor;
    auto& library = processor.presetLibrary;
    // No file here holds 0.7, so an untouched parameter can be told from a loaded one.
    setPlainValue (processor, ParameterIds::feedback, 0.7f);

    struct Step
    {
        bool forward;
        bool loads;
        const char* nameAfter;
        float feedbackAfter;
    };

    // A failed load still moves the position but leaves the name and values of the last good one.
    // From 0 the steps visit 1, 2, 3, 4, wrap to 0, then go back through 4 and 3 to 2. Without
    // that movement the arrows would stay stuck in front of B.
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
    // Name and feedback are set to recognisable values, so a refused file that reset them to
    // something else would show.
    library.setCurrentPresetName ("Current");
    setPlainValue (processor, ParameterIds::feedback, 0.7f);

    for (const auto& hostile : StateTestSupport::hostileTexts())
    {
        SCOPED_TRACE (hostile.description);
        // Writes the exact bytes, with no text conversion on the way to the file.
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

    // Two presets make 0 and 1 the valid indices, so -1 and 2 lie just outside on either side.
    EXPECT_FALSE (library.loadPreset (-1));
    EXPECT_FALSE (library.loadPreset (2));

    // The file disappears after the processor was constructed. Index 1 must then fail without
    // touching the name or the values.
    ASSERT_TRUE (folder.getChildFile ("B.bw").deleteFile());
    EXPECT_FALSE (library.loadPreset (1));

    EXPECT_EQ (library.getCurrentPresetName(), "Init");
    EXPECT_FLOAT_EQ (feedbackOf (processor), StateTestSupport::defaultValue (processor, ParameterIds::feedback));
}

TEST_F (PresetLibraryTest, DamagedValuesInAPresetStaySafe)
{
    writePreset ("Damaged.bw",
                 "<PARAMETERS>\n"
                 "  <PARAM id=\"feedback\" value=\"nan\"/>\n"
                 "  <PARAM id=\"delayTime\" value=\"inf\"/>\n"
                 "  <PARAM id=\"dryWet\" value=\"5\"/>\n"
                 "  <PARAM id=\"bpm\" value=\"-20\"/>\n"
                 "</PARAMETERS>\n");

    BrackwaterAudioProcessor processor;
    // Values set beforehand show which parameters the file leaves alone.
    setPlainValue (processor, ParameterIds::feedback, 0.6f);
    setPlainValue (processor, ParameterIds::delayTime, 420.0f);
    setPlainValue (processor, ParameterIds::grit, 0.9f);

    // A damaged value does not spoil the whole load. The nan and inf entries are skipped and keep
    // 0.6 and 420, while finite values outside the range go to the nearest limit: 5 becomes 1 for
    // dryWet, and -20 becomes 40 for bpm.
    EXPECT_TRUE (processor.presetLibrary.loadPreset (0));

    EXPECT_EQ (processor.presetLibrary.getCurrentPresetName(), "Damaged");
    EXPECT_FLOAT_EQ (feedbackOf (processor), 0.6f);
    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIds::delayTime), 420.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIds::dryWet), 1.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIds::bpm), 40.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIds::grit), 0.9f); // not named in the file
}

TEST_F (PresetLibraryTest, RestoringHostStateMovesTheNameButNotTheIndex)
{
    writePresetsWithFeedback ({ { "A", "0.1" }, { "B", "0.2" }, { "C", "0.3" } });
    BrackwaterAudioProcessor processor;
    auto& library = processor.presetLibrary;
    ASSERT_TRUE (library.loadNextPreset());
    ASSERT_EQ (library.getCurrentPresetName(), "B");

    // The restored name matches no file in the folder, so it gives the library no new position.
    // The position stays on B, and the next step goes to C.
    BrackwaterAudioProcessor other;
    other.presetLibrary.setCurrentPresetName ("From The Host");
    restore (processor, stateOf (other));
    EXPECT_EQ (library.getCurrentPresetName(), "From The Host");

    EXPECT_TRUE (library.loadNextPreset());
    EXPECT_EQ (library.getCurrentPresetName(), "C");
}

//==============================================================================
TEST_F (PresetLibraryTest, SaveFiltersTheNameIntoAFileName)
{
    struct SaveCase
    {
        const char* typed;
        const char* fileWritten;
        const char* nameAfter;
    };

    // The text after the last slash is kept, without colons, exclamation marks, non-ASCII letters
    // and outer spaces. An extension already typed is recognised in either case and not doubled,
    // while ".v2" is part of the name and still gets ".bw". Digits, dots, underscores and hyphens
    // survive.
    const SaveCase cases[] {
        { "  Dub/Echo: Wide!  ", "Echo Wide.bw", "Echo Wide" },
        { "Bass.BW", "Bass.BW", "Bass" },
        { "Lead", "Lead.bw", "Lead" },
        { "Caf\xc3\xa9 Noir", "Caf Noir.bw", "Caf Noir" },
        { "tape_03-b.v2", "tape_03-b.v2.bw", "tape_03-b.v2" },
    };

    BrackwaterAudioProcessor processor;
    auto& library = processor.presetLibrary;

    for (const auto& saveCase : cases)
    {
        SCOPED_TRACE (saveCase.typed);
        // Empties the folder between cases, so the listing below shows exactly what this one save
        // wrote.
        ASSERT_TRUE (folder.deleteRecursively() && folder.createDirectory());

        EXPECT_TRUE (library.savePreset (juce::String::fromUTF8 (saveCase.typed)));

        EXPECT_EQ (FolderListing::fileNamesIn (folder), juce::StringArray (saveCase.fileWritten));
        EXPECT_EQ (library.getCurrentPresetName(), saveCase.nameAfter);

        // The document must carry the filtered name, not the text as typed.
        const auto written = juce::parseXML (folder.getChildFile (saveCase.fileWritten));
        ASSERT_NE (written, nullptr);
        EXPECT_EQ (written->getStringAttribute ("metaLoadedPresetName"), saveCase.nameAfter);
    }
}

TEST_F (PresetLibraryTest, SaveWithANameThatFiltersToNothingWritesNothing)
{
    writePresetsWithFeedback ({ { "Existing", "0.1" } });
    BrackwaterAudioProcessor processor;
    auto& library = processor.presetLibrary;
    library.setCurrentPresetName ("Current");

    // Each of these leaves no usable character: blanks, punctuation, non-ASCII letters, or a slash
    // with nothing but space after it. The save must then fail before it touches the folder, the
    // list or the current name.
    for (const auto* typed : { "", "    ", "!?*:", "\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1", "Dub/", " / " })
    {
        SCOPED_TRACE (typed);
        EXPECT_FALSE (library.savePreset (juce::String::fromUTF8 (typed)));
        EXPECT_EQ (FolderListing::fileNamesIn (folder), juce::StringArray ("Existing.bw"));
        EXPECT_EQ (library.getPresetNames(), juce::StringArray ("Existing"));
        EXPECT_EQ (library.getCurrentPresetName(), "Current");
    }
}

TEST_F (PresetLibraryTest, SavedFileIsTheIndentedDocumentAndLoadsBack)
{
    BrackwaterAudioProcessor source;
    StateTestSupport::setDistinctValues (source, 0.35f);
    ASSERT_TRUE (source.presetLibrary.savePreset ("Wide Tape"));

    const auto text = folder.getChildFile ("Wide Tape.bw").loadFileAsString();
    // Pins the layout of the file: carriage return and line feed at each line end, an empty line
    // after the XML declaration, and two spaces of indentation.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                                  "<PARAMETERS metaLoadedPresetName=\"Wide Tape\">\r\n  <PARAM id="))
        << text;
    // The three lines are the declaration, the empty line and the opening root tag; then comes one
    // line per parameter and the closing tag. Ten parameters would make 3 + 10 + 1 = 14 lines.
    EXPECT_EQ (juce::StringArray::fromLines (text.trimEnd()).size(), 3 + (int) Parameters::count + 1);

    BrackwaterAudioProcessor destination;
    ASSERT_TRUE (destination.presetLibrary.loadPreset (0));
    EXPECT_EQ (StateTestSupport::allValues (destination), StateTestSupport::allValues (source));
    EXPECT_EQ (destination.presetLibrary.getCurrentPresetName(), "Wide Tape");
}

TEST_F (PresetLibraryTest, SavingUnderAnExistingNameOverwritesInPlace)
{
    BrackwaterAudioProcessor processor;
    auto& library = processor.presetLibrary;

    ASSERT_NO_FATAL_FAILURE (saveBassAndKeys (processor, 0.2f));

    // Bass is saved again with 0.7 while Keys keeps 0.2 on disk, so the two files can be told
    // apart from here on.
    setPlainValue (processor, ParameterIds::feedback, 0.7f);
    EXPECT_TRUE (library.savePreset ("Bass"));

    EXPECT_EQ (library.getPresetNames(), juce::StringArray ({ "Bass", "Keys" }));
    EXPECT_EQ (FolderListing::fileNamesIn (folder), juce::StringArray ({ "Bass.bw", "Keys.bw" }));
    EXPECT_EQ (library.getCurrentPresetName(), "Bass");

    const auto written = juce::parseXML (folder.getChildFile ("Bass.bw"));
    ASSERT_NE (written, nullptr);
    EXPECT_FLOAT_EQ ((float) written->getChildByAttribute ("id", "feedback")->getDoubleAttribute ("value"), 0.7f);

    // The position is on Bass, so the next step goes to Keys.
    EXPECT_TRUE (library.loadNextPreset());
    EXPECT_EQ (library.getCurrentPresetName(), "Keys");
    // The processor still held 0.7 from the save, so 0.2 proves that Keys was really read from its
    // file.
    EXPECT_FLOAT_EQ (feedbackOf (processor), 0.2f);
}

TEST_F (PresetLibraryTest, FailedWriteKeepsTheOlderPresetAndTheName)
{
    BrackwaterAudioProcessor processor;
    auto& library = processor.presetLibrary;

    ASSERT_NO_FATAL_FAILURE (saveBassAndKeys (processor, 0.2f));
    const auto olderBass = folder.getChildFile ("Bass.bw").loadFileAsString();
    // Differs from the stored 0.2, so new content reaching Bass.bw would change its text.
    setPlainValue (processor, ParameterIds::feedback, 0.8f);

    {
        // Room for only the first few bytes: the kind of short write a full disk gives.
        const ScopedFileSizeLimit limit (64);
        // The XML declaration, the empty line and the opening root tag already take 82 bytes, so a
        // limit of 64 breaks the write off inside the root tag.
        EXPECT_FALSE (library.savePreset ("Bass"));
    }

    // The older file must be intact, with no partial file beside it. The name stays on Keys, the
    // last save that worked.
    EXPECT_EQ (folder.getChildFile ("Bass.bw").loadFileAsString(), olderBass);
    EXPECT_EQ (FolderListing::fileNamesIn (folder), juce::StringArray ({ "Bass.bw", "Keys.bw" }));
    EXPECT_EQ (library.getCurrentPresetName(), "Keys");
}

TEST_F (PresetLibraryTest, WriteThatCannotReplaceTheTargetFails)
{
    BrackwaterAudioProcessor processor;
    auto& library = processor.presetLibrary;
    library.setCurrentPresetName ("Current");

    // Creating keep.txt also creates Pad.bw as a folder around it. A folder with something in it
    // cannot be replaced by a file, so the save fails at its target.
    const auto blockingFolder = folder.getChildFile ("Pad.bw");
    ASSERT_TRUE (blockingFolder.getChildFile ("keep.txt").create());

    EXPECT_FALSE (library.savePreset ("Pad"));
    EXPECT_TRUE (blockingFolder.getChildFile ("keep.txt").existsAsFile());
    EXPECT_EQ (FolderListing::fileNamesIn (folder), juce::StringArray ("Pad.bw"));
    EXPECT_EQ (library.getCurrentPresetName(), "Current");
}

TEST_F (PresetLibraryTest, WriteIntoAFolderReplacedByAFileFails)
{
    BrackwaterAudioProcessor processor;
    auto& library = processor.presetLibrary;
    library.setCurrentPresetName ("Current");

    // Puts a plain file at the path of the preset folder, so the folder can be neither used nor
    // created again.
    ASSERT_TRUE (folder.deleteRecursively());
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    EXPECT_FALSE (library.savePreset ("Pad"));
    EXPECT_EQ (folder.loadFileAsString(), "in the way");
    EXPECT_EQ (library.getCurrentPresetName(), "Current");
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

    // Choosing a file selects the folder it lies in. The list changes to that folder, but the
    // current name stays, since nothing was loaded.
    EXPECT_TRUE (library.setPresetFolder (chosen.getChildFile ("Found.bw")));
    EXPECT_EQ (library.getPresetFolder(), chosen);
    EXPECT_EQ (library.getPresetNames(), juce::StringArray ("Found"));
    EXPECT_EQ (library.getCurrentPresetName(), "Current");

    const auto missing = home.getHome().getChildFile ("New/Nested/Presets");
    // A folder that does not exist yet is created together with its missing parents.
    EXPECT_TRUE (library.setPresetFolder (missing));
    EXPECT_TRUE (missing.isDirectory());
    EXPECT_EQ (library.getPresetFolder(), missing);
    EXPECT_TRUE (library.getPresetNames().isEmpty());

    // An empty File names no folder. It is refused, and both the folder in use and the stored path
    // stay at the last accepted choice.
    EXPECT_FALSE (library.setPresetFolder (juce::File()));
    EXPECT_EQ (library.getPresetFolder(), missing);
    EXPECT_EQ (storedPresetPath (home.settingsFile()), missing.getFullPathName());
}

TEST_F (PresetLibraryTest, ChosenFolderIsStoredAtOnceAndUsedByTheNextInstance)
{
    const auto chosen = home.getHome().getChildFile ("Chosen");
    BrackwaterAudioProcessor first;
    ASSERT_TRUE (first.presetLibrary.setPresetFolder (chosen));

    // Read while first is still alive, so the path must have been written by setPresetFolder
    // itself and not at destruction.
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
    const auto aFile = home.getHome().getChildFile ("not-a-folder.txt");
    ASSERT_TRUE (aFile.replaceWithText ("text"));
    // The stored path names a plain file, so the library falls back to the default folder.
    storePresetPath (home.settingsFile(), aFile.getFullPathName());

    {
        BrackwaterAudioProcessor processor;
        EXPECT_EQ (processor.presetLibrary.getPresetFolder(), folder);
    }

    // A stored path that is merely missing is still honoured: the folder is created again, parents
    // included.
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
        // Constructing the processor is enough to set the damaged file aside, and the library then
        // works with the default folder.
        BrackwaterAudioProcessor processor;
        EXPECT_EQ (processor.presetLibrary.getPresetFolder(), folder);
    }

    // The kept copy has the settings file's full name plus ".damaged" and must match the original
    // text exactly.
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
    // No folder can be created below a plain file, so the path tried further down is certain to
    // fail.
    const auto blocker = home.getHome().getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file, not a folder"));

    BrackwaterAudioProcessor processor;
    auto& library = processor.presetLibrary;
    ASSERT_TRUE (library.setPresetFolder (chosen));
    // Taken after the accepted choice, so the comparison at the end shows that the refused one
    // wrote nothing.
    const auto settingsBefore = home.settingsFile().loadFileAsString();

    EXPECT_FALSE (library.setPresetFolder (blocker.getChildFile ("Presets")));

    EXPECT_EQ (library.getPresetFolder(), chosen);
    EXPECT_EQ (library.getPresetNames(), juce::StringArray ("Kept"));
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
        // No value means the variable is removed from the environment; an empty string means it is
        // set but empty. Both should lead to ~/.config.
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

        if (c.xdgConfigHome.has_value())
            setenv ("XDG_CONFIG_HOME", c.xdgConfigHome->toRawUTF8(), 1);
        else
            unsetenv ("XDG_CONFIG_HOME");

        const auto expected = homeFolder.getChildFile (c.expectedFolder).getChildFile ("Brackwater.settings");
        {
            BrackwaterAudioProcessor processor;
            EXPECT_EQ (processor.presetLibrary.getSettingsFile(), expected);
            // The tests above show that a processor may write no settings at all, so a value is
            // set here to make the file appear. The scope ends before the file is read.
            processor.presetLibrary.setSetting ("editorZoom", "1.5");
        }

        EXPECT_TRUE (expected.loadFileAsString().contains ("editorZoom"));
        EXPECT_FALSE (home.legacySettingsFile().getParentDirectory().exists());
        EXPECT_EQ (presetSettingsFileToReadFor (presetCompanyName, presetProductName), expected);
        // Three of the cases expect the same path, so a file left behind could pass for the next
        // case's result.
        expected.deleteFile();
    }
}

// A settings file left where earlier versions kept it (~/Fernhollow) is read once: it moves to
// the new place, and the old folder goes if nothing else is in it.
TEST_F (PresetLibraryTest, SettingsLeftInTheOldPlaceMoveToTheNewOne)
{
    const auto chosen = home.getHome().getChildFile ("my presets");
    // A preset in the default folder makes the two places distinguishable: listing Mine alone
    // shows that the old file's path was followed.
    writePreset ("In Default.bw", presetWithFeedback ("0.5"));
    ASSERT_TRUE (chosen.createDirectory());
    ASSERT_TRUE (chosen.getChildFile ("Mine.bw").replaceWithText (presetWithFeedback ("0.4")));
    storePresetPath (home.legacySettingsFile(), chosen.getFullPathName());
    // While just the old file exists, it is the one to read. The same call further down returns
    // the new place once the file has moved.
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
    // A later change is written to the new place and must not bring the old file back.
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
    // The two files store different folders, so the folder in use tells which file was read.
    storePresetPath (home.settingsFile(), newChoice.getFullPathName());
    {
        BrackwaterAudioProcessor processor;
        EXPECT_EQ (processor.presetLibrary.getPresetFolder(), newChoice);
    }
    EXPECT_EQ (storedPresetPath (home.legacySettingsFile()), oldChoice.getFullPathName());
    EXPECT_EQ (presetSettingsFileToReadFor (presetCompanyName, presetProductName), home.settingsFile());

    // The old folder holds something else as well: the settings move, the folder stays.
    ASSERT_TRUE (home.settingsFile().deleteFile());
    // A neighbour in the old folder must keep that folder from being removed along with the
    // settings.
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
    // The text breaks off inside the VALUE tag, so it cannot be parsed and its path must not be
    // used.
    ASSERT_TRUE (home.legacySettingsFile().replaceWithText ("<PROPERTIES><VALUE name=\"presetPath\" val=\"/x\""));

    BrackwaterAudioProcessor processor;
    EXPECT_EQ (processor.presetLibrary.getPresetFolder(), folder);
    // Damaged settings do not move: no file appears in the new place, and the copy set aside stays
    // in the old folder.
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
        // Index 2 is C, so the saved state carries that name. The position itself has to be found
        // again from the name after the restore.
        ASSERT_TRUE (before.presetLibrary.loadPreset (2));
        ASSERT_EQ (before.presetLibrary.getCurrentPresetName(), "C");
        savedWithC = stateOf (before);
    }

    struct Case
    {
        bool forwards;
        const char* expected;
    };

    // The two directions expose a position left at 0: it would give B going forwards and D going
    // backwards, the reverse of what is expected. C at index 2 gives D at 3 and B at 1.
    for (const auto& c : { Case { true, "D" }, Case { false, "B" } })
    {
        SCOPED_TRACE (c.expected);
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
    // Refreshing the list is enough to bring the position in line with the restored name.
    restarted.presetLibrary.refreshPresetList();
    EXPECT_EQ (restarted.presetLibrary.getCurrentIndex(), 2);
}

// A factory preset chosen from the menu whose copy lies in the folder is a place in the folder
// too; once the arrows have moved, the position is theirs again, and a failed step still moves past
// the file it tried.
TEST_F (PresetLibraryTest, ArrowsStepFromAFactoryPresetsCopyInTheFolder)
{
    const auto factoryName = FactoryPresetList::names()[1];
    // The names are chosen to sort around the factory preset: 0 First at 0, the copy at 1, zz
    // Broken at 2 and zzz Last at 3.
    writePresetsWithFeedback ({ { "0 First", "0.1" } });
    writePreset (factoryName + ".bw", presetWithFeedback ("0.6"));
    writePreset ("zz Broken.bw", "not a preset");
    writePresetsWithFeedback ({ { "zzz Last", "0.7" } });

    BrackwaterAudioProcessor processor;
    auto& library = processor.presetLibrary;
    // Loads the built-in preset by name, so the library's position in the folder has to follow
    // from that name.
    ASSERT_TRUE (FactoryPresetList::load (factoryName, processor.apvts, library));
    // The step from 1 tries the broken file at 2 and fails, leaving the factory name in place. The
    // next step must go on to 3; looking the position up by name again would return to 1 and try
    // the broken file forever.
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
    // Unlike the fixture above, this home does not ask for an empty preset folder, so the first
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
    // A single added space is enough to make the copy count as changed, even though its settings
    // are the same.
    ASSERT_TRUE (folder.getChildFile (edited + ".bw").appendText (" "));
    // The content equals a factory preset but the name does not, so the file still counts as the
    // user's.
    ASSERT_TRUE (copied.copyFileTo (folder.getChildFile ("My Copy.bw")));
    ASSERT_TRUE (library.savePreset ("Zed"));
    // Two of the files were changed behind the library's back, so the list has to be read again
    // before it is compared.
    library.refreshPresetList();

    const auto user = FactoryPresetList::userPresetNames (library);
    EXPECT_EQ (user, juce::StringArray (edited, "My Copy", "Zed"));
}
