/*
 * Sends an empty client message to a window over a separate X connection, opened on construction
 * and closed on destruction.
 */
#include "lv2/XEventWaker.h"

#include <X11/Xlib.h>

#include <cstdint>

struct XEventWaker::Connection
{
    // Declared before the atom, whose initialiser reads it.
    Display* display = XOpenDisplay (nullptr);
    Atom meaningless = display != nullptr ? XInternAtom (display, "BRACKWATER_WAKE", False) : None;

    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
};

XEventWaker::XEventWaker()
    : connection (std::make_unique<Connection>())
{}

XEventWaker::~XEventWaker() = default;

void XEventWaker::wake (void* window) noexcept
{
    if (connection->display == nullptr || window == nullptr)
        return;

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window) reinterpret_cast<std::uintptr_t> (window);
    event.xclient.message_type = connection->meaningless;
    event.xclient.format = 32;
    // With no event mask, the event goes to the client that created the window.
    XSendEvent (connection->display, event.xclient.window, False, NoEventMask, &event);
    // Without the flush the event could wait in Xlib's output buffer.
    XFlush (connection->display);
}
