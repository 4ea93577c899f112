/*
 * Drives the editor's preset row through Access: the name label, the step buttons, and the save
 * and folder dialogs. Presets go to disk first, through a second processor; openEditor() then
 * builds the editor that the helpers reading the label, the knob and the buttons depend on, so it
 * has to run before them. The feedback stored in a preset shows that a load reached the parameters
 * and not just the label. Saves are judged by the dialog's status and by the files left on disk.
 */
#include "EditorTestSupport.h"

using namespace EditorTestSupport;

class EditorPresetBar : public EditorTest
{
protected:
    // Writes presets through a library of its own, as an earlier session would have, so
    // the processor under test starts with none of them loaded.
    void writePresets (const std::vector<std::pair<const char*, float>>& presetsWithFeedback)
    {
        BrackwaterAudioProcessor writer;

        for (const auto& [name, feedback] : presetsWithFeedback)
        {
            StateTestSupport::setPlainValue (writer, ParameterIds::feedback, feedback);
            // A failed ASSERT_TRUE leaves only this helper: the calling test carries on with fewer
            // presets and is reported as failed.
            ASSERT_TRUE (writer.presetLibrary.savePreset (name));
        }
    }

    juce::String shownName() { return Access::presetNameLabel (*editor).getText(); }
    juce::String shownFeedback() { return shownText (Access::knob (*editor, ParameterIds::feedback)); }

    // One result stands for both buttons, which are expected to agree; a mismatch fails the test
    // but still returns the previous button's state.
    bool stepButtonsEnabled()
    {
        const auto previous = Access::prevPresetButton (*editor).isEnabled();
        EXPECT_EQ (Access::nextPresetButton (*editor).isEnabled(), previous);
        return previous;
    }

    juce::File presetFolder() { return processor.presetLibrary.getPresetFolder(); }

    int presetFileCount() { return presetFolder().getNumberOfChildFiles (juce::File::findFiles, "*.bw"); }

