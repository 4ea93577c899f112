/*
 * Checks that one delay knob serves two parameters: the free delay time while sync is off and the
 * note value while it is on. Each test opens the editor, changes sync by parameter, click, preset
 * or another thread, and then has one of two helpers check which attachment exists and which range
 * the knob has. The order of set-up matters: parameters set before the editor opens test its
 * initial binding, those set afterwards test the rebinding. The later tests cover the conversions
 * between knob values and text in both modes.
 */
#include "EditorTestSupport.h"

#include <thread>

using namespace EditorTestSupport;

namespace
{
    // Where the knob stands for a note: the notes run by length, not by their index.
    double at (int choiceIndex) { return NoteValueAttachment::positionOf (choiceIndex); }

    // Exactly one of the two attachments may exist, since both would drive the same knob. The
    // helper only reads, so it can run at any point while the editor is open.
    void expectBoundToDelayTime (BrackwaterAudioProcessorEditor& e)
    {
        auto& knob = Access::delayTimeKnob (e);
        EXPECT_FALSE (Access::lastSyncState (e));
        EXPECT_NE (Access::delayTimeAttachment (e), nullptr);
        EXPECT_EQ (Access::subdivisionAttachment (e), nullptr);
        // 0.1, 0.01 and 0.28 have no exact binary form, so a float widened to double differs
        // slightly from the literal; 8000 is exact and compared as such.
        EXPECT_NEAR (knob.getMinimum(), 0.1, 1.0e-6);
        EXPECT_DOUBLE_EQ (knob.getMaximum(), 8000.0);
        EXPECT_NEAR (knob.getInterval(), 0.01, 1.0e-6);
        EXPECT_NEAR (knob.getSkewFactor(), 0.28, 1.0e-6);
    }

    void expectBoundToSubdivision (BrackwaterAudioProcessorEditor& e)
    {
        auto& knob = Access::delayTimeKnob (e);
        EXPECT_TRUE (Access::lastSyncState (e));
        EXPECT_EQ (Access::delayTimeAttachment (e), nullptr);
        EXPECT_NE (Access::subdivisionAttachment (e), nullptr);
        // One whole step for each note with no skew, so the knob's value is a position from 0 to
        // count - 1, not a choice index.
        EXPECT_DOUBLE_EQ (knob.getMinimum(), 0.0);
        EXPECT_DOUBLE_EQ (knob.getMaximum(), (double) (Subdivisions::count - 1));
        EXPECT_DOUBLE_EQ (knob.getInterval(), 1.0);
        EXPECT_DOUBLE_EQ (knob.getSkewFactor(), 1.0);
    }
}

class EditorTempoSync : public EditorTest
{
protected:
    // Dereferences the editor, so openEditor() must have run first; the same holds for
    // clickSyncToggle().
    juce::Slider& delayKnob() { return Access::delayTimeKnob (*editor); }

    // What a click on the toggle does: flip its state and send the click synchronously.
    void clickSyncToggle()
    {
        // The synchronous notification runs the handlers before the call returns, so a test can
        // check the new binding without dispatching messages.
        auto& toggle = Access::syncButton (*editor);
        toggle.setToggleState (! toggle.getToggleState(), juce::sendNotificationSync);
    }
};

TEST_F (EditorTempoSync, WithSyncOffTheKnobSetsTheFreeDelayTime)
{
    setParameter (ParameterIds::delayTime, 250.0f);
    auto& e = openEditor();

    expectBoundToDelayTime (e);
    EXPECT_NEAR (delayKnob().getValue(), 250.0, 1.0e-3);
    EXPECT_EQ (shownText (delayKnob()), "250.0 ms");

    delayKnob().setValue (1200.0, juce::sendNotificationSync);
    EXPECT_NEAR (parameter (ParameterIds::delayTime), 1200.0f, 1.0e-2f);
    // Turning the knob writes only to the parameter it is bound to; the note value keeps its
    // default.
    EXPECT_EQ (parameter (ParameterIds::subdivision), (float) Subdivisions::defaultIndex);
}

