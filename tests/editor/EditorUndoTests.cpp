/*
 * Checks that a change made in the editor becomes one step in the processor's edit history, and
 * that undo and redo bring back the settings on either side of it. The main test takes a snapshot
 * of parameter values, preset name and active set, makes a change through the window, sends the
 * undo and redo keys and compares. Host automation is played by setParameter, which goes past the
 * editor and must leave no step.
 */
#include "EditorTestSupport.h"

using namespace EditorTestSupport;

namespace
{
    using Set = ABComparison::Set;

    // Everything a step may change, so a comparison names what differs.
    struct Settings
    {
        std::map<juce::String, float> values;
        juce::String presetName;
        Set activeSet;

        // A value set again goes through the parameter's normalised form, which may move it
        // by a rounding step.
        bool operator== (const Settings& other) const
        {
            // The tolerance is 1.0e-4 for values up to 1 and relative above that: 1500 may differ
            // by 0.15. Both sides need the same parameter IDs, as at throws for one that is
            // missing.
            for (const auto& [id, value] : values)
                if (std::abs (value - other.values.at (id)) > 1.0e-4f * juce::jmax (1.0f, std::abs (value)))
                    return false;

            return presetName == other.presetName && activeSet == other.activeSet;
        }

        bool operator!= (const Settings& other) const { return ! operator== (other); }
    };

    // GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
    // Settings; a failed comparison then prints the values.
    void PrintTo (const Settings& settings, std::ostream* stream)
    {
        *stream << settings.presetName << (settings.activeSet == Set::a ? " (A)" : " (B)");

        for (const auto& [id, value] : settings.values)
            *stream << " " << id << "=" << value;
    }

    const juce::KeyPress undoKey ('z', juce::ModifierKeys::commandModifier, 0);
    const juce::KeyPress redoKey ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
    const juce::KeyPress otherRedoKey ('y', juce::ModifierKeys::commandModifier, 0);
}

class EditorUndo : public EditorTest
{
protected:
    Settings settings()
    {
        return { StateTestSupport::allValues (processor), processor.presetLibrary.getCurrentPresetName(),
                 processor.abComparison.active() };
    }

    // Drags the feedback knob up in many small moves, one gesture.
    void dragFeedback (int pixels = 50, int moves = 40)
    {
        // The point has to lie on the feedback knob, which the comparison with the returned
        // component checks. Up means a smaller y, by default from 247 to 197. A failed assertion
        // leaves this helper but not the test that called it.
        const juce::Point<int> centre { 85, 247 };
        ASSERT_EQ (dragInWindow (*editor, centre, centre - juce::Point<int> (0, pixels), moves),
                   &Access::knob (*editor, ParameterIds::feedback));
    }

    void writePresets()
    {
        // A second processor saves the preset, so the one under test keeps its own values and
        // preset name.
        BrackwaterAudioProcessor writer;
        StateTestSupport::setDistinctValues (writer, 0.3f);
        ASSERT_TRUE (writer.presetLibrary.savePreset ("Far Away"));
    }

    EditHistory& history() { return processor.editHistory; }
};

