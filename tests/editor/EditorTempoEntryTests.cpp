/*
 * Checks how a tempo reaches the delay when the host gives none: the averaging of taps, the
 * reading and writing of tempo text, and the editor's entry that ties both to the bpm parameter.
 * The first two tests feed in times and strings directly. The fixture's tests work on an open
 * editor and process a block of silence wherever they need the synced delay time, since it is read
 * from the processor after a block.
 */
#include "AudioTestSupport.h"
#include "EditorTestSupport.h"

using namespace EditorTestSupport;
using AudioTestSupport::FakePlayHead;
using AudioTestSupport::HostReport;

//==============================================================================
TEST (TapTempo, AveragesTheLastFewTaps)
{
    struct Case
    {
        const char* what;
        std::vector<double> taps;
        std::optional<double> tempo;
    };

    // A tempo is 60 divided by the mean gap in seconds. The uneven run spans 1.5 s in three gaps,
    // so 0.5 s and 120 BPM. In the six-tap run the last five span 1.6 s in four gaps, so 0.4 s and
    // 150 BPM; counting the first tap too would give about 115. A gap of 1 s still counts, one of
    // 2.5 s starts again.
    const std::vector<Case> cases {
        { "one tap", { 10.0 }, std::nullopt },
        { "two taps half a second apart", { 10.0, 10.5 }, 120.0 },
        { "an uneven run", { 0.0, 0.5, 0.9, 1.5 }, 120.0 },
        { "only the last five count", { 0.0, 1.0, 1.4, 1.8, 2.2, 2.6 }, 150.0 },
        { "a long pause starts again", { 0.0, 0.5, 3.0 }, std::nullopt },
        { "after the pause it counts anew", { 0.0, 0.5, 3.0, 4.0 }, 60.0 },
        { "a clock that went back starts again", { 5.0, 5.5, 4.0 }, std::nullopt },
        { "two taps at once give nothing", { 1.0, 1.0 }, std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TapTempo taps;
        std::optional<double> tempo;

        // A later tap overwrites the result, so what is compared is the answer to the last one.
        for (const auto time : c.taps)
            tempo = taps.tap (time);

        ASSERT_EQ (tempo.has_value(), c.tempo.has_value());

        if (c.tempo.has_value())
        {
            EXPECT_NEAR (*tempo, *c.tempo, 1.0e-9);
        }
    }
}

TEST (TempoEntryText, ReadsAndWritesTempi)
{
    for (const auto& [text, tempo] : std::vector<std::pair<const char*, std::optional<float>>> {
             { "90", 90.0f }, { "97.5 BPM", 97.5f }, { " 140bpm", 140.0f }, { "abc", std::nullopt }, { "", std::nullopt } })
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (TempoEntry::parseTempo (text), tempo);
    }

    EXPECT_EQ (TempoEntry::formatTempo (120.0f), "120 BPM");
    EXPECT_EQ (TempoEntry::formatTempo (97.5f), "97.5 BPM");
}

//==============================================================================
class EditorTempoEntry : public EditorTest
{
protected:
    void SetUp() override
    {
        processor.prepareToPlay (AudioTestSupport::defaultSampleRate, blockSize);
    }

    // The delay time the next block syncs to.
    float syncedDelay()
    {
        auto block = AudioTestSupport::silence (2, blockSize);
        AudioTestSupport::process (processor, block, blockSize);
        return ProcessorTestAccess::delayTimeTarget (processor);
    }

    // Dereferences the editor, so openEditor must have run and the window must not be closed yet.
    TempoEntry& entry() { return Access::tempoEntry (*editor); }

    static constexpr int blockSize = 64;
};

TEST_F (EditorTempoEntry, ShowsOnlyInSyncModeWithoutAHostTempo)
{
    auto& e = openEditor();
    EXPECT_FALSE (entry().isVisible());

    setParameter (ParameterIds::sync, 1.0f);
    EXPECT_TRUE (entry().isVisible());
    EXPECT_EQ (entry().getBounds(), juce::Rectangle<int> (121, 149, 38, 33));
    EXPECT_FALSE (entry().getBounds().intersects (Access::delayTimeKnob (e).getBounds()));
    EXPECT_FALSE (entry().getBounds().intersects (Access::syncButton (e).getBounds()));

    for (const auto& [report, shown] : std::vector<std::pair<HostReport, bool>> {
             { HostReport::tempo, false }, { HostReport::noTempo, true }, { HostReport::noPlayHead, true }, { HostReport::tempo, false }, { HostReport::noPosition, true } })
    {
        FakePlayHead playHead (report, 133.0);
        playHead.attachTo (processor);
        // The host's report is taken up while a block is processed, so one is run before the entry
        // is refreshed; the delay time it returns is not needed.
        syncedDelay();
        entry().refreshVisibility();
        EXPECT_EQ (entry().isVisible(), shown);
        // The play head lives for one pass of the loop and the processor holds a plain pointer to
        // it, so it is detached before it goes.
        processor.setPlayHead (nullptr);
    }
}

