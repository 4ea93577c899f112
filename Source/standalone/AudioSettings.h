#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

namespace juce
{
    class StandalonePluginHolder;
}

// The standalone program's audio settings: the audio system, the devices, their rate, buffer
// and channels, and below them the switch that keeps the input muted. An effect that takes and
// makes no MIDI offers no MIDI devices.
class AudioSettingsPanel : public juce::Component,
                           private juce::ComponentListener
{
public:
    // muteInput is the program's own value, shared with its banner; the switch shows only when
    // the input could feed back into the output.
    AudioSettingsPanel (juce::AudioDeviceManager& deviceManager,
                        int maxInputChannels,
                        int maxOutputChannels,
                        juce::Value& muteInput,
                        bool offerMuteSwitch);
    ~AudioSettingsPanel() override;

    juce::AudioDeviceSelectorComponent& getDeviceSelector() { return deviceSelector; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    // The selector sets its own height from the options the chosen device has; the panel
    // grows and shrinks with it.
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void fitAroundSelector();
    int muteSectionHeight() const;

    juce::AudioDeviceSelectorComponent deviceSelector;
    juce::ToggleButton muteSwitch { "Mute the input" };
    juce::Label muteHint;
    bool offersMuteSwitch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSettingsPanel)
};

namespace AudioSettings
{
    // The title of the dialog, and of the menu item that opens it.
    inline constexpr const char* title = "Audio Settings";

    // Opens the dialog for the program's devices and its plug-in; it closes on Escape.
    void show (juce::StandalonePluginHolder& holder);
}
