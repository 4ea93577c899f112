/*
 * Compares the preset menu with the factory preset files on disk and with the presets in the
 * user's folder. Menus are flattened to lines of text to check order, headers and ticks, and their
 * items are chosen to check what a load does to the parameters, the label and the arrows. Each
 * menu is a snapshot, so tests ask for a new one after a save or a load.
 */
#include "EditorTestSupport.h"
#include "state/FactoryPresetList.h"
#include "state/StateDocument.h"

using namespace EditorTestSupport;

namespace
{
    // The build has to define this macro as an absolute path, which juce::File expects.
    const juce::File factoryPresetFolder { BRACKWATER_FACTORY_PRESET_DIR };

    juce::StringArray filesInFactoryFolder()
    {
        juce::StringArray names;

        for (const auto& file : factoryPresetFolder.findChildFiles (juce::File::findFiles, false, "*.bw"))
            names.add (file.getFileNameWithoutExtension());

        // The file system promises no order, while callers compare this list with the menu line by
        // line and take its first entry.
        names.sortNatural();
        return names;
    }

    // The menu's items from top to bottom: section headers in brackets, a tick as a leading "*".
    juce::StringArray describe (const juce::PopupMenu& menu)
    {
        juce::StringArray lines;

        // Walks the top level only, not submenus; next() has to run before the first getItem().
        for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        {
            const auto& item = items.getItem();
            lines.add (item.isSectionHeader ? "[" + item.text + "]" : (item.isTicked ? "*" : "") + item.text);
        }

        return lines;
    }
}

class EditorPresetMenu : public EditorTest
{
protected:
    juce::File userFolder() { return processor.presetLibrary.getPresetFolder(); }

    void removeUserPresets()
    {
        // A new folder may already hold factory copies, so tests that spell out the user section
        // or save under a factory name clear it first. Files in subfolders stay.
        for (const auto& file : userFolder().findChildFiles (juce::File::findFiles, false, "*.bw"))
            file.deleteFile();
    }

    void savePreset (const char* name, float feedback)
    {
        BrackwaterAudioProcessor writer;
        StateTestSupport::setPlainValue (writer, ParameterIds::feedback, feedback);
        ASSERT_TRUE (writer.presetLibrary.savePreset (name));
    }

    // Each parameter's value as the preset file gives it.
    std::map<juce::String, float> valuesInFactoryFile (const juce::String& name)
    {
        const auto document = StateDocument::readFile (factoryPresetFolder.getChildFile (name + ".bw"));
        std::map<juce::String, float> values;

        // An unreadable file gives an empty map: a loop over it checks nothing, and at() on it
        // throws.
        if (document != nullptr)
            for (const auto* child : document->getChildIterator())
                values[child->getStringAttribute ("id")] = (float) child->getDoubleAttribute ("value");

        return values;
    }
};

TEST_F (EditorPresetMenu, ListsTheFactoryPresetsThenTheUsersWithTheCurrentTicked)
{
    removeUserPresets();
    const auto factory = filesInFactoryFolder();
    // Guards against a wrong or empty folder, where two empty lists would compare as equal.
    ASSERT_GE (factory.size(), 5);
    EXPECT_EQ (FactoryPresetList::names(), factory);

    auto& e = openEditor();
    juce::StringArray expected { "Find Preset...", "[Factory]", "*Init" };
    expected.addArray (factory);
    expected.addArray ({ "[User]", "No presets of your own yet" });
    EXPECT_EQ (describe (Access::presetMenu (e)), expected);

    // Written by another processor after the editor opened, so the next menu has to pick up files
    // this one did not save.
    savePreset ("Mine", 0.3f);
    savePreset ("Also Mine", 0.4f);
    processor.presetLibrary.setCurrentPresetName ("Mine");

    // Also Mine comes before Mine although it was saved later, and the tick has moved from Init by
    // name alone, with nothing loaded.
    expected = { "Find Preset...", "[Factory]", "Init" };
    expected.addArray (factory);
    expected.addArray ({ "[User]", "Also Mine", "*Mine" });
    EXPECT_EQ (describe (Access::presetMenu (e)), expected);
}

// A new preset folder holds the plug-in's own copies of the factory presets; the menu lists
// each of them once, among the factory presets, until the user changes one.
TEST_F (EditorPresetMenu, ListsEachFactoryPresetOnceBesideItsUnchangedCopyInTheFolder)
{
    removeUserPresets();
    const auto factory = filesInFactoryFolder();

    for (const auto& name : factory)
        ASSERT_TRUE (factoryPresetFolder.getChildFile (name + ".bw").copyFileTo (userFolder().getChildFile (name + ".bw")));

    // The files were copied without the library's part in it, so it has to read the folder again.
    processor.presetLibrary.refreshPresetList();
    auto& e = openEditor();
    juce::StringArray expected { "Find Preset...", "[Factory]", "*Init" };
    expected.addArray (factory);
    expected.addArray ({ "[User]", "No presets of your own yet" });
    EXPECT_EQ (describe (Access::presetMenu (e)), expected);
}