    // The check is EXPECT_TRUE because a value is returned: the ASSERT macros contain a plain
    // return and compile only in void functions.
    juce::File makeFolder (const char* name)
    {
        const auto folder = home.getHome().getChildFile (name);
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

    // Steps count from the first file even while the label says Init, so the first one lands on
    // Bravo and not on Alpha. The third wraps from Charlie to Alpha, and the step back wraps to
    // Charlie again.
    for (const auto& step : std::vector<Step> { { Access::nextPresetButton (e), "Bravo", "20%" },
                                                { Access::nextPresetButton (e), "Charlie", "30%" },
                                                { Access::nextPresetButton (e), "Alpha", "10%" },
                                                { Access::prevPresetButton (e), "Charlie", "30%" },
                                                { Access::prevPresetButton (e), "Bravo", "20%" } })
    {
        // Calling the handler directly runs it at once, without the message loop, so the label and
        // knob can be read straight after.
        step.button.onClick();
        EXPECT_EQ (shownName(), step.name);
        EXPECT_EQ (shownFeedback(), step.feedback) << step.name;
    }
}

TEST_F (EditorPresetBar, SaveDialogProposesTheCurrentNameInTheFolderOfThePresetInUse)
{
    writePresets ({ { "Alpha", 0.1f } });
    ASSERT_TRUE (presetFolder().getChildFile ("Bass").createDirectory());
    ASSERT_TRUE (presetFolder().getChildFile ("Alpha.bw").copyFileTo (presetFolder().getChildFile ("Bass/Low.bw")));
    auto& e = openEditor();
    auto& dialog = Access::saveDialog (e);

    Access::savePresetButton (e).onClick();
    EXPECT_TRUE (Access::holdsSaveDialog (e));
    EXPECT_EQ (dialog.getStatus(), "Saves Init in Presets");

    // The dot checks that ".5" stays part of the name and is not cut off as an extension.
    processor.presetLibrary.setCurrentPresetName ("Echo 1.5");
    Access::savePresetButton (e).onClick();
    EXPECT_EQ (dialog.getStatus(), "Saves Echo 1.5 in Presets");

    // Loading from a subfolder moves the proposal there too. The proposed name is that of the file
    // just loaded, so the status already reports an existing preset.
    ASSERT_TRUE (processor.presetLibrary.loadPresetFile (presetFolder().getChildFile ("Bass/Low.bw")));
    Access::savePresetButton (e).onClick();
    EXPECT_EQ (dialog.getStatus(), "Low already exists in Presets/Bass");

    dialog.typeName ("Lower");
    dialog.confirm();
    EXPECT_TRUE (presetFolder().getChildFile ("Bass/Lower.bw").existsAsFile());
    EXPECT_EQ (shownName(), "Lower");
}

// What the dialog says as the name is typed, and what a first and a second SAVE then do: a name
// that is already a preset is replaced only once the dialog has asked, ".bw" typed or not.
TEST_F (EditorPresetBar, SaveDialogSaysWhatItWillDoAndAsksBeforeReplacing)
{
    struct DialogCase
    {
        const char* typed;
        const char* status;
        bool canSave;
        const char* question;    // after the first SAVE; empty when that saves at once
        const char* fileWritten; // after the last SAVE
    };

    const DialogCase cases[] {
        { "My Echo", "Saves My Echo in Presets", true, "", "My Echo.bw" },
        { "AC/DC Slap", "/ cannot be in a file name; saved as AC-DC Slap, in Presets", true, "", "AC-DC Slap.bw" },
        { "   ", "Type a name for the preset", false, "", "" },
        { "Keep Me", "Keep Me already exists in Presets", true, "Keep Me already exists in Presets. Replace it?", "Keep Me.bw" },
        { "Keep Me.bw", "Keep Me already exists in Presets", true, "Keep Me already exists in Presets. Replace it?", "Keep Me.bw" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // The processor and its folder are shared by all the cases, so earlier files have to go: a
        // refused save is checked by Keep Me being the one file left.
        for (const auto& file : presetFolder().findChildFiles (juce::File::findFiles, false, "*.bw"))
            ASSERT_TRUE (file.deleteFile());

        // 0.12 differs from the 0.5 set below, so a replaced file can be told from one left alone.
        writePresets ({ { "Keep Me", 0.12f } });
        const auto keptBefore = presetFolder().getChildFile ("Keep Me.bw").loadFileAsString();

        auto& e = openEditor();
        auto& dialog = Access::saveDialog (e);
        StateTestSupport::setPlainValue (processor, ParameterIds::feedback, 0.5f);
        Access::savePresetButton (e).onClick();
        dialog.typeName (c.typed);

        EXPECT_EQ (dialog.getStatus(), c.status);
        EXPECT_EQ (dialog.canConfirm(), c.canSave);
        EXPECT_EQ (dialog.getConfirmText(), "SAVE");

        // Called even where canConfirm() is false: a blank name must leave the dialog open and
        // write nothing.
        dialog.confirm();

        if (juce::String (c.question).isNotEmpty())
        {
            EXPECT_TRUE (Access::holdsSaveDialog (e));
            EXPECT_EQ (dialog.getStatus(), c.question);
            EXPECT_EQ (dialog.getConfirmText(), "REPLACE");
            EXPECT_EQ (presetFolder().getChildFile ("Keep Me.bw").loadFileAsString(), keptBefore);

            // CANCEL goes back to the name first; the second SAVE is REPLACE.
            dialog.cancel();
            EXPECT_TRUE (Access::holdsSaveDialog (e));
            EXPECT_EQ (dialog.getStatus(), c.status);
            dialog.confirm();
            dialog.confirm();
        }

        if (c.canSave)
        {
            EXPECT_FALSE (Access::holdsSaveDialog (e));
            const auto written = presetFolder().getChildFile (c.fileWritten);
            EXPECT_TRUE (written.loadFileAsString().contains ("value=\"0.5\"")) << written.loadFileAsString();
            // The label follows the file and not the typed text: "AC/DC Slap" shows as "AC-DC
            // Slap", and "Keep Me.bw" as "Keep Me".
            EXPECT_EQ (shownName(), written.getFileNameWithoutExtension());
        }
        else
        {
            EXPECT_TRUE (Access::holdsSaveDialog (e));
            EXPECT_EQ (presetFileCount(), 1);
        }

        EXPECT_EQ (Access::notice (e), juce::String());
    }
}

TEST_F (EditorPresetBar, AFailedSaveSaysWhyInTheHeaderAndKeepsTheName)
{
    const auto parent = home.getHome().getChildFile ("gone");
    // The folder is set and the editor opened while the path is still usable. Only then does a
    // plain file take the place of the parent, so that no folder can exist below it and the save
    // has to fail.
    ASSERT_TRUE (processor.presetLibrary.setPresetFolder (parent.getChildFile ("Presets")));
    auto& e = openEditor();
    ASSERT_TRUE (parent.deleteRecursively());
    ASSERT_TRUE (parent.replaceWithText ("a file where the folder was"));

    Access::savePresetButton (e).onClick();
    Access::saveDialog (e).typeName ("Lost");
    Access::saveDialog (e).confirm();

    EXPECT_EQ (Access::notice (e), "Could not save Lost: Not a directory");
    EXPECT_EQ (shownName(), "Init");
    EXPECT_EQ (parent.loadFileAsString(), "a file where the folder was");

    // The next change clears it.
    Access::nextPresetButton (e).onClick();
    EXPECT_EQ (Access::notice (e), juce::String());
}

TEST_F (EditorPresetBar, CancelledDialogsChangeNothingAndAreReleased)
{
    auto& e = openEditor();
    const auto folderBefore = presetFolder();
    Access::holdUnlaunchedDialogs (e);

    Access::saveDialog (e).cancel();
    // An empty File is the result a JUCE file chooser gives when the user cancels it.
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
    // Taken before the switch, because presetFolder() follows the library and would then give the
    // new folder.
    const auto alpha = presetFolder().getChildFile ("Alpha.bw");

    const auto empty = makeFolder ("Empty");
    Access::holdUnlaunchedDialogs (e);
    Access::folderDialogFinished (e, empty);

    EXPECT_EQ (presetFolder(), empty);
    EXPECT_FALSE (stepButtonsEnabled());
    EXPECT_EQ (shownName(), "Init");
    EXPECT_FALSE (Access::holdsFolderDialog (e));

    const auto stocked = makeFolder ("Stocked");
    ASSERT_TRUE (alpha.copyFileTo (stocked.getChildFile ("Kept.bw")));
    Access::folderDialogFinished (e, stocked);

    EXPECT_EQ (presetFolder(), stocked);
    EXPECT_TRUE (stepButtonsEnabled());

    // With one preset in the folder, the step comes round to that same file and loads it. The
    // label takes Kept from the file name, while 10% shows the settings copied from Alpha.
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
    Access::savePresetButton (e).onClick();
    Access::saveDialog (e).typeName ("Quiet");
    Access::saveDialog (e).confirm();
    // A Label holds plain pointers to its listeners, and this local is destroyed before the
    // fixture's editor, so it has to be removed first.
    Access::presetNameLabel (e).removeListener (&listener);

    // Shows that the label did change, without which a count of zero would prove nothing.
    EXPECT_EQ (shownName(), "Quiet");
    EXPECT_EQ (listener.changes, 0);
}
