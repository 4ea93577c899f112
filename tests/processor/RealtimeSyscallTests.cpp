// Proves that the audio thread makes no system call that can block: no file or pipe I/O,
// no sleep, no poll or select, no futex wait, no yield to the scheduler. The test binary
// defines these C library functions itself; each forwards to the real one found with
// dlsym (RTLD_NEXT, ...) and, only while the calling thread is being watched, counts the
// call under its name. Unwatched threads (every other test) only pay the forwarding.
// Allocation and pthread locking calls are counted by the real-time safety test.

#include "AudioTestSupport.h"
#include "Sanitizers.h"

#include <gtest/gtest.h>

#if ! defined(BRACKWATER_THREAD_SANITIZER) // the thread sanitizer must see every wait and sleep itself

 #include <dlfcn.h>
 #include <fcntl.h>
 #include <poll.h>
 #include <pthread.h>
 #include <sched.h>
 #include <semaphore.h>
 #include <sys/epoll.h>
 #include <sys/random.h>
 #include <sys/select.h>
 #include <sys/stat.h>
 #include <sys/syscall.h>
 #include <unistd.h>

 #include <array>
 #include <atomic>
 #include <condition_variable>
 #include <cstdarg>
 #include <cstdio>
 #include <ctime>
 #include <functional>
 #include <limits>
 #include <mutex>
 #include <thread>

namespace
{
    // Index into the name, count and pointer arrays, so the order must match blockingCallNames and
    // blockingCallCount must stay last.
    enum BlockingCall
    {
        openCall,
        openatCall,
        fopenCall,
        readCall,
        writeCall,
        closeCall,
        fsyncCall,
        statCall,
        stat64Call,
        accessCall,
        nanosleepCall,
        clockNanosleepCall,
        usleepCall,
        sleepCall,
        pollCall,
        ppollCall,
        selectCall,
        pselectCall,
        epollWaitCall,
        semTimedwaitCall,
        condClockwaitCall,
        syscallCall,
        schedYieldCall,
        getrandomCall,
        blockingCallCount
    };

    // Each name serves twice, as the symbol for dlsym and as the text in a failure message. The
    // array has a fixed size, so a forgotten name would still compile and leave a null pointer at
    // the end.
    constexpr std::array<const char*, blockingCallCount> blockingCallNames {
        "open", "openat", "fopen", "read", "write", "close", "fsync",
        "stat", "stat64", "access", "nanosleep", "clock_nanosleep", "usleep", "sleep",
        "poll", "ppoll", "select", "pselect", "epoll_wait", "sem_timedwait",
        "pthread_cond_clockwait", "syscall", "sched_yield", "getrandom"
    };

    // Local to this set of wrappers; the allocation and lock counters have a flag of their own,
    // and one watch does not switch on the other.
    thread_local bool watchingThisThread = false;
    std::array<std::atomic<int>, blockingCallCount> callCounts {};

    // Resolved on first use, without a function-local static whose guard could itself wait.
    std::array<std::atomic<void*>, blockingCallCount> realFunctions {};

    // Counts the call if this thread is watched and returns the address to forward to. Function
    // must be the exact pointer type of the named function, because the cast checks nothing.
    template <typename Function>
    Function realFunction (BlockingCall which) noexcept
    {
        if (watchingThisThread)
            callCounts[(size_t) which].fetch_add (1, std::memory_order_relaxed);

        void* real = realFunctions[(size_t) which].load (std::memory_order_acquire);

        if (real == nullptr)
        {
            // RTLD_NEXT looks past this binary, where the same name would lead back to the
            // wrapper. Two threads may resolve a name at the same time; both store the same
            // address.
            real = dlsym (RTLD_NEXT, blockingCallNames[(size_t) which]);
            realFunctions[(size_t) which].store (real, std::memory_order_release);
        }

        return reinterpret_cast<Function> (real);
    }

    template <typename Function, typename... Arguments>
    auto forward (BlockingCall which, Arguments... arguments) noexcept
    {
        // Counting happens inside realFunction, before the real call starts, so a call that fails
        // or waits for long is counted as well.
        return realFunction<Function> (which) (arguments...);
    }

