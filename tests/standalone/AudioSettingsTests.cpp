#include "EditorTestSupport.h"
#include "standalone/AudioSettings.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    // Every text the panel shows on its labels and buttons, however deep.
    juce::StringArray textsIn (juce::Component& root)
    {
        juce::StringArray texts;
        std::function<void (juce::Component&)> visit = [&] (juce::Component& component) {
            if (auto* label = dynamic_cast<juce::Label*> (&component))
                texts.add (label->getText());

            if (auto* button = dynamic_cast<juce::Button*> (&component))
                texts.add (button->getButtonText());

            for (auto* child : component.getChildren())
                visit (*child);
        };

        visit (root);
        return texts;
    }

    juce::ToggleButton* muteSwitchIn (juce::Component& root)
    {
        for (auto* child : root.getChildren())
            if (auto* toggle = dynamic_cast<juce::ToggleButton*> (child); toggle != nullptr && toggle->getButtonText() == "Mute the input")
                return toggle;

        return nullptr;
    }
}

// An effect that takes no MIDI offers no MIDI inputs and no MIDI output; JUCE's own dialog
// listed the inputs as "Active MIDI inputs".
TEST (StandaloneAudioSettings, OffersNoMidiDevices)
{
    juce::AudioDeviceManager devices;
    juce::Value muted { true };
    AudioSettingsPanel panel (devices, 2, 2, muted, true);

    EXPECT_EQ (panel.getDeviceSelector().getMidiInputSelectorListBox(), nullptr);

    const auto texts = textsIn (panel);
    EXPECT_TRUE (texts.contains ("Mute the input")) << texts.joinIntoString (" | ").toStdString();

    for (const auto& text : texts)
        EXPECT_FALSE (text.containsIgnoreCase ("MIDI")) << text;
}

// The switch is the program's own value, which its banner follows; it shows only where the
// input could feed back into the output.
TEST (StandaloneAudioSettings, MuteSwitchIsTheProgramsValue)
{
    juce::AudioDeviceManager devices;
    juce::Value muted { true };

    {
        AudioSettingsPanel panel (devices, 2, 2, muted, true);
        auto* toggle = muteSwitchIn (panel);
        ASSERT_NE (toggle, nullptr);
        EXPECT_TRUE (toggle->isVisible());
        EXPECT_TRUE (toggle->getToggleState());

        toggle->triggerClick();
        EditorTestSupport::dispatchPendingMessages();
        EXPECT_FALSE ((bool) muted.getValue());
    }

    AudioSettingsPanel withoutSwitch (devices, 0, 2, muted, false);
    auto* toggle = muteSwitchIn (withoutSwitch);
    EXPECT_TRUE (toggle == nullptr || ! toggle->isVisible());
}

// The program is built with JACK beside ALSA; whether a JACK server runs is found when the
// devices are scanned.
TEST (StandaloneAudioSettings, OffersJackBesideAlsa)
{
    juce::AudioDeviceManager devices;
    juce::StringArray types;

    for (auto* type : devices.getAvailableDeviceTypes())
        types.add (type->getTypeName());

    EXPECT_TRUE (types.contains ("JACK")) << types.joinIntoString (", ").toStdString();
    EXPECT_TRUE (types.contains ("ALSA")) << types.joinIntoString (", ").toStdString();
}
