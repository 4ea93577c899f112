#pragma once

// Turns SIGTERM and SIGINT into the quit request a desktop sends when a session ends, so the
// program saves its state and closes its window as if the close button had been pressed.
namespace QuitOnSignal
{
    // Call on the message thread, once the message loop exists; later calls do nothing.
    void install();
}
