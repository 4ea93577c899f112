#include "standalone/QuitOnSignal.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    // A signal handler may do almost nothing safely; writing one byte into a pipe is enough
    // to wake the message loop, which does the real work.
    int wakeUpPipe[2] { -1, -1 };

    void onSignal (int)
    {
        const auto savedErrno = errno;
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write (wakeUpPipe[1], &byte, 1);
        errno = savedErrno;
    }

    void onWakeUp (int readEnd)
    {
        char bytes[64];

        while (::read (readEnd, bytes, sizeof (bytes)) > 0)
        {
        }

        if (auto* application = juce::JUCEApplicationBase::getInstance())
            application->systemRequestedQuit();
    }
}

namespace QuitOnSignal
{
    void install()
    {
        if (wakeUpPipe[0] >= 0 || ::pipe2 (wakeUpPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;

        juce::LinuxEventLoop::registerFdCallback (wakeUpPipe[0], onWakeUp);

        struct sigaction action
        {};
        action.sa_handler = onSignal;
        sigemptyset (&action.sa_mask);
        action.sa_flags = SA_RESTART;

        for (const auto signalNumber : { SIGTERM, SIGINT })
            sigaction (signalNumber, &action, nullptr);

        // The terminal the program was started from has closed. Started under nohup, which
        // means to outlive the terminal, the program keeps the signal ignored.
        struct sigaction hangUp
        {};

        if (sigaction (SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN)
            sigaction (SIGHUP, &action, nullptr);
    }
}
