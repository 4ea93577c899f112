#pragma once

// A banner across the standalone program's window for as long as no audio device is open:
// the program is silent then, and the banner says so and where to choose a device.
namespace NoDeviceNotice
{
    // Call on the message thread; later calls do nothing. The banner goes when JUCE shuts down.
    void watch();
}
