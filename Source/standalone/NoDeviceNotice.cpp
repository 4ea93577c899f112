/*
 * Polls the standalone window's audio device and shows a clickable strip in the title bar while
 * there is none. watch creates one Watcher, whose timer finds the window, attaches the banner to
 * it and then updates the banner's place and visibility on each tick. Between ticks, a component
 * listener refits the banner when the window changes size. A click opens the audio settings, and
 * the first tick that finds a device open hides the banner again.
 */
#include "standalone/NoDeviceNotice.h"
#include "standalone/AudioSettings.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <cstdio>

namespace
{
    constexpr int checkIntervalMs = 500;
    constexpr int buttonGap = 6;

    const juce::String message { "No audio device could be opened: no sound. Click here, or Options > Audio Settings..." };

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
            g.setFont (juce::Font (13.0f));
            // Kept to one line, squeezed to no less than 80% of its width before it is cut short.
            g.drawFittedText (message, getLocalBounds().reduced (6, 0), juce::Justification::centredLeft, 1, 0.8f);
        }

        void mouseUp (const juce::MouseEvent&) override
        {
            AudioSettings::show();
        }
    };

    // Looks at the device now and then: the device can fail, or be chosen, at any time. The
    // window changes size with the zoom, so the banner follows it as well.
    class Watcher : public juce::Timer,
                    public juce::DeletedAtShutdown,
                    private juce::ComponentListener
    {
    public:
        // The first look comes one interval after creation, not at once.
        Watcher() { startTimer (checkIntervalMs); }
        // Defined further down because it clears the watcher pointer, which is declared after this
        // class.
        ~Watcher() override;

        void timerCallback() override
        {
            // Looked up afresh on each tick, since the window may not exist yet or may have gone.
            auto* window = standaloneWindow();

            if (window == nullptr)
                return;

            const auto noDevice = window->getDeviceManager().getCurrentAudioDevice() == nullptr;

            // The terminal is told once per Watcher; later losses of the device show only in the
            // banner.
            if (noDevice && ! toldOnTerminal)
            {
                std::fprintf (stderr, "Brackwater: no audio device could be opened; choose one in the window "
                                      "under Options > Audio Settings...\n");
                toldOnTerminal = true;
            }

            // Once the banner is attached this is false, so the listener is not added again on
            // each tick.
            if (banner.getParentComponent() != window)
            {
                // ResizableWindow hides addChildComponent to steer children into its content; the
                // qualified call puts the banner on the window itself, where the title bar is.
                window->Component::addChildComponent (banner);
                window->addComponentListener (this);
            }

            banner.setBounds (NoDeviceNotice::bannerArea (*window));
            banner.setVisible (noDevice);

            // Raised above its siblings without taking the keyboard focus.
            if (noDevice)
                banner.toFront (false);
        }

    private:
        void componentMovedOrResized (juce::Component& window, bool, bool wasResized) override
        {
            // The bounds are relative to the window, so a mere move changes nothing.
            if (wasResized)
                if (auto* documentWindow = dynamic_cast<juce::DocumentWindow*> (&window))
                    banner.setBounds (NoDeviceNotice::bannerArea (*documentWindow));
        }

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

        // The banner has no parent if the window went first, and then there is no listener to
        // remove.
        if (auto* window = banner.getParentComponent())
            window->removeComponentListener (this);

        watcher = nullptr;
    }
}

namespace NoDeviceNotice
{
    void watch()
    {
        // Nothing here deletes the Watcher: as a DeletedAtShutdown object it is destroyed by JUCE,
        // and its destructor resets this pointer.
        if (watcher == nullptr)
            watcher = new Watcher();
    }

    juce::Rectangle<int> bannerArea (juce::DocumentWindow& window)
    {
        const auto titleBar = window.getTitleBarArea();
        auto left = titleBar.getX();
        auto right = titleBar.getRight();

        // The buttons at either end stay clear: the window's own and the program's Options.
        for (auto* child : window.getChildren())
        {
            const auto bounds = child->getBounds();

            // The banner is itself a child of the window but no button, so it never narrows its
            // own area.
            if (dynamic_cast<juce::Button*> (child) == nullptr || ! child->isVisible() || ! bounds.intersects (titleBar))
                continue;

            // With a title bar from 0 to 800, a button spanning 6 to 66 moves left to 72, and one
            // starting at 700 moves right to 694, leaving 622.
            if (bounds.getCentreX() > titleBar.getCentreX())
                right = juce::jmin (right, bounds.getX() - buttonGap);
            else
                left = juce::jmax (left, bounds.getRight() + buttonGap);
        }

        // When the buttons leave no room the width becomes 0, not negative.
        return { left, titleBar.getY(), juce::jmax (0, right - left), titleBar.getHeight() };
    }
}