TEST_F (EditorTempoSync, OpeningWithSyncOnShowsTheNoteValueAtOnce)
{
    setParameter (ParameterIds::sync, 1.0f);
    setParameter (ParameterIds::subdivision, 9.0f);
    auto& e = openEditor();

    expectBoundToSubdivision (e);
    EXPECT_TRUE (Access::syncButton (e).getToggleState());
    // The parameter holds choice index 9, but the knob stands at that note's place by length: 1/8T
    // is position 13.
    EXPECT_DOUBLE_EQ (delayKnob().getValue(), at (9));
    EXPECT_EQ (shownText (delayKnob()), "1/8T");

    const auto delayTimeBefore = parameter (ParameterIds::delayTime);
    // The conversion runs the other way here: the knob gets a position, and the parameter must
    // receive choice index 12 again.
    delayKnob().setValue (at (12), juce::sendNotificationSync);
    EXPECT_EQ (parameter (ParameterIds::subdivision), 12.0f);
    EXPECT_EQ (parameter (ParameterIds::delayTime), delayTimeBefore);
}

TEST_F (EditorTempoSync, SwitchingWhileOpenRebindsAndKeepsTheDelayTime)
{
    setParameter (ParameterIds::delayTime, 1500.0f);
    auto& e = openEditor();
    ASSERT_EQ (shownText (delayKnob()), "1.500 s");

    // Set on the test's own thread, so the knob is rebound by the time the call returns and no
    // messages need dispatching.
    setParameter (ParameterIds::sync, 1.0f);
    expectBoundToSubdivision (e);
    EXPECT_EQ (shownText (delayKnob()), "1/4");
    EXPECT_TRUE (Access::syncButton (e).getToggleState());

    setParameter (ParameterIds::sync, 0.0f);
    expectBoundToDelayTime (e);
    // 1500 lies far outside the range of note positions, so the knob can only have got it back
    // from the parameter.
    EXPECT_NEAR (delayKnob().getValue(), 1500.0, 1.0e-3);
    EXPECT_EQ (shownText (delayKnob()), "1.500 s");
    EXPECT_NEAR (parameter (ParameterIds::delayTime), 1500.0f, 1.0e-3f);
    EXPECT_EQ (parameter (ParameterIds::subdivision), (float) Subdivisions::defaultIndex);
}

TEST_F (EditorTempoSync, ClickingTheToggleSwitchesSyncAndRebindsTheKnob)
{
    auto& e = openEditor();

    clickSyncToggle();
    EXPECT_EQ (parameter (ParameterIds::sync), 1.0f);
    expectBoundToSubdivision (e);
    EXPECT_EQ (shownText (delayKnob()), "1/4");

    clickSyncToggle();
    EXPECT_EQ (parameter (ParameterIds::sync), 0.0f);
    expectBoundToDelayTime (e);
    // Nothing in this test sets the delay time, so this is the parameter's default.
    EXPECT_EQ (shownText (delayKnob()), "20.0 ms");
}