TEST_F (EditorUndo, EachChangeIsOneStepThatUndoesAndRedoes)
{
    writePresets();
    auto& e = openEditor();

    struct Step
    {
        const char* what;
        std::function<void()> make;
    };

    // The order matters, since the redo leaves each change in place for the next step. The copy
    // from A to B lands on the active set because B was made active before, and the tempo typed
    // into B gives the copy something to overwrite.
    const std::vector<Step> steps {
        { "a knob gesture of many small moves", [this] { dragFeedback(); } },
        { "the sync toggle", [&e] { click (Access::syncButton (e)); } },
        { "a preset load", [&e] { click (Access::nextPresetButton (e)); } },
        { "an A/B switch", [&e] { click (Access::setButton (e, Set::b)); } },
        { "a typed tempo", [&e] { Access::tempoEntry (e).typeTempo ("97.5"); } },
        { "a copy onto the active set", [&e] { chooseMenuItem (Access::backgroundMenu (e), "Copy A to B"); } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        // Starting from an empty history, one undo must empty it again.
        history().clear();
        const auto before = settings();

        step.make();
        const auto after = settings();
        EXPECT_NE (after, before);

        ASSERT_TRUE (history().canUndo());
        e.keyPressed (undoKey);
        EXPECT_EQ (settings(), before);
        EXPECT_FALSE (history().canUndo()) << "more than one step";

        e.keyPressed (redoKey);
        EXPECT_EQ (settings(), after);
        EXPECT_FALSE (history().canRedo());
    }
}

TEST_F (EditorUndo, AGestureUndoesOnlyWhatItTouched)
{
    auto& e = openEditor();
    const auto mixBefore = parameter (ParameterIds::dryWet);

    dragFeedback();
    const auto dragged = parameter (ParameterIds::feedback);
    EXPECT_GT (dragged, 0.3f);

    // Host automation meanwhile is no step, and undo leaves it alone.
    setParameter (ParameterIds::dryWet, 0.8f);
    setParameter (ParameterIds::grit, 0.9f);
    EXPECT_NE (parameter (ParameterIds::dryWet), mixBefore);

    e.keyPressed (undoKey);
    EXPECT_NEAR (parameter (ParameterIds::feedback), 0.25f, 1.0e-4f);
    EXPECT_FLOAT_EQ (parameter (ParameterIds::dryWet), 0.8f);
    EXPECT_FALSE (history().canUndo());

    e.keyPressed (otherRedoKey);
    EXPECT_NEAR (parameter (ParameterIds::feedback), dragged, 1.0e-4f);
}

TEST_F (EditorUndo, AClickWithoutAMoveIsNoStep)
{
    openEditor();
    // A gesture of one move over no distance, so the value stays as it was.
    dragFeedback (0, 1);
    EXPECT_FALSE (history().canUndo());
}

TEST_F (EditorUndo, HostAutomationIsNoStep)
{
    openEditor();
    setParameter (ParameterIds::feedback, 0.7f);
    setParameter (ParameterIds::sync, 1.0f);
    EXPECT_FALSE (history().canUndo());
}

TEST_F (EditorUndo, HistoryOutlivesTheWindow)
{
    auto& first = openEditor();
    click (Access::syncButton (first));
    dragFeedback();
    // The reference first is dead from here on. The history is the processor's and keeps both
    // steps, the drag on top of the click.
    editor.reset();

    auto& second = openEditor();
    EXPECT_TRUE (second.keyPressed (undoKey));
    EXPECT_NEAR (parameter (ParameterIds::feedback), 0.25f, 1.0e-4f);
    EXPECT_TRUE (second.keyPressed (undoKey));
    EXPECT_EQ (parameter (ParameterIds::sync), 0.0f);
    EXPECT_FALSE (history().canUndo());
}

TEST_F (EditorUndo, AHostStateRestoreClearsTheHistoryAndARejectedOneDoesNot)
{
    const auto saved = StateTestSupport::stateOf (processor);
    auto& e = openEditor();
    click (Access::syncButton (e));

    // The blob holds an element that is not the processor's own state, so the restore is turned
    // down and must not cost the user the history.
    const auto foreign = StateTestSupport::blobAround ("<SOMETHING/>");
    StateTestSupport::restore (processor, foreign);
    EXPECT_TRUE (history().canUndo());

    StateTestSupport::restore (processor, saved);
    EXPECT_FALSE (history().canUndo());
    EXPECT_FALSE (history().canRedo());
}

TEST_F (EditorUndo, KeepsTheLastTwoHundredSteps)
{
    auto& e = openEditor();
    auto& sync = Access::syncButton (e);
    // More than the capacity, so the oldest steps have to go. With 200 kept, undoing leads back to
    // the state after click 5, where sync is on just as after click 205.
    constexpr int made = 205;

    for (auto i = 0; i < made; ++i)
        click (sync);

    auto undone = 0;

    while (history().canUndo())
    {
        e.keyPressed (undoKey);
        ++undone;
    }

    EXPECT_EQ (undone, (int) EditHistory::capacity);
    // Sets a floor for the capacity itself, which the comparison with the constant cannot do.
    EXPECT_GE (undone, 100);

    // An odd number of clicks left the sync on; undoing all kept steps undoes an even number.
    EXPECT_EQ (parameter (ParameterIds::sync), 1.0f);
}

TEST_F (EditorUndo, ANewStepDropsWhatCouldBeRedone)
{
    auto& e = openEditor();
    click (Access::syncButton (e));
    e.keyPressed (undoKey);
    ASSERT_TRUE (history().canRedo());

    dragFeedback();
    EXPECT_FALSE (history().canRedo());
}

TEST_F (EditorUndo, TheMenuOffersUndoAndRedoWhenThereIsSomething)
{
    auto& e = openEditor();

    EXPECT_FALSE (menuItemEnabled (Access::backgroundMenu (e), "Undo"));
    EXPECT_FALSE (menuItemEnabled (Access::backgroundMenu (e), "Redo"));

    click (Access::syncButton (e));
    EXPECT_TRUE (menuItemEnabled (Access::backgroundMenu (e), "Undo"));
    chooseMenuItem (Access::backgroundMenu (e), "Undo");
    EXPECT_EQ (parameter (ParameterIds::sync), 0.0f);

    EXPECT_TRUE (menuItemEnabled (Access::backgroundMenu (e), "Redo"));
    chooseMenuItem (Access::backgroundMenu (e), "Redo");
    EXPECT_EQ (parameter (ParameterIds::sync), 1.0f);

    const auto menu = Access::backgroundMenu (e);
    // The expected text comes from the key presses the tests send, so it follows the platform's
    // name for the modifier.
    EXPECT_EQ (findMenuItem (menu, "Undo")->shortcutKeyDescription, undoKey.getTextDescription());
    EXPECT_EQ (findMenuItem (menu, "Redo")->shortcutKeyDescription, redoKey.getTextDescription());
}

TEST_F (EditorUndo, OtherKeysAreLeftToTheHost)
{
    auto& e = openEditor();
    // False hands the key on, so a host can use its own shortcuts while the editor has the focus.
    EXPECT_FALSE (e.keyPressed (juce::KeyPress ('z')));
    EXPECT_FALSE (e.keyPressed (juce::KeyPress ('q', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_TRUE (e.getWantsKeyboardFocus());
}
