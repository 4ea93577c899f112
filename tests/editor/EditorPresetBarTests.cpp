/*
 * Drives the editor's preset bar, with its name label, step buttons and save and folder dialogs,
 * against a real preset folder on disk. Presets that must exist beforehand are written by a second
 * processor before openEditor. The tests then press a button by calling its onClick, or end a
 * dialog by handing a file to its finished handler, so no native dialog has to be shown. Results
 * are read back from the label, the feedback knob and the files in the folder.
 */
#include "EditorTestSupport.h"

using namespace EditorTestSupport;

// shownName, shownFeedback and stepButtonsEnabled dereference the fixture's editor, so openEditor
// must come first; the folder helpers need only the processor.
class EditorPresetBar : public EditorTest
{
protected:
    // Writes presets through a library of its own, as an earlier session would have, so
    // the processor under test starts with none of them loaded.
    void writePresets (const std::vector<std::pair<const char*, float>>& presetsWithFeedback)
    {
        // Lives only as long as this helper. The saved files are what reaches the processor under
        // test, which works because both use the same preset folder.
        BrackwaterAudioProcessor writer;

        for (const auto& [name, feedback] : presetsWithFeedback)
        {
            StateTestSupport::setPlainValue (writer, ParameterIds::feedback, feedback);
            ASSERT_TRUE (writer.presetLibrary.savePreset (name));
        }
    }

    juce::String shownName() { return Access::presetNameLabel (*editor).getText(); }
    juce::String shownFeedback() { return shownText (Access::knob (*editor, ParameterIds::feedback)); }

    bool stepButtonsEnabled()
    {
        // The two buttons must agree, so one answer can stand for the pair; a mismatch is reported
        // here.
        const auto previous = Access::prevPresetButton (*editor).isEnabled();
        EXPECT_EQ (Access::nextPresetButton (*editor).isEnabled(), previous);
        return previous;
    }

    juce::File presetFolder() { return processor.presetLibrary.getPresetFolder(); }

    int presetFileCount() { return presetFolder().getNumberOfChildFiles (juce::File::findFiles, "*.bw"); }

    juce::File makeFolder (const char* name)
    {
        const auto folder = home.getHome().getChildFile (name);
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and so does not
        // compile in a function that returns a file.
        EXPECT_TRUE (folder.createDirectory().wasOk());
        return folder;
    }
};

TEST_F (EditorPresetBar, StartsWithInitAndDisabledStepsWhenThereAreNoPresets)
{
    auto& e = openEditor();

    EXPECT_EQ (shownName(), "Init");
    EXPECT_FALSE (stepButtonsEnabled());
    EXPECT_FLOAT_EQ (Access::presetNameLabel (e).getFont().getHeight(), 14.0f);
    EXPECT_TRUE (Access::presetNameLabel (e).getFont().isBold());
}

TEST_F (EditorPresetBar, StepsThroughThePresetsAndWrapsAround)
{
    // Each preset gets a feedback value of its own, so the knob shows that the settings were
    // loaded and not just the name.
    writePresets ({ { "Alpha", 0.1f }, { "Bravo", 0.2f }, { "Charlie", 0.3f } });
    auto& e = openEditor();
    EXPECT_TRUE (stepButtonsEnabled());
    EXPECT_EQ (shownName(), "Init");

    struct Step
    {
        juce::TextButton& button;
        const char* name;
        const char* feedback;
    };

    // Init names none of the three files, and the first step forward gives Bravo, so stepping
    // counts from the first entry. After Charlie, next wraps to Alpha; from Alpha, previous wraps
    // back to Charlie.
    for (const auto& step : std::vector<Step> { { Access::nextPresetButton (e), "Bravo", "20%" },
                                                { Access::nextPresetButton (e), "Charlie", "30%" },
                                                { Access::nextPresetButton (e), "Alpha", "10%" },
                                                { Access::prevPresetButton (e), "Charlie", "30%" },
                                                { Access::prevPresetButton (e), "Bravo", "20%" } })
    {
        // Runs the handler at once, so no messages have to be dispatched before the label is read.
        step.button.onClick();
        EXPECT_EQ (shownName(), step.name);
        EXPECT_EQ (shownFeedback(), step.feedback) << step.name;
    }
}

TEST_F (EditorPresetBar, SaveDialogProposesTheCurrentNameInThePresetFolder)
{
    auto& e = openEditor();
    EXPECT_EQ (Access::proposedPresetFile (e), presetFolder().getChildFile ("Init.bw"));

    // In "Echo 1.5" the part after the last dot counts as an extension and is replaced, giving
    // "Echo 1.bw". An empty name falls back to Init.
    for (const auto& [current, proposed] : std::vector<std::pair<const char*, const char*>> { { "Echo 1.5", "Echo 1.bw" },
                                                                                              { "Tape", "Tape.bw" },
                                                                                              { "", "Init.bw" } })
    {
        processor.presetLibrary.setCurrentPresetName (current);
        EXPECT_EQ (Access::proposedPresetFile (e), presetFolder().getChildFile (proposed)) << current;
    }
}

