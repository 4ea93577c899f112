#pragma once

#include <memory>

// JUCE reads its X connection only when the connection's socket has something new to read, but
// its own drawing reads the socket too and leaves what arrived meanwhile (a click, say) in
// Xlib's queue, where nothing fetches it until the next event comes in. In a standalone program
// another event comes soon; in a host's window nothing else may happen. So on every idle call
// from the host the editor's window is sent an event of no meaning from a connection of our
// own, which has JUCE read its queue.
class XEventWaker
{
public:
    XEventWaker();
    ~XEventWaker();

    void wake (void* window) noexcept;

    XEventWaker (const XEventWaker&) = delete;
    XEventWaker& operator= (const XEventWaker&) = delete;

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};