    // The optional mode argument of open and openat is read only when the flags need it.
    mode_t modeArgument (int flags, va_list arguments)
    {
        // Read as unsigned int because that is the type in which a mode arrives through variable
        // arguments.
        return (flags & (O_CREAT | O_TMPFILE)) != 0 ? (mode_t) va_arg (arguments, unsigned int) : 0;
    }
}

extern "C"
{
    int open (const char* path, int flags, ...)
    {
        va_list arguments;
        va_start (arguments, flags);
        const auto mode = modeArgument (flags, arguments);
        va_end (arguments);
        // The mode is passed on in any case; the real function ignores it unless a file is to be
        // created. The pointer type keeps the "..." because a variadic function has to be called
        // as one.
        return forward<int (*) (const char*, int, ...)> (openCall, path, flags, mode);
    }

    int openat (int folder, const char* path, int flags, ...)
    {
        va_list arguments;
        va_start (arguments, flags);
        const auto mode = modeArgument (flags, arguments);
        va_end (arguments);
        return forward<int (*) (int, const char*, int, ...)> (openatCall, folder, path, flags, mode);
    }

    // glibc's stream functions reach the kernel by internal routes and not through the exported
    // open, so fopen needs a wrapper of its own.
    FILE* fopen (const char* path, const char* mode) { return forward<FILE* (*) (const char*, const char*)> (fopenCall, path, mode); }
    ssize_t read (int fd, void* data, size_t size) { return forward<ssize_t (*) (int, void*, size_t)> (readCall, fd, data, size); }
    ssize_t write (int fd, const void* data, size_t size) { return forward<ssize_t (*) (int, const void*, size_t)> (writeCall, fd, data, size); }
    int close (int fd) { return forward<int (*) (int)> (closeCall, fd); }
    int fsync (int fd) { return forward<int (*) (int)> (fsyncCall, fd); }

    // stat and stat64 are separate symbols, and which one a caller reaches depends on how it was
    // written or built, so both are counted.
    int stat (const char* path, struct stat* result) noexcept { return forward<int (*) (const char*, struct stat*)> (statCall, path, result); }
    int stat64 (const char* path, struct stat64* result) noexcept { return forward<int (*) (const char*, struct stat64*)> (stat64Call, path, result); }
    int access (const char* path, int mode) noexcept { return forward<int (*) (const char*, int)> (accessCall, path, mode); }

    // The sleeping functions are wrapped one by one, because a call made inside the C library,
    // such as from usleep to its own sleep routine, need not pass through these symbols.
    int nanosleep (const timespec* duration, timespec* remaining)
    {
        return forward<int (*) (const timespec*, timespec*)> (nanosleepCall, duration, remaining);
    }

    int clock_nanosleep (clockid_t clock, int flags, const timespec* duration, timespec* remaining)
    {
        return forward<int (*) (clockid_t, int, const timespec*, timespec*)> (clockNanosleepCall, clock, flags, duration, remaining);
    }

    int usleep (useconds_t microseconds) { return forward<int (*) (useconds_t)> (usleepCall, microseconds); }
    unsigned int sleep (unsigned int seconds) { return forward<unsigned int (*) (unsigned int)> (sleepCall, seconds); }

    int poll (pollfd* fds, nfds_t count, int timeout) { return forward<int (*) (pollfd*, nfds_t, int)> (pollCall, fds, count, timeout); }

    int ppoll (pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask)
    {
        return forward<int (*) (pollfd*, nfds_t, const timespec*, const sigset_t*)> (ppollCall, fds, count, timeout, mask);
    }

    int select (int count, fd_set* readable, fd_set* writable, fd_set* failed, timeval* timeout)
    {
        return forward<int (*) (int, fd_set*, fd_set*, fd_set*, timeval*)> (selectCall, count, readable, writable, failed, timeout);
    }

    int pselect (int count, fd_set* readable, fd_set* writable, fd_set* failed, const timespec* timeout, const sigset_t* mask)
    {
        return forward<int (*) (int, fd_set*, fd_set*, fd_set*, const timespec*, const sigset_t*)> (pselectCall, count, readable,
                                                                                                    writable, failed, timeout, mask);
    }

    int epoll_wait (int epoll, epoll_event* events, int count, int timeout)
    {
        return forward<int (*) (int, epoll_event*, int, int)> (epollWaitCall, epoll, events, count, timeout);
    }

    int sem_timedwait (sem_t* semaphore, const timespec* deadline)
    {
        return forward<int (*) (sem_t*, const timespec*)> (semTimedwaitCall, semaphore, deadline);
    }

    // The standard library's timed waits on a steady clock can arrive here instead of at
    // pthread_cond_timedwait; the control test below gets here through
    // condition_variable::wait_for.
    int pthread_cond_clockwait (pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock, const timespec* deadline)
    {
        return forward<int (*) (pthread_cond_t*, pthread_mutex_t*, clockid_t, const timespec*)> (condClockwaitCall, condition,
                                                                                                 mutex, clock, deadline);
    }

    // Covers the futex waits that std::atomic::wait and friends make without the C library.
    long syscall (long number, ...) noexcept
    {
        va_list arguments;
        va_start (arguments, number);
        // The wrapper cannot tell how many arguments a given call number has, so it passes on six,
        // the most that a Linux system call takes. They must be read in order, since each va_arg
        // moves on to the next.
        std::array<long, 6> a {};

        for (auto& argument : a)
            argument = va_arg (arguments, long);

        va_end (arguments);
        return forward<long (*) (long, ...)> (syscallCall, number, a[0], a[1], a[2], a[3], a[4], a[5]);
    }

    int sched_yield() noexcept { return forward<int (*)()> (schedYieldCall); }

    ssize_t getrandom (void* data, size_t size, unsigned int flags)
    {
        return forward<ssize_t (*) (void*, size_t, unsigned int)> (getrandomCall, data, size, flags);
    }
}

