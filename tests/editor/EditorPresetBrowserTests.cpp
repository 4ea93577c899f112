/*
 * Checks the preset search twice: as a plain function over a fixed list of items, then inside the
 * editor, where keys open the list, move the pick, load and close. The second test puts presets in
 * nested folders before the editor opens, and follows a load through to the label, the feedback
 * parameter, the undo history and the step buttons.
 */
#include "EditorTestSupport.h"
#include "editor/ContextMenu.h"
#include "state/FactoryPrograms.h"

using namespace EditorTestSupport;

TEST (PresetBrowserSearch, KeepsThePresetsWhoseNameAndFolderHoldEveryWord)
{
    const std::vector<PresetBrowser::Item> items {
        { "Dub Echo", "Factory", 1 },
        { "Verse Vocal Throw 12", "Vocals", 2 },
        { "Verse Vocal Throw 13", "Vocals/Old", 3 },
        { "Chorus Throw", "Clients/Anna", 4 },
        { "Init", "Factory", 5 },
    };

    struct SearchCase
    {
        const char* query;
        std::vector<int> found;
    };

    // Words match as parts of the name or folder, in any order and any case. "vocal old" finds
    // only 3: item 2 has "vocal" too, but "old" occurs in neither its name nor its folder.
    const SearchCase cases[] {
        { "", { 1, 2, 3, 4, 5 } },
        { "   ", { 1, 2, 3, 4, 5 } },
        { "throw", { 2, 3, 4 } },
        { "THROW 12", { 2 } },
        { "vocal old", { 3 } },
        { "anna", { 4 } },
        { "factory", { 1, 5 } },
        { "echo dub", { 1 } },
        { "reverb", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.query);
        // Compared as a sequence, so matches must also keep the order of the items.
        std::vector<int> found;

        for (const auto& item : PresetBrowser::matching (items, c.query))
            found.push_back (item.id);

        EXPECT_EQ (found, c.found);
    }
}

class EditorPresetBrowser : public EditorTest
{
protected:
    // The path is relative to the preset folder: "Vocals/Old/Chorus Throw" saves Chorus Throw in
    // Vocals/Old, and "Root One" goes into the preset folder itself.
    void savePreset (const juce::String& path, float feedback)
    {
        BrackwaterAudioProcessor writer;
        StateTestSupport::setPlainValue (writer, ParameterIds::feedback, feedback);
        const auto folder = writer.presetLibrary.getPresetFolder().getChildFile (path).getParentDirectory();
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (writer.presetLibrary.save (writer.presetLibrary.planSave (juce::File (path).getFileName(), folder)));
    }
};

// Typing narrows the list to the presets of every folder that match; the arrow keys move the
// pick, Return loads it and closes the list, a click loads and leaves it open, Escape closes.
TEST_F (EditorPresetBrowser, FindsAPresetInAnyFolderAndLoadsIt)
{
    savePreset ("Root One", 0.1f);
    savePreset ("Vocals/Verse Throw", 0.2f);
    savePreset ("Vocals/Old/Chorus Throw", 0.3f);
    auto& e = openEditor();
    auto& browser = Access::presetBrowser (e);

    ASSERT_TRUE (e.keyPressed (EditorShortcuts::findPreset));
    EXPECT_TRUE (browser.isVisible());
    EXPECT_EQ (browser.getMatches().size(), (size_t) (processor.presetLibrary.getPresetFiles().size() + FactoryPrograms::count()));

    browser.search ("throw");
    ASSERT_EQ (browser.getMatches().size(), 2u);
    EXPECT_EQ (browser.getMatches()[0].folder, "Vocals");
    EXPECT_EQ (browser.getMatches()[1].folder, "Vocals/Old");

    // The pick starts on the first match, so one press down reaches Chorus Throw, the second.
    EXPECT_TRUE (browser.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_TRUE (browser.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));

    EXPECT_FALSE (browser.isVisible());
    EXPECT_EQ (Access::presetNameLabel (e).getText(), "Chorus Throw");
    EXPECT_NEAR (parameter (ParameterIds::feedback), 0.3f, 1.0e-4f);
    EXPECT_TRUE (processor.editHistory.canUndo());

    // The arrows now step inside that preset's folder.
    Access::nextPresetButton (e).onClick();
    // Chorus Throw is alone in Vocals/Old, so the step wraps back to it.
    EXPECT_EQ (Access::presetNameLabel (e).getText(), "Chorus Throw");

    Access::openPresetBrowser (e);
    browser.search ("init");
    ASSERT_EQ (browser.getMatches().size(), 1u);
    // Init is the one match here, and Escape must close the list without loading it.
    browser.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (browser.isVisible());
    EXPECT_EQ (Access::presetNameLabel (e).getText(), "Chorus Throw");
}
