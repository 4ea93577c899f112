#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// A host saves and restores state on its own thread while the user steps through and saves
// presets on the message thread. Run under ThreadSanitizer this shows any unguarded access
// to the preset name; in any build a torn name would show as one that was never set.
TEST (PresetConcurrency, HostStateCallsRaceMessageThreadPresetWork)
{
    const StateTestSupport::ScopedFreshHome home;
    const auto folder = home.defaultPresetFolder();
    ASSERT_TRUE (folder.createDirectory());

    const juce::StringArray presetNames { "Amber Hall", "Basalt", "Cinder Room" };

    for (int i = 0; i < presetNames.size(); ++i)
        ASSERT_TRUE (folder.getChildFile (presetNames[i] + ".bw")
                         .replaceWithText ("<PARAMETERS><PARAM id=\"feedback\" value=\"" + juce::String (0.1 * (i + 1))
                                           + "\"/></PARAMETERS>"));

    const juce::String savedName { "Saved While Hosting" };
    auto knownNames = presetNames;
    knownNames.addArray (juce::StringArray { "Init", savedName });

    BrackwaterAudioProcessor processor;
    auto& library = processor.presetLibrary;

    constexpr int hostRounds = 300;
    constexpr int minimumMessageRounds = 60;
    std::atomic<bool> hostFinished { false };
    std::atomic<int> unknownNamesSeenByHost { 0 };

    std::thread host ([&] {
        for (int round = 0; round < hostRounds; ++round)
        {
            const auto block = StateTestSupport::stateOf (processor);
            const auto document = juce::parseXML (StateTestSupport::textOf (block));

            if (document == nullptr || ! knownNames.contains (document->getStringAttribute ("metaLoadedPresetName")))
                ++unknownNamesSeenByHost;

            StateTestSupport::restore (processor, block);

            if (! knownNames.contains (library.getCurrentPresetName()))
                ++unknownNamesSeenByHost;
        }

        hostFinished = true;
    });

    int unknownNamesSeenByEditor = 0;
    int messageRounds = 0;

    for (; messageRounds < minimumMessageRounds || ! hostFinished; ++messageRounds)
    {
        if (messageRounds % 4 == 3)
            library.savePreset (savedName);
        else
            library.loadNextPreset();

        library.refreshPresetList();

        if (! knownNames.contains (library.getCurrentPresetName()))
            ++unknownNamesSeenByEditor;
    }

    host.join();

    EXPECT_EQ (unknownNamesSeenByHost.load(), 0);
    EXPECT_EQ (unknownNamesSeenByEditor, 0);
    EXPECT_TRUE (knownNames.contains (library.getCurrentPresetName()));
    EXPECT_TRUE (folder.getChildFile (savedName + ".bw").existsAsFile());
}
