#include "standalone/NoDeviceNotice.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <cstdio>

namespace
{
    constexpr int bannerHeight = 30;
    constexpr int checkIntervalMs = 500;

    const juce::String message { "No audio device could be opened, so there is no sound. "
                                 "Choose one under Options (top left) > Audio/MIDI Settings... or click here." };

    class Banner : public juce::Component
    {
    public:
        Banner()
        {
            setInterceptsMouseClicks (true, false);
            setMouseCursor (juce::MouseCursor::PointingHandCursor);
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xfff2c14e));
            g.setColour (juce::Colours::black);
            g.setFont (juce::Font (14.0f));
            g.drawFittedText (message, getLocalBounds().reduced (8, 2), juce::Justification::centredLeft, 2);
        }

        void mouseUp (const juce::MouseEvent&) override
        {
            if (auto* holder = juce::StandalonePluginHolder::getInstance())
                holder->showAudioSettingsDialog();
        }
    };

    // Looks at the device now and then: the device can fail, or be chosen, at any time.
    class Watcher : public juce::Timer, public juce::DeletedAtShutdown
    {
    public:
        Watcher() { startTimer (checkIntervalMs); }
        ~Watcher() override;

        void timerCallback() override
        {
            auto* window = standaloneWindow();

            if (window == nullptr)
                return;

            const auto noDevice = window->getDeviceManager().getCurrentAudioDevice() == nullptr;

            if (noDevice && ! toldOnTerminal)
            {
                std::fprintf (stderr, "Brackwater: no audio device could be opened; choose one in the window "
                                      "under Options > Audio/MIDI Settings...\n");
                toldOnTerminal = true;
            }

            if (banner.getParentComponent() != window)
                window->Component::addChildComponent (banner);

            if (auto* content = window->getContentComponent())
                banner.setBounds (content->getBoundsInParent().removeFromBottom (bannerHeight));

            banner.setVisible (noDevice);

            if (noDevice)
                banner.toFront (false);
        }

    private:
        static juce::StandaloneFilterWindow* standaloneWindow()
        {
            auto& desktop = juce::Desktop::getInstance();

            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* window = dynamic_cast<juce::StandaloneFilterWindow*> (desktop.getComponent (i)))
                    return window;

            return nullptr;
        }

        Banner banner;
        bool toldOnTerminal = false;
    };

    Watcher* watcher = nullptr;

    Watcher::~Watcher()
    {
        stopTimer();
        watcher = nullptr;
    }
}

namespace NoDeviceNotice
{
    void watch()
    {
        if (watcher == nullptr)
            watcher = new Watcher();
    }
}
