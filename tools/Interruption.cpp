#include "Interruption.h"

#include <csignal>
#include <cstring>
#include <string>

namespace
{
    volatile std::sig_atomic_t receivedSignal = 0;

    void noteSignal (int signalNumber)
    {
        receivedSignal = signalNumber;
    }

    std::string describe (int signalNumber)
    {
        return std::string ("stopped by SIG") + sigabbrev_np (signalNumber) + " (" + strsignal (signalNumber) + ")";
    }
}

namespace Interruption
{
    Stopped::Stopped (int signal)
        : std::runtime_error (describe (signal)),
          signalNumber (signal)
    {
    }

    void catchStopSignals()
    {
        struct sigaction action
        {};

        // Without SA_RESTART, a read that waits on a stalled pipe returns early when the signal
        // lands on the thread that reads; when it lands on another of JUCE's threads, the
        // render stops at its next block, once input comes or the pipe closes.
        action.sa_handler = noteSignal;
        action.sa_flags = SA_RESETHAND;
        sigemptyset (&action.sa_mask);

        for (const auto signalNumber : { SIGINT, SIGTERM, SIGHUP })
            sigaction (signalNumber, &action, nullptr);

        // A reader of standard output that goes away is a failed write to report, and to
        // clean up after, not a reason to die on the spot.
        std::signal (SIGPIPE, SIG_IGN);
    }

    int signalReceived()
    {
        return receivedSignal;
    }

    void stopIfAsked()
    {
        if (const auto signalNumber = signalReceived(); signalNumber != 0)
            throw Stopped (signalNumber);
    }
}
