#pragma once

// Counts the allocations and the locks a thread makes while it is watched. A program that
// compiles RealtimeWatch.cpp replaces the global allocation functions and the pthread locking
// calls with versions that forward to the real ones and, only while the calling thread is
// watched, count the call. Nothing else is affected: unwatched, the replacements just forward.
// They stand in for the C library's in every module the program loads as well.

#include "Sanitizers.h"

#include <atomic>

#if defined(BRACKWATER_ADDRESS_SANITIZER) || defined(BRACKWATER_THREAD_SANITIZER)
 #define BRACKWATER_REPLACES_MALLOC 0
#else
 #define BRACKWATER_REPLACES_MALLOC 1
#endif

#if defined(BRACKWATER_THREAD_SANITIZER)
 #define BRACKWATER_INTERCEPTS_LOCKS 0 // the thread sanitizer must see every lock itself
#else
 #define BRACKWATER_INTERCEPTS_LOCKS 1
#endif

namespace RealtimeWatch
{
    // What the watched code did since the last watch began.
    extern std::atomic<int> heapCalls;
    extern std::atomic<int> lockCalls;

    // Watches the thread that makes it, until it is stopped or destroyed.
    struct Watch
    {
        Watch();
        ~Watch();
        Watch (const Watch&) = delete;
        Watch& operator= (const Watch&) = delete;

        void stop();
    };
}
