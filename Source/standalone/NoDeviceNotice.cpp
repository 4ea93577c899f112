/*
 * Polls the audio device manager on a timer and shows or hides a title-bar banner to match. The
 * banner starts hidden, so it can first appear at a timer tick about half a second after
 * construction. It doesn't place itself: the window sets its bounds from bannerArea whenever it is
 * laid out.
 */
#include "standalone/NoDeviceNotice.h"

#include <cstdio>

namespace
{
    constexpr int checkIntervalMs = 500;
    constexpr int buttonGap = 6;

    const juce::String message { "No audio device could be opened: no sound. Click here, or Options > Audio Settings..." };
}

namespace NoDeviceNotice
{
    juce::Rectangle<int> bannerArea (juce::DocumentWindow& window)
    {
        const auto titleBar = window.getTitleBarArea();
        auto left = titleBar.getX();
        auto right = titleBar.getRight();

        // The buttons at either end stay clear: the window's own and the program's Options.
        for (auto* child : window.getChildren())
        {
            const auto bounds = child->getBounds();

            if (dynamic_cast<juce::Button*> (child) == nullptr || ! child->isVisible() || ! bounds.intersects (titleBar))
                continue;

            // With a title bar from 0 to 800, a button starting at 740 pulls the right limit to
            // 734, and one ending at 61 pushes the left limit to 67.
            if (bounds.getCentreX() > titleBar.getCentreX())
                right = juce::jmin (right, bounds.getX() - buttonGap);
            else
                left = juce::jmax (left, bounds.getRight() + buttonGap);
        }

        // In a narrow window the two limits can cross; the width then becomes 0 rather than
        // negative.
        return { left, titleBar.getY(), juce::jmax (0, right - left), titleBar.getHeight() };
    }

    Banner::Banner (juce::AudioDeviceManager& devices, std::function<void()> openAudioSettings)
        : WarningBanner (message),
          deviceManager (devices),
          onClick (std::move (openAudioSettings))
    {
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        setVisible (false);
        startTimer (checkIntervalMs);
    }

    Banner::~Banner()
    {
        stopTimer();
    }

    void Banner::mouseUp (const juce::MouseEvent&)
    {
        if (onClick != nullptr)
            onClick();
    }

    void Banner::timerCallback()
    {
        const auto noDevice = deviceManager.getCurrentAudioDevice() == nullptr;

        // The flag is not cleared when a device returns, so a second loss shows the banner again
        // but prints nothing.
        if (noDevice && ! toldOnTerminal)
        {
            std::fprintf (stderr, "Brackwater: no audio device could be opened; choose one in the window "
                                  "under Options > Audio Settings...\n");
            toldOnTerminal = true;
        }

        setVisible (noDevice);

        // Raises the banner above its siblings without taking the keyboard focus.
        if (noDevice)
            toFront (false);
    }
}
