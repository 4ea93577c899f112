/*
 * Works the A and B buttons of an open editor and checks which settings are live after each switch
 * or copy. Switching stores the live parameters and preset name in the set being left and loads
 * the other one. The sets belong to the processor side, so they outlive the editor window. Tests
 * must call openEditor before switchTo or shows, as both dereference the editor pointer.
 */
#include "EditorTestSupport.h"

using namespace EditorTestSupport;

namespace
{
    using Set = ABComparison::Set;
    using Bounds = juce::Rectangle<int>;
}

class EditorComparison : public EditorTest
{
protected:
    void switchTo (Set set) { click (Access::setButton (*editor, set)); }

    // Checks both buttons, so two lit or two dark buttons count as a failure.
    bool shows (Set set)
    {
        const auto other = set == Set::a ? Set::b : Set::a;
        return Access::setButton (*editor, set).getToggleState() && ! Access::setButton (*editor, other).getToggleState();
    }
};

// A covers x 932 to 951 and B 954 to 973, two pixels apart and both short of the save button at
// 982.
TEST_F (EditorComparison, TheSwitchSitsInTheHeadersFreeSpace)
{
    auto& e = openEditor();
    const auto a = Access::boundsInLayout (e, Access::setButton (e, Set::a));
    const auto b = Access::boundsInLayout (e, Access::setButton (e, Set::b));

    EXPECT_EQ (a, Bounds (932, 21, 20, 22));
    EXPECT_EQ (b, Bounds (954, 21, 20, 22));
    EXPECT_EQ (Access::setButton (e, Set::a).getButtonText(), "A");
    EXPECT_EQ (Access::setButton (e, Set::b).getButtonText(), "B");

    for (auto* other : std::initializer_list<juce::Component*> { &Access::savePresetButton (e), &Access::nextPresetButton (e),
                                                                 &Access::presetNameLabel (e) })
    {
        EXPECT_FALSE (Access::boundsInLayout (e, *other).intersects (a));
        EXPECT_FALSE (Access::boundsInLayout (e, *other).intersects (b));
    }

    EXPECT_TRUE (shows (Set::a));
}

TEST_F (EditorComparison, EachSetKeepsItsOwnSettings)
{
    openEditor();
    setParameter (ParameterIds::feedback, 0.6f);
    processor.presetLibrary.setCurrentPresetName ("Left");

    // The other set starts as a copy of the live settings.
    switchTo (Set::b);
    EXPECT_TRUE (shows (Set::b));
    EXPECT_FLOAT_EQ (parameter (ParameterIds::feedback), 0.6f);

    setParameter (ParameterIds::feedback, 0.1f);
    setParameter (ParameterIds::sync, 1.0f);
    processor.presetLibrary.setCurrentPresetName ("Right");

    switchTo (Set::a);
    EXPECT_TRUE (shows (Set::a));
    EXPECT_NEAR (parameter (ParameterIds::feedback), 0.6f, 1.0e-4f);
    // Sync was turned on while B was live, so it must go back to off together with A's feedback.
    EXPECT_EQ (parameter (ParameterIds::sync), 0.0f);
    EXPECT_EQ (Access::presetNameLabel (*editor).getText(), "Left");

    switchTo (Set::b);
    EXPECT_NEAR (parameter (ParameterIds::feedback), 0.1f, 1.0e-4f);
    EXPECT_EQ (parameter (ParameterIds::sync), 1.0f);
    // The editor keeps its own record of the sync state, which has to follow a loaded set as well
    // as the parameter does.
    EXPECT_TRUE (Access::lastSyncState (*editor));
    EXPECT_EQ (Access::presetNameLabel (*editor).getText(), "Right");

    // Clicking the active set changes nothing and makes no step.
    processor.editHistory.clear();
    switchTo (Set::b);
    EXPECT_FALSE (processor.editHistory.canUndo());
}

// Grit traces the copies: A holds 0.9 and B 0.2 until the first copy makes B 0.9. B then moves to
// 0.4 and is copied to A.
TEST_F (EditorComparison, CopiesGoEitherWay)
{
    openEditor();
    setParameter (ParameterIds::grit, 0.9f);
    switchTo (Set::b);
    setParameter (ParameterIds::grit, 0.2f);

    // Onto the active set: the copy is loaded at once.
    chooseMenuItem (Access::backgroundMenu (*editor), "Copy A to B");
    EXPECT_NEAR (parameter (ParameterIds::grit), 0.9f, 1.0e-4f);

    // Onto the other set: it is kept for the next switch.
    setParameter (ParameterIds::grit, 0.4f);
    chooseMenuItem (Access::backgroundMenu (*editor), "Copy B to A");
    EXPECT_NEAR (parameter (ParameterIds::grit), 0.4f, 1.0e-4f);
    switchTo (Set::a);
    EXPECT_NEAR (parameter (ParameterIds::grit), 0.4f, 1.0e-4f);

    // Undoing the copy onto the other set brings back what that set held before it.
    switchTo (Set::b);
    // Both sets hold 0.4 at this point. Copying 0.7 over A makes the undo visible, because A must
    // read 0.4 again and not 0.7.
    setParameter (ParameterIds::grit, 0.7f);
    chooseMenuItem (Access::backgroundMenu (*editor), "Copy B to A");
    editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
    switchTo (Set::a);
    EXPECT_NEAR (parameter (ParameterIds::grit), 0.4f, 1.0e-4f);
}

TEST_F (EditorComparison, ANewWindowShowsTheActiveSet)
{
    openEditor();
    switchTo (Set::b);
    // Destroys the window but not the processor, so the reopened editor has to read the active set
    // from there.
    editor.reset();

    openEditor();
    EXPECT_TRUE (shows (Set::b));
}