TEST_F (EditorTempoEntry, TypedAndTappedTempiSetTheSyncedDelay)
{
    openEditor();
    setParameter (ParameterIds::sync, 1.0f);
    // A quarter note at 120 BPM lasts 60000 / 120 = 500 ms.
    EXPECT_NEAR (syncedDelay(), 500.0f, 0.01f);
    EXPECT_EQ (entry().readoutText(), "120 BPM");
    EXPECT_EQ (shownText (Access::delayTimeKnob (*editor)), "1/4");

    entry().typeTempo ("90");
    EXPECT_FLOAT_EQ (parameter (ParameterIds::bpm), 90.0f);
    EXPECT_NEAR (syncedDelay(), 60000.0f / 90.0f, 0.01f);
    EXPECT_EQ (entry().readoutText(), "90 BPM");

    // Text without a number keeps the tempo, and the readout shows it again.
    entry().typeTempo ("fast");
    EXPECT_FLOAT_EQ (parameter (ParameterIds::bpm), 90.0f);
    EXPECT_EQ (entry().readoutText(), "90 BPM");

    // Out of range is brought to the nearest tempo the parameter allows.
    entry().typeTempo ("999");
    EXPECT_FLOAT_EQ (parameter (ParameterIds::bpm), 260.0f);
    entry().typeTempo ("90");

    // Drops the steps of the typed tempi, so the checks at the end see the taps alone. The 90
    // typed just before is what their undo must bring back.
    processor.editHistory.clear();

    // Three gaps of 0.4 s give 150 BPM and a quarter note of 400 ms.
    for (const auto time : { 100.0, 100.4, 100.8, 101.2 })
        entry().tap (time);

    EXPECT_NEAR (parameter (ParameterIds::bpm), 150.0f, 0.05f);
    EXPECT_NEAR (syncedDelay(), 400.0f, 0.2f);
    EXPECT_EQ (entry().readoutText(), "150 BPM");

    // The run of taps is one step once it is over.
    entry().finishTappingIfIdle (110.0);
    ASSERT_TRUE (processor.editHistory.canUndo());
    processor.editHistory.undo();
    EXPECT_FLOAT_EQ (parameter (ParameterIds::bpm), 90.0f);
    EXPECT_EQ (entry().readoutText(), "90 BPM");
    EXPECT_FALSE (processor.editHistory.canUndo());
}

TEST_F (EditorTempoEntry, TheMenuAndTheKeyboardReachTheTempo)
{
    auto& e = openEditor();

    EXPECT_FALSE (menuItemEnabled (Access::backgroundMenu (e), "Type Tempo..."));
    EXPECT_FALSE (menuItemEnabled (Access::backgroundMenu (e), "Tap Tempo"));
    // False means the key was not used, so JUCE offers it to the parent component.
    EXPECT_FALSE (e.keyPressed (juce::KeyPress ('t')));

    setParameter (ParameterIds::sync, 1.0f);
    EXPECT_TRUE (menuItemEnabled (Access::backgroundMenu (e), "Type Tempo..."));
    EXPECT_TRUE (menuItemEnabled (Access::backgroundMenu (e), "Tap Tempo"));
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('t')));
}

TEST_F (EditorTempoEntry, ClosingTheWindowDuringTapsEndsTheirStep)
{
    openEditor();
    setParameter (ParameterIds::sync, 1.0f);
    entry().tap (1.0);
    entry().tap (1.6);
    EXPECT_NEAR (parameter (ParameterIds::bpm), 100.0f, 0.05f);
    // No finishTappingIfIdle has run, so closing the editor has to end the step itself. The
    // history belongs to the processor and can still be used afterwards, unlike entry().
    editor.reset();

    ASSERT_TRUE (processor.editHistory.canUndo());
    processor.editHistory.undo();
    EXPECT_FLOAT_EQ (parameter (ParameterIds::bpm), 120.0f);
}
