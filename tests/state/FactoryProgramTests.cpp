/*
 * Checks the program list a host sees, where program 0 is Init and the factory presets follow from
 * 1. Programs are chosen through the processor as a host would, and the outcome is read back from
 * the preset name, the parameter values, the rendered sound, the editor's label and the undo
 * history. The processor under test comes from the EditorTest fixture, and separate instances
 * serve as references where a test needs one.
 */
#include "AudioTestSupport.h"
#include "EditorTestSupport.h"
#include "state/FactoryPresetList.h"
#include "state/StateDocument.h"

using namespace EditorTestSupport;

namespace
{
    // What a preset does to the sound: an impulse through a prepared processor (whose drift
    // starts alike every time), long enough for several repeats of the slowest factory preset.
    juce::AudioBuffer<float> renderImpulse (BrackwaterAudioProcessor& processor)
    {
        // Preparing again before each render gives both processors of a comparison the same
        // starting point. Three times the sample rate makes three seconds of signal.
        processor.prepareToPlay (AudioTestSupport::defaultSampleRate, 512);
        auto signal = AudioTestSupport::impulse (2, 3 * (int) AudioTestSupport::defaultSampleRate);
        AudioTestSupport::process (processor, signal);
        return signal;
    }

    // Holds the parameters and the preset name in one string, so a change to either shows in a
    // comparison.
    juce::String stateText (BrackwaterAudioProcessor& processor)
    {
        return StateDocument::createXml (processor.apvts, processor.presetLibrary.getCurrentPresetName())->toString();
    }
}

class FactoryPrograms : public EditorTest
{
};

TEST_F (FactoryPrograms, AreInitThenTheEditorsFactoryPresetsInItsOrder)
{
    const auto factory = FactoryPresetList::names();
    ASSERT_EQ (processor.getNumPrograms(), factory.size() + 1);
    EXPECT_EQ (processor.getProgramName (0), "Init");

    for (int i = 0; i < factory.size(); ++i)
        EXPECT_EQ (processor.getProgramName (i + 1), factory[i]);

    // One step outside either end gives an empty name.
    EXPECT_EQ (processor.getProgramName (-1), juce::String());
    EXPECT_EQ (processor.getProgramName (processor.getNumPrograms()), juce::String());
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

// The host's menu and the editor's menu reach the same preset: same settings, same name,
// same samples, and the open editor shows the name.
TEST_F (FactoryPrograms, EachLoadsAsTheEditorsMenuLoadsIt)
{
    auto& e = openEditor();

    for (int program = 1; program < processor.getNumPrograms(); ++program)
    {
        const auto name = processor.getProgramName (program);
        SCOPED_TRACE (name);

        processor.setCurrentProgram (program);
        // The editor's label is read below, so its pending updates have to run first.
        dispatchPendingMessages();

        // The reference starts from defaults in each round, while processor still carries the
        // previous program. A setting that a program failed to replace would make the two differ.
        BrackwaterAudioProcessor fromEditor;
        ASSERT_TRUE (FactoryPresetList::load (name, fromEditor.apvts, fromEditor.presetLibrary));

        EXPECT_EQ (processor.getCurrentProgram(), program);
        EXPECT_EQ (processor.presetLibrary.getCurrentPresetName(), name);
        EXPECT_EQ (Access::presetNameLabel (e).getText(), name);
        EXPECT_EQ (fromEditor.presetLibrary.getCurrentPresetName(), name);
        EXPECT_EQ (StateTestSupport::allValues (processor), StateTestSupport::allValues (fromEditor));
        EXPECT_TRUE (AudioTestSupport::bitIdentical (renderImpulse (processor), renderImpulse (fromEditor)));
    }
}

TEST_F (FactoryPrograms, InitBringsBackTheSettingsOfANewInstance)
{
    BrackwaterAudioProcessor fresh;
    // Moves away from Init first, since a new instance already has that name and those settings.
    processor.setCurrentProgram (3);
    ASSERT_NE (processor.presetLibrary.getCurrentPresetName(), "Init");

    processor.setCurrentProgram (0);

    EXPECT_EQ (processor.presetLibrary.getCurrentPresetName(), "Init");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (StateTestSupport::allValues (processor), StateTestSupport::allValues (fresh));
}

TEST_F (FactoryPrograms, AreUndoneLikeAnyPresetLoad)
{
    setParameter (ParameterIds::feedback, 0.12f);
    // Drops the feedback edit from the history, so the single undo below can take back nothing but
    // the program change.
    processor.editHistory.clear();

    processor.setCurrentProgram (2);
    ASSERT_TRUE (processor.editHistory.undo());

    EXPECT_NEAR (parameter (ParameterIds::feedback), 0.12f, 1.0e-4f);
    EXPECT_EQ (processor.presetLibrary.getCurrentPresetName(), "Init");
}

TEST_F (FactoryPrograms, AnIndexOutOfRangeChangesNothing)
{
    processor.setCurrentProgram (4);
    const auto before = stateText (processor);

    // The number of programs is itself the first index past the end.
    for (const auto index : { -1, processor.getNumPrograms(), 1000 })
    {
        processor.setCurrentProgram (index);
        EXPECT_EQ (stateText (processor), before) << index;
        EXPECT_EQ (processor.getCurrentProgram(), 4) << index;
    }
}

// A user preset, or one of the user's under a name no factory preset has, is not a program.
TEST_F (FactoryPrograms, AnyOtherPresetCountsAsInit)
{
    processor.presetLibrary.setCurrentPresetName ("Something Of Mine");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}
