#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

// The standalone program's audio settings: the device, its rate, buffer and channels, and the
// switch that keeps the input muted. An effect that takes and makes no MIDI offers no MIDI
// devices, which JUCE's own dialog always lists.
class AudioSettingsPanel : public juce::Component
{
public:
    // muteInput is the program's own value, shared with its banner; the switch shows only when
    // the input could feed back into the output.
    AudioSettingsPanel (juce::AudioDeviceManager& deviceManager,
                        int maxInputChannels,
                        int maxOutputChannels,
                        juce::Value& muteInput,
                        bool offerMuteSwitch);

    juce::AudioDeviceSelectorComponent& getDeviceSelector() { return deviceSelector; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

private:
    int muteRowHeight() const;
    void fitToSelector();

    juce::AudioDeviceSelectorComponent deviceSelector;
    juce::ToggleButton muteButton { "Mute audio input" };
    juce::Label muteLabel { {}, "Feedback Loop:" };
    bool offersMuteSwitch;
    bool laying = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSettingsPanel)
};

namespace AudioSettings
{
    // The title of the dialog, and of the menu item that opens it.
    inline constexpr const char* title = "Audio Settings";

    // Opens the dialog for the running standalone program; does nothing in a plug-in.
    void show();
}
