#pragma once

#include <stdexcept>

// The signals that ask a command-line tool to stop: SIGINT (Ctrl-C), SIGTERM and SIGHUP.
// They are only noted when they come; the work in hand stops at its next check and unwinds,
// so that whatever removes its half-written files runs as for any other failure. A second
// signal of the same kind ends the process at once.
namespace Interruption
{
    class Stopped : public std::runtime_error
    {
    public:
        explicit Stopped (int signalNumber);

        int getSignal() const { return signalNumber; }

        // 128 and the signal's number, as a shell reports a process the signal ended.
        int exitCode() const { return 128 + signalNumber; }

    private:
        int signalNumber;
    };

    // Also ignores SIGPIPE, so that a closed pipe shows as a write error.
    void catchStopSignals();

    // The signal that came, or 0 while none has.
    int signalReceived();

    // Throws Stopped once one of the signals has come.
    void stopIfAsked();
}
