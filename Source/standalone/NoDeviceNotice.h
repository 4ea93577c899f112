#pragma once

#include "standalone/WarningBanner.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

// A banner for as long as no audio device is open: the program is silent then, and the banner
// says so and where to choose a device. It sits in the window's title bar, between the Options
// button and the window's own buttons, so it covers nothing of the editor at any zoom.
namespace NoDeviceNotice
{
    // Where the banner goes in a window: its title bar, less the buttons in it.
    juce::Rectangle<int> bannerArea (juce::DocumentWindow& window);

    // Looks at the device now and then, since the device can fail, or be chosen, at any time,
    // and shows itself while there is none. Started from a terminal, the program says so there
    // too, once. A click opens the audio settings.
    class Banner : public WarningBanner,
                   private juce::Timer
    {
    public:
        Banner (juce::AudioDeviceManager& devices, std::function<void()> openAudioSettings);
        ~Banner() override;

        void mouseUp (const juce::MouseEvent& event) override;

    private:
        void timerCallback() override;

        juce::AudioDeviceManager& deviceManager;
        std::function<void()> onClick;
        bool toldOnTerminal = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Banner)
    };
}
