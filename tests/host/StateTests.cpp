/*
 * Checks that the plug-in's state survives the way through a host: saved from one instance,
 * restored into another, and compared by the text each parameter shows. The values are first moved
 * off their defaults, so a restore that does nothing cannot pass. Further tests restore an
 * unbypassed state over a bypassed instance and look into the component state's bytes and its XML
 * document.
 */
#include "BuiltPlugin.h"
#include "ComponentState.h"
#include "ParameterDirectory.h"
#include "ParameterValues.h"

#include <gtest/gtest.h>

namespace
{
    // A value away from the default for every parameter: the next step of a switch or a
    // choice, a spread of positions for the ranges.
    float valueAwayFromDefault (const juce::HostedAudioProcessorParameter& parameter, size_t index)
    {
        if (parameter.isDiscrete())
        {
            const auto lastStep = parameter.getNumSteps() - 1;
            const auto defaultStep = juce::roundToInt (parameter.getDefaultValue() * (float) lastStep);
            // Moves one step on and wraps at the end: a switch at step 0 of 2 goes to 1 / 1 = 1.0,
            // and a choice at step 17 of 18 would go back to 0.
            return (float) ((defaultStep + 1) % (lastStep + 1)) / (float) lastStep;
        }

        // Spreads the ranges by index: 0.11 at index 0, 0.905 at index 15. From index 17 on the
        // result would pass 1, so a continuous parameter has to stand before that.
        const auto candidate = 0.11f + 0.053f * (float) index;
        // A candidate within 0.01 of the default moves up by 0.02, which leaves it at least 0.01
        // away.
        return std::abs (candidate - parameter.getDefaultValue()) > 0.01f ? candidate : candidate + 0.02f;
    }

    juce::MemoryBlock hostStateOf (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        return state;
    }

    // The plain value the plug-in holds, as its own text shows it (the host's normalised
    // cache is not snapped to the parameter's interval).
    juce::String plainValueOf (const juce::HostedAudioProcessorParameter& parameter)
    {
        return ParameterValues::textFor (parameter, parameter.getValue());
    }

    // The wrapper's program change loads a preset rather than holding a setting of its own.
    bool isProgramChange (const ParameterDirectory::Entry& entry)
    {
        return entry.id == "prst";
    }

    bool endsWith (const juce::MemoryBlock& block, const juce::String& text)
    {
        const auto length = (size_t) text.getNumBytesAsUTF8();
        // The size is checked first, since a block shorter than the text would put the start of
        // the comparison before the data. The length leaves out the string's terminating zero.
        return block.getSize() >= length
               && std::memcmp (static_cast<const char*> (block.getData()) + block.getSize() - length, text.toRawUTF8(), length) == 0;
    }
}

TEST (HostState, EveryParameterAndTheBypassSurviveARestoreIntoAFreshInstance)
{
    auto original = BuiltPlugin::load();
    const ParameterDirectory originalParameters (*original);
    const auto& entries = originalParameters.getEntries();

    std::vector<juce::String> savedValues;

    for (size_t i = 0; i < entries.size(); ++i)
    {
        // Loading a preset here would replace the values just set, so the program change is left
        // alone but its value is still recorded and compared.
        if (! isProgramChange (entries[i]))
            entries[i].parameter->setValueNotifyingHost (valueAwayFromDefault (*entries[i].parameter, i));

        savedValues.push_back (plainValueOf (*entries[i].parameter));
    }

    // Stepping the bypass off its default, Off, must have turned it on; otherwise the last check
    // of this test would prove nothing about restoring it.
    ASSERT_GE (original->getBypassParameter()->getValue(), 0.5f) << "the bypass should be on before saving";

    const auto state = hostStateOf (*original);
    // The first instance is gone before the second is loaded, so the values can only come from the
    // saved state.
    original.reset();

    auto restored = BuiltPlugin::load();
    restored->setStateInformation (state.getData(), (int) state.getSize());
    const ParameterDirectory restoredParameters (*restored);

    ASSERT_EQ (restoredParameters.getEntries().size(), savedValues.size());

    for (size_t i = 0; i < savedValues.size(); ++i)
    {
        const auto& entry = restoredParameters.getEntries()[i];
        EXPECT_EQ (plainValueOf (*entry.parameter), savedValues[i]) << entry.id;

        if (isProgramChange (entry))
            continue;

        // Equal texts alone could mean that both instances sit at their defaults; this rules that
        // out for each parameter.
        EXPECT_NE (plainValueOf (*entry.parameter), ParameterValues::textFor (*entry.parameter, entry.parameter->getDefaultValue()))
            << entry.id;
    }

    EXPECT_GE (restored->getBypassParameter()->getValue(), 0.5f);
}

TEST (HostState, BypassOffIsRestoredOverABypassedInstance)
{
    auto unbypassed = BuiltPlugin::load();
    const auto state = hostStateOf (*unbypassed);

    auto restored = BuiltPlugin::load();
    // A fresh instance starts with its bypass off, so it is switched on first: the restore has to
    // turn it off actively.
    restored->getBypassParameter()->setValueNotifyingHost (1.0f);
    restored->setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_LT (restored->getBypassParameter()->getValue(), 0.5f);
}

// The plug-in keeps its bypass itself, in the document; the wrapper's trailer follows, empty.
TEST (HostState, ComponentStateIsTheStateDocumentWithTheBypassFollowedByTheWrappersTrailer)
{
    auto plugin = BuiltPlugin::load();
    const auto componentState = ComponentState::read (*plugin);

    // JUCE's binary XML starts with a four-byte mark and a four-byte length, so a state with any
    // content is longer than 8 bytes. The ASSERT also keeps the memcmp below inside the data.
    ASSERT_GT (componentState.getSize(), 8u);
    EXPECT_EQ (std::memcmp (componentState.getData(), "VC2!", 4), 0);
    EXPECT_TRUE (endsWith (componentState, "JUCEPrivateData"));

    const auto document = ComponentState::documentIn (componentState);
    ASSERT_NE (document, nullptr);
    EXPECT_TRUE (document->hasTagName ("PARAMETERS"));
    EXPECT_EQ (document->getStringAttribute ("metaLoadedPresetName"), "Init");
    EXPECT_EQ (document->getStringAttribute ("bypassed"), "0");
    // One child for each of the plug-in's own parameters. The bypass is the attribute checked
    // above, and the program change has no child, so the 20 hosted parameters give 18.
    EXPECT_EQ (document->getNumChildElements(), 18);
}