namespace
{
    using namespace AudioTestSupport;

    // What the watched code called between construction and stop().
    struct Watch
    {
        Watch()
        {
            // Cleared before the flag goes up, so that the counts belong to this watch alone. All
            // watches share the same counters and must not overlap.
            for (auto& count : callCounts)
                count = 0;

            watchingThisThread = true;
        }

        // Keeps the thread from staying watched if the work throws before stop().
        ~Watch() { watchingThisThread = false; }

        void stop() { watchingThisThread = false; }

        // Lists the functions that were called in enum order, for example "open x1", "close x1",
        // and leaves out those with a count of zero. An empty list means a quiet run. Call it
        // after stop(), as it reads the shared counters and builds strings.
        juce::StringArray callsMade() const
        {
            juce::StringArray made;

            for (size_t i = 0; i < callCounts.size(); ++i)
                if (const auto count = callCounts[i].load(); count > 0)
                    made.add (juce::String (blockingCallNames[i]) + " x" + juce::String (count));

            return made;
        }
    };

    // The caller creates the function object before the watch begins, and the list is built after
    // it ends, so just the work itself is measured.
    juce::StringArray callsMadeBy (const std::function<void()>& work)
    {
        Watch watch;
        work();
        watch.stop();
        return watch.callsMade();
    }

    // Length of the buffer in WatchedHost and so the upper limit for the blocks cut from it.
    constexpr int largestBlock = 4096;

    // A host-like driver: buffers made before anything is watched, a transport that can
    // report a tempo or nothing, and one watched processBlock call at a time.
    struct WatchedHost
    {
        explicit WatchedHost (int numChannels)
            : processor (makeProcessor (numChannels)),
              audio (noise (numChannels, largestBlock, 31, 0.8f))
        {
        }

        // Runs unwatched: preparation may open, read or wait as it likes, and just processBlock is
        // held to the rule.
        void prepare (double sampleRate, int blockSize)
        {
            processor->prepareToPlay (sampleRate, blockSize);
        }