TEST_F (EditorPresetMenu, EveryFactoryPresetLoadsFromTheMenu)
{
    auto& e = openEditor();

    for (const auto& name : filesInFactoryFolder())
    {
        SCOPED_TRACE (name);
        // Emptied for each preset, so that canUndo() below speaks for this load and not an earlier
        // one.
        processor.editHistory.clear();
        chooseMenuItem (Access::presetMenu (e), name);

        EXPECT_EQ (Access::presetNameLabel (e).getText(), name);

        // The tolerance grows with the value: 0.001 up to a size of 1, then a thousandth of it, so
        // 0.5 for 500.
        for (const auto& [id, value] : valuesInFactoryFile (name))
            EXPECT_NEAR (parameter (id), value, 1.0e-3f * juce::jmax (1.0f, std::abs (value))) << id;

        // The load is one step, and the menu now ticks it.
        EXPECT_TRUE (processor.editHistory.canUndo());
        // Built again because the menu chosen from above dates from before the load and has the
        // old tick.
        const auto menu = Access::presetMenu (e);
        EXPECT_TRUE (findMenuItem (menu, name)->isTicked);
    }
}

TEST_F (EditorPresetMenu, SavingUnderAFactoryNameMakesAUserPreset)
{
    removeUserPresets();
    auto& e = openEditor();
    const auto name = filesInFactoryFolder()[0];
    chooseMenuItem (Access::presetMenu (e), name);
    // Makes the saved file differ from the factory preset; an unchanged copy would not be listed
    // under User.
    setParameter (ParameterIds::feedback, 0.11f);

    Access::savePresetButton (e).onClick();
    // One confirm is enough: the proposed name is the factory preset's, and the cleared folder has
    // no such file to ask about.
    Access::saveDialog (e).confirm();
    EXPECT_TRUE (userFolder().getChildFile (name + ".bw").existsAsFile());

    // The menu now ticks the user's preset, and the factory one, listed first under the same
    // name, still loads as it was.
    const auto menu = Access::presetMenu (e);
    EXPECT_TRUE (describe (menu).contains ("*" + name));
    const auto* factoryItem = findMenuItem (menu, name);
    ASSERT_NE (factoryItem, nullptr);
    EXPECT_FALSE (factoryItem->isTicked);
    factoryItem->action();
    EXPECT_NEAR (parameter (ParameterIds::feedback), valuesInFactoryFile (name).at (ParameterIds::feedback), 1.0e-3f);
}

TEST_F (EditorPresetMenu, UserPresetsLoadAndTheArrowsKeepSteppingThroughTheFolder)
{
    removeUserPresets();
    savePreset ("Alpha", 0.1f);
    savePreset ("Bravo", 0.2f);
    savePreset ("Charlie", 0.3f);
    auto& e = openEditor();

    chooseMenuItem (Access::presetMenu (e), "Bravo");
    EXPECT_NEAR (parameter (ParameterIds::feedback), 0.2f, 1.0e-4f);

    // A factory preset in between leaves the arrows where the folder had them.
    chooseMenuItem (Access::presetMenu (e), filesInFactoryFolder()[0]);
    // triggerClick() posts a message instead of calling the handler, so nothing has happened until
    // the messages are dispatched. Unlike a direct onClick(), it does nothing on a disabled
    // button.
    Access::nextPresetButton (e).triggerClick();
    dispatchPendingMessages();
    EXPECT_EQ (Access::presetNameLabel (e).getText(), "Charlie");
    EXPECT_EQ (Access::notice (e), juce::String());
    EXPECT_NEAR (parameter (ParameterIds::feedback), 0.3f, 1.0e-4f);
}

TEST_F (EditorPresetMenu, ADamagedPresetKeepsTheSettingsAndTheBarNamesIt)
{
    removeUserPresets();
    savePreset ("Alpha", 0.1f);
    savePreset ("Charlie", 0.3f);
    // Once enough to freeze the whole host: an instruction inside the root, then text.
    ASSERT_TRUE (userFolder().getChildFile ("Broken.bw").replaceWithText ("<PARAMETERS><?a?>x</PARAMETERS>"));
    auto& e = openEditor();
    const auto damagedNotice = "Broken is damaged; settings kept";

    // Gives the refused load a known name and a feedback of 0.1 to leave in place.
    chooseMenuItem (Access::presetMenu (e), "Alpha");
    chooseMenuItem (Access::presetMenu (e), "Broken");
    EXPECT_EQ (Access::notice (e), damagedNotice);
    EXPECT_EQ (Access::presetNameLabel (e).getText(), "Alpha");
    EXPECT_EQ (processor.presetLibrary.getCurrentPresetName(), "Alpha");
    EXPECT_NEAR (parameter (ParameterIds::feedback), 0.1f, 1.0e-4f);

    // The arrows meet it too, and the next step goes past it.
    Access::nextPresetButton (e).triggerClick();
    dispatchPendingMessages();
    EXPECT_EQ (Access::notice (e), damagedNotice);
    EXPECT_NEAR (parameter (ParameterIds::feedback), 0.1f, 1.0e-4f);

    Access::nextPresetButton (e).triggerClick();
    dispatchPendingMessages();
    EXPECT_EQ (Access::presetNameLabel (e).getText(), "Charlie");
    // A load that succeeds also clears the notice about the damaged file.
    EXPECT_EQ (Access::notice (e), juce::String());
    EXPECT_NEAR (parameter (ParameterIds::feedback), 0.3f, 1.0e-4f);
}
