#pragma once

// Turns SIGTERM, SIGINT and SIGHUP (the terminal it was started from closing) into the quit
// request a desktop sends when a session ends, so the program saves its state and closes its
// window as if the close button had been pressed.
namespace QuitOnSignal
{
    // Call on the message thread, once the message loop exists; later calls do nothing.
    void install();
}