        void setTransport (HostReport report, double tempo = 120.0)
        {
            // The member is assigned in place and keeps its address; it is then attached again so
            // that a changed kind of report takes effect on the processor.
            playHead = FakePlayHead (report, tempo);
            playHead.attachTo (*processor);
        }

        juce::StringArray processWatched (int numSamples)
        {
            // A view onto the start of audio, made outside the watch. numSamples must not exceed
            // largestBlock, and since processing is in place, the samples carry over from one call
            // to the next.
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), 0, numSamples);
            return callsMadeBy ([&] { processor->processBlock (block, midi); });
        }

        std::unique_ptr<BrackwaterAudioProcessor> processor;
        juce::AudioBuffer<float> audio;
        juce::MidiBuffer midi;
        // Not attached until setTransport is called for the first time, so a new host processes
        // without any play head from here.
        FakePlayHead playHead { HostReport::noPlayHead };
    };

    void expectNoBlockingCalls (const juce::StringArray& calls, const juce::String& during)
    {
        // A failure message names the functions that were called and how often, which is the
        // quickest hint to the code responsible.
        EXPECT_TRUE (calls.isEmpty()) << "during " << during << ": " << calls.joinIntoString (", ");
    }
}

//==============================================================================
// The negative control: each watched call is seen, whichever way the code reaches it.
TEST (RealtimeSyscalls, WatchSeesEveryKindOfBlockingCall)
{
    // Created before the watch starts, so that the file calls made here do not count for any entry
    // below.
    const juce::File scratch = juce::File::createTempFile ("syscall-watch");
    ASSERT_TRUE (scratch.replaceWithText ("x"));

    std::mutex mutex;
    std::condition_variable condition;
    sem_t semaphore;
    // Starts at zero, so a wait on it cannot succeed at once and has to use its deadline.
    sem_init (&semaphore, 0, 0);

    // Each entry pairs the name that must appear in the report with code that leads to it. Some
    // call the function directly, others go through JUCE or the standard library: "nanosleep" is
    // listed twice, once for each.
    const std::vector<std::pair<const char*, std::function<void()>>> calls {
        { "open", [] { ::close (::open ("/dev/null", O_RDONLY)); } },
        { "fopen", [] { std::fclose (std::fopen ("/dev/null", "r")); } },
        { "read", [&] { (void) scratch.loadFileAsString(); } },
        { "write", [] { const int fd = ::open ("/dev/null", O_WRONLY); (void) ::write (fd, "x", 1); ::close (fd); } },
        { "close", [] { ::close (::open ("/dev/null", O_RDONLY)); } },
        { "stat64", [&] { (void) scratch.existsAsFile(); } },
        { "access", [&] { (void) scratch.hasWriteAccess(); } },
        { "nanosleep", [] { std::this_thread::sleep_for (std::chrono::microseconds (1)); } },
        { "nanosleep", [] { juce::Thread::sleep (1); } },
        { "usleep", [] { ::usleep (1); } },
        { "poll", [] { ::poll (nullptr, 0, 0); } },
        { "select", [] { timeval zero {}; ::select (0, nullptr, nullptr, nullptr, &zero); } },
        { "sem_timedwait", [&] { timespec past {}; sem_timedwait (&semaphore, &past); } },
        { "pthread_cond_clockwait", [&] { std::unique_lock<std::mutex> lock (mutex); condition.wait_for (lock, std::chrono::microseconds (1)); } },
        { "syscall", [] { ::syscall (SYS_gettid); } },
        { "sched_yield", [] { juce::Thread::yield(); } },
        { "getrandom", [] { char bytes[4]; (void) getrandom (bytes, sizeof (bytes), GRND_NONBLOCK); } },
    };

    for (const auto& [name, call] : calls)
    {
        const auto made = callsMadeBy (call);
        // Further calls may appear beside the expected one. The "write" entry, for example,
        // reports "open x1 write x1 close x1". As this is an expectation and not an assertion, the
        // loop runs to its end and the cleanup below is reached.
        EXPECT_TRUE (made.joinIntoString (" ").contains (name)) << name << " not seen; saw: " << made.joinIntoString (", ");
    }

    sem_destroy (&semaphore);
    scratch.deleteFile();
}

