#pragma once

#include <functional>

// JUCE's message thread inside a host that has none of ours: a thread of the module's own that
// runs JUCE's dispatch loop while any plug-in instance or editor of this module exists. The
// processor, its editor and their timers live there; a host thread that needs them waits for
// the work to be done there.
namespace MessageThread
{
    // Keeps the thread running while it exists: the first holder starts it, the last one
    // stops it, so nothing of JUCE's is left running when the host unloads the module.
    class Holder
    {
    public:
        Holder();
        ~Holder();

        Holder (const Holder&) = delete;
        Holder& operator= (const Holder&) = delete;
    };

    // Runs the work on the message thread and returns when it is done; runs it at once when
    // called on the message thread. Only while a holder exists.
    void run (const std::function<void()>& work);
}