// The knob is moved behind the attachment's back: an attachment made anew would pull it
// back to the parameter's value, one left in place does not.
TEST_F (EditorTempoSync, ASecondNotificationOnlyReinstallsTheConversions)
{
    setParameter (ParameterIds::sync, 1.0f);
    auto& e = openEditor();
    // Kept to compare identity: the same address after a notification means the attachment was
    // left in place.
    const auto* attachment = Access::subdivisionAttachment (e);

    // Two routes reach the editor with sync unchanged: the parameter notification and the toggle's
    // click handler.
    for (const auto& notify : std::vector<std::function<void()>> { [&] { Access::notifySyncChanged (e, 1.0f); },
                                                                   [&] { Access::syncButton (e).onClick(); } })
    {
        // Position 3 is 1/1, while the parameter still stands at its default 1/4, position 8; a
        // knob synced again would jump from 3 to 8.
        delayKnob().setValue (3.0, juce::dontSendNotification);
        // With both functions cleared, the right texts below can only come from conversions
        // installed again by the notification.
        delayKnob().textFromValueFunction = nullptr;
        delayKnob().valueFromTextFunction = nullptr;

        notify();

        EXPECT_EQ (Access::subdivisionAttachment (e), attachment);
        EXPECT_DOUBLE_EQ (delayKnob().getValue(), 3.0);
        EXPECT_EQ (parameter (ParameterIds::subdivision), (float) Subdivisions::defaultIndex);
        EXPECT_EQ (delayKnob().getTextFromValue (at (9)), "1/8T");
        EXPECT_DOUBLE_EQ (delayKnob().getValueFromText ("1/16"), at (10));
    }
}

TEST_F (EditorTempoSync, APresetThatFlipsSyncRebindsTheOpenWindow)
{
    // Saved with index 11, which reads 1/16T. "Free" is saved last, so it is the current preset
    // when the editor opens.
    setParameter (ParameterIds::sync, 1.0f);
    setParameter (ParameterIds::subdivision, 11.0f);
    ASSERT_TRUE (processor.presetLibrary.savePreset ("Synced"));
    setParameter (ParameterIds::sync, 0.0f);
    setParameter (ParameterIds::delayTime, 333.0f);
    ASSERT_TRUE (processor.presetLibrary.savePreset ("Free"));

    auto& e = openEditor();
    ASSERT_EQ (Access::presetNameLabel (e).getText(), "Free");
    expectBoundToDelayTime (e);

    Access::nextPresetButton (e).onClick();
    ASSERT_EQ (Access::presetNameLabel (e).getText(), "Synced");
    expectBoundToSubdivision (e);
    EXPECT_EQ (shownText (delayKnob()), "1/16T");

    // The second step leads back to "Free", so the rebinding is tested in both directions.
    Access::nextPresetButton (e).onClick();
    ASSERT_EQ (Access::presetNameLabel (e).getText(), "Free");
    expectBoundToDelayTime (e);
    EXPECT_EQ (shownText (delayKnob()), "333.0 ms");
}

// Automation on another thread must not touch components there; the change arrives
// through the toggle's attachment once the message thread runs. Notifications about other
// parameters never rebind.
TEST_F (EditorTempoSync, AChangeFromAnotherThreadRebindsOnTheMessageThread)
{
    auto& e = openEditor();

    std::thread automation ([this] { setParameter (ParameterIds::sync, 1.0f); });
    // Joining first makes sure the parameter has changed before the checks, so the old binding
    // below shows a change still waiting for the message thread.
    automation.join();

    expectBoundToDelayTime (e);

    // Sync is already on in the parameter here, so a handler that rebound on just any notification
    // would be caught.
    Access::notifyParameterChanged (e, ParameterIds::feedback, 1.0f);
    expectBoundToDelayTime (e);

    dispatchPendingMessages();

    expectBoundToSubdivision (e);
    EXPECT_TRUE (Access::syncButton (e).getToggleState());
    EXPECT_EQ (shownText (delayKnob()), "1/4");
}

//==============================================================================
struct ReadoutCase
{
    // The input when text is made from a value, the expected result when text is parsed.
    double value;
    const char* text;
};

TEST_F (EditorTempoSync, FreeTimeTexts)
{
    openEditor();

    // The unit is chosen before rounding: 999.96 is below 1000, so it stays in milliseconds and
    // rounds to "1000.0 ms", while 1000 itself reads "1.000 s".
    for (const auto& [value, text] : std::vector<ReadoutCase> { { 250.0, "250.0 ms" }, { 1000.0, "1.000 s" }, { 8000.0, "8.000 s" }, { 0.1, "0.1 ms" }, { 999.96, "1000.0 ms" } })
        EXPECT_EQ (delayKnob().getTextFromValue (value), text) << value;
}