TEST (RealtimeSyscalls, UnwatchedThreadsAreNotCounted)
{
    // This thread is watched while the new one sleeps, opens and closes. The new thread has its
    // own flag, which starts as false, so the list must stay empty. Starting and joining a thread
    // must not reach a wrapped function on the watched side either.
    Watch watch;
    std::thread ([] { juce::Thread::sleep (1); ::close (::open ("/dev/null", O_RDONLY)); }).join();
    watch.stop();
    EXPECT_TRUE (watch.callsMade().isEmpty()) << watch.callsMade().joinIntoString (", ");
}

//==============================================================================
TEST (RealtimeSyscalls, UnpreparedProcessingMakesNoBlockingCall)
{
    // prepare() is left out on purpose: a host may process before preparing, and that path must
    // not block either.
    WatchedHost host (2);
    expectNoBlockingCalls (host.processWatched (512), "a block before any preparation");
}

TEST (RealtimeSyscalls, EveryAudioPathMakesNoBlockingCall)
{
    const double sampleRates[] { 48000.0, 44100.0, 192000.0 };
    // Five sizes against six transports repeat after 30 steps. The sweep takes 16 parameters * 3
    // positions = 48 steps, so each size meets each kind of transport at least once.
    const int blockSizes[] { 512, 0, 1, largestBlock, 333 };
    const float positions[] { 0.0f, 1.0f, 0.5f };
    const std::pair<HostReport, double> transports[] {
        { HostReport::tempo, 120.0 }, { HostReport::noPlayHead, 0.0 }, { HostReport::noPosition, 0.0 }, { HostReport::noTempo, 0.0 }, { HostReport::tempo, 0.0 }, { HostReport::tempo, std::numeric_limits<double>::quiet_NaN() }
    };

    for (const int numChannels : { 2, 1 })
    {
        WatchedHost host (numChannels);
        const auto layout = juce::String (numChannels) + " channels";

        for (const double sampleRate : sampleRates)
        {
            // Preparing again and again on the same processor checks the first block after a
            // change of rate. The last rate, 192000 Hz, stays in force for the sweep below.
            host.prepare (sampleRate, largestBlock);
            expectNoBlockingCalls (host.processWatched (512), "the first block after preparing at " + juce::String (sampleRate) + ", " + layout);
        }

        // Drives sync, transport and block size together. At step 7 sync is on (7 % 2 = 1), there
        // is no play head (7 % 6 = 1) and the block has one frame (7 % 5 = 2).
        int step = 0;

        for (auto* parameter : host.processor->getParameters())
        {
            // A cast to a reference throws for a parameter without an ID instead of giving a null
            // pointer.
            const auto id = dynamic_cast<juce::AudioProcessorParameterWithID&> (*parameter).paramID;

            for (const float position : positions)
            {
                parameter->setValueNotifyingHost (position);

                // Sync flips mid-stream under every other parameter's sweep, against each kind of transport.
                setParameter (*host.processor, "sync", (float) (step % 2));
                const auto [report, tempo] = transports[(size_t) step % std::size (transports)];
                host.setTransport (report, tempo);

                // step moves on here, after its last use in this round; moving it earlier would
                // pair the block size with the next transport.
                const auto blockSize = blockSizes[(size_t) step++ % std::size (blockSizes)];
                expectNoBlockingCalls (host.processWatched (blockSize), id + " at " + juce::String (position) + ", " + layout);
            }
        }

        // Written past the range handling so that the NaN reaches processBlock, together with an
        // infinite sample at frame 7, inside the 512 frames processed next.
        host.processor->apvts.getRawParameterValue ("feedback")->store (std::numeric_limits<float>::quiet_NaN());
        host.audio.setSample (0, 7, std::numeric_limits<float>::infinity());
        expectNoBlockingCalls (host.processWatched (512), "non-finite input and parameter values, " + layout);
    }
}

#endif
