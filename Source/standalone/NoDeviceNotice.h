#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A banner for as long as no audio device is open: the program is silent then, and the banner
// says so and where to choose a device. It sits in the window's title bar, between the Options
// button and the window's own buttons, so it covers nothing of the editor at any zoom.
namespace NoDeviceNotice
{
    // Call on the message thread; later calls do nothing. The banner goes when JUCE shuts down.
    void watch();

    // Where the banner goes in a window: its title bar, less the buttons in it.
    juce::Rectangle<int> bannerArea (juce::DocumentWindow& window);
}