TEST_F (EditorTempoSync, FreeTimeParsing)
{
    openEditor();

    // Units match in either case, a bare number counts as milliseconds, and text without a number
    // gives 0.
    for (const auto& [value, text] : std::vector<ReadoutCase> { { 250.0, "250ms" }, { 250.0, "250 MS" }, { 1500.0, "1.5 s" }, { 1500.0, "1.5S" }, { 80.0, " 80 " }, { 0.0, "abc" } })
        EXPECT_DOUBLE_EQ (delayKnob().getValueFromText (text), value) << text;
}

TEST_F (EditorTempoSync, NoteTextsAndParsing)
{
    setParameter (ParameterIds::sync, 1.0f);
    openEditor();

    // Knob positions, longest note first: the dotted values stand between their neighbours by length.
    for (const auto& [value, text] : std::vector<ReadoutCase> { { 0.0, "8/1" }, { 3.0, "1/1" }, { 4.0, "1/2D" }, { 5.0, "1/2" }, { 6.0, "1/4D" }, { 7.0, "1/2T" }, { 8.0, "1/4" }, { 9.0, "1/8D" }, { 10.0, "1/4T" }, { 11.0, "1/8" }, { 12.0, "1/16D" }, { 13.0, "1/8T" }, { 17.0, "1/64" }, { 20.0, "1/64" }, { -3.0, "8/1" }, { 11.4, "1/8" } })
        EXPECT_EQ (delayKnob().getTextFromValue (value), text) << value;

    // Text that names no note falls back to 1/4, position 8: "3/4" does, and so does "1/8t",
    // because the lower-case t is not accepted.
    for (const auto& [value, text] : std::vector<ReadoutCase> { { 13.0, "1/8T" }, { 14.0, " 1/16 " }, { 9.0, "1/8D" }, { 8.0, "1/8t" }, { 8.0, "3/4" }, { 0.0, "8/1" } })
        EXPECT_DOUBLE_EQ (delayKnob().getValueFromText (text), value) << text;
}

// Turned step by step from the left, the knob sets every note value once, each shorter than the one before.
TEST_F (EditorTempoSync, TurningTheKnobStepsThroughEveryNoteByLength)
{
    setParameter (ParameterIds::sync, 1.0f);
    openEditor();
    std::vector<int> seen;

    // With count positions and no index seen twice, every note value must have been reached.
    for (int position = 0; position < Subdivisions::count; ++position)
    {
        delayKnob().setValue (position, juce::sendNotificationSync);
        const auto index = (int) parameter (ParameterIds::subdivision);

        if (! seen.empty())
        {
            // Strictly shorter, so two notes of equal length would fail as well. From position 6
            // to 7, for example, 1/4D lasts 1.5 quarter notes and 1/2T about 1.33.
            EXPECT_LT (Subdivisions::quarterNotes[(size_t) index], Subdivisions::quarterNotes[(size_t) seen.back()]) << position;
        }

        EXPECT_EQ (std::count (seen.begin(), seen.end(), index), 0) << position;
        seen.push_back (index);
        EXPECT_EQ (shownText (delayKnob()), Subdivisions::getSubdivisionNames()[index]);
    }
}

TEST_F (EditorTempoSync, ParsedTextStaysWithinTheKnobsRange)
{
    auto& e = openEditor();
    auto& knob = Access::delayTimeKnob (e);

    // The parser does not limit its result: "abc" gives 0, and the slider's range raises it to
    // 0.1.
    knob.setValue (knob.getValueFromText ("abc"), juce::sendNotificationSync);
    EXPECT_NEAR (knob.getValue(), 0.1, 1.0e-6);

    // 20 s parses to 20000 ms, which the slider cuts to its maximum of 8000.
    knob.setValue (knob.getValueFromText ("20 s"), juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (knob.getValue(), 8000.0);
}