TEST_F (EditorPresetBar, ConfirmedSaveGoesIntoThePresetFolderWhateverFolderWasBrowsed)
{
    auto& e = openEditor();
    const auto elsewhere = makeFolder ("Elsewhere");
    // Must come before the handler runs; otherwise the holdsSaveDialog check at the end would pass
    // with nothing having been released.
    Access::holdUnlaunchedDialogs (e);

    Access::saveDialogFinished (e, elsewhere.getChildFile ("My Echo.bw"));

    EXPECT_TRUE (presetFolder().getChildFile ("My Echo.bw").existsAsFile());
    // Counts directories as well as files, so nothing at all may be left in the browsed folder.
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (shownName(), "My Echo");
    EXPECT_TRUE (stepButtonsEnabled());
    EXPECT_FALSE (Access::holdsSaveDialog (e));
}

TEST_F (EditorPresetBar, TheTypedExtensionIsDropped)
{
    auto& e = openEditor();

    Access::saveDialogFinished (e, presetFolder().getChildFile ("Dub.txt"));

    EXPECT_TRUE (presetFolder().getChildFile ("Dub.bw").existsAsFile());
    EXPECT_FALSE (presetFolder().getChildFile ("Dub.txt").exists());
    EXPECT_EQ (shownName(), "Dub");
}

TEST_F (EditorPresetBar, CancelledDialogsChangeNothingAndAreReleased)
{
    auto& e = openEditor();
    const auto folderBefore = presetFolder();
    Access::holdUnlaunchedDialogs (e);

    // A default-constructed juce::File is what a cancelled chooser gives as its result.
    Access::saveDialogFinished (e, juce::File());
    Access::folderDialogFinished (e, juce::File());

    EXPECT_EQ (presetFileCount(), 0);
    EXPECT_EQ (presetFolder(), folderBefore);
    EXPECT_EQ (shownName(), "Init");
    EXPECT_FALSE (stepButtonsEnabled());
    EXPECT_FALSE (Access::holdsSaveDialog (e));
    EXPECT_FALSE (Access::holdsFolderDialog (e));
}

TEST_F (EditorPresetBar, ChoosingAFolderSwitchesTheLibraryAndTheStepButtons)
{
    writePresets ({ { "Alpha", 0.1f } });
    auto& e = openEditor();
    ASSERT_TRUE (stepButtonsEnabled());
    // Resolved while the library still points at the first folder; after the switch presetFolder
    // would give the new one.
    const auto alpha = presetFolder().getChildFile ("Alpha.bw");

    const auto empty = makeFolder ("Empty");
    Access::holdUnlaunchedDialogs (e);
    Access::folderDialogFinished (e, empty);

    EXPECT_EQ (presetFolder(), empty);
    EXPECT_FALSE (stepButtonsEnabled());
    EXPECT_EQ (shownName(), "Init");
    EXPECT_FALSE (Access::holdsFolderDialog (e));

    const auto stocked = makeFolder ("Stocked");
    // The copy is called Kept but holds Alpha's settings, so the name and the 10% checked below
    // come from different sources: the file name and the file's content.
    ASSERT_TRUE (alpha.copyFileTo (stocked.getChildFile ("Kept.bw")));
    Access::folderDialogFinished (e, stocked);

    EXPECT_EQ (presetFolder(), stocked);
    EXPECT_TRUE (stepButtonsEnabled());

    Access::nextPresetButton (e).onClick();
    EXPECT_EQ (shownName(), "Kept");
    EXPECT_EQ (shownFeedback(), "10%");
}

TEST_F (EditorPresetBar, RefreshingTheNameNotifiesNoOne)
{
    auto& e = openEditor();

    struct CountingListener : juce::Label::Listener
    {
        void labelTextChanged (juce::Label*) override { ++changes; }
        int changes = 0;
    } listener;

    Access::presetNameLabel (e).addListener (&listener);
    Access::saveDialogFinished (e, presetFolder().getChildFile ("Quiet.bw"));
    // The editor belongs to the fixture and outlives this local listener, so the label must let go
    // of it before the test body ends.
    Access::presetNameLabel (e).removeListener (&listener);

    EXPECT_EQ (shownName(), "Quiet");
    // The label did change, as the name above shows, so a count of zero means that its text was
    // set without a notification.
    EXPECT_EQ (listener.changes, 0);
}
