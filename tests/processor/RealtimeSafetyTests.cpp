// Proves that the audio thread neither allocates nor locks. The test binary replaces the
// global allocation functions and the pthread locking calls with versions that forward to
// the real ones and, only while the calling thread is being watched, count the call. No
// other test is affected: without the thread-local flag the replacements just forward.

#include "AudioTestSupport.h"
#include "Sanitizers.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <shared_mutex>

#if defined(BRACKWATER_ADDRESS_SANITIZER) || defined(BRACKWATER_THREAD_SANITIZER)
 // These sanitizers bring their own malloc and free, which have to stay in place. The C++
 // operators below are replaced in all builds, so new and delete are counted either way.
 #define BRACKWATER_REPLACES_MALLOC 0
#else
 #define BRACKWATER_REPLACES_MALLOC 1
#endif

#if defined(BRACKWATER_THREAD_SANITIZER)
 #define BRACKWATER_INTERCEPTS_LOCKS 0 // the thread sanitizer must see every lock itself
#else
 #define BRACKWATER_INTERCEPTS_LOCKS 1
#endif

namespace
{
    // Initialised with a constant, so that malloc can read it at any moment, even before main,
    // without running an initialiser.
    thread_local bool watchingThisThread = false;
    // Shared by all threads, but just a watched thread adds to them. Watch sets them back to zero.
    std::atomic<int> heapCalls { 0 };
    std::atomic<int> lockCalls { 0 };

    void noteHeapCall() noexcept
    {
        if (watchingThisThread)
            heapCalls.fetch_add (1, std::memory_order_relaxed);
    }

    // Has no caller when the lock wrappers are compiled out, hence the attribute.
    [[maybe_unused]] void noteLockCall() noexcept
    {
        if (watchingThisThread)
            lockCalls.fetch_add (1, std::memory_order_relaxed);
    }

    // Returns null on failure, which suits the nothrow operators directly. The memory comes from
    // posix_memalign in all cases, so that one release() can free it whatever its alignment.
    void* allocate (std::size_t size, std::size_t alignment = alignof (std::max_align_t)) noexcept
    {
        noteHeapCall();
        void* memory = nullptr;
        // posix_memalign accepts nothing below the size of a pointer, so a requested alignment of
        // 4 becomes 8 on a 64-bit machine.
        const auto roundedAlignment = std::max (alignment, sizeof (void*));
        // A request for 0 bytes is raised to 1, because operator new has to return a non-null
        // pointer even then. On failure the content of memory is not to be relied on, so null is
        // returned explicitly.
        return posix_memalign (&memory, roundedAlignment, size == 0 ? 1 : size) == 0 ? memory : nullptr;
    }

    void* allocateOrThrow (std::size_t size, std::size_t alignment = alignof (std::max_align_t))
    {
        if (void* memory = allocate (size, alignment))
            return memory;

        throw std::bad_alloc();
    }

    void release (void* memory) noexcept
    {
        // Deleting null does no heap work and is not counted.
        if (memory != nullptr)
            noteHeapCall();

        std::free (memory);
    }

    // What the watched code did between construction and the reading.
    struct Watch
    {
        Watch()
        {
            // The counters are cleared before the flag goes up, so the count starts from zero with
            // the first watched call. There is one set of counters, so two watches must not
            // overlap.
            heapCalls = 0;
            lockCalls = 0;
            watchingThisThread = true;
        }

        // Ends the watch even if the watched code leaves by an exception.
        ~Watch() { watchingThisThread = false; }

        // To be called before results are reported, since building test messages allocates as
        // well.
        void stop() { watchingThisThread = false; }
    };
}

//==============================================================================
void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateOrThrow (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateOrThrow (size, (std::size_t) a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate (size, (std::size_t) a); }

void operator delete (void* memory) noexcept { release (memory); }
void operator delete[] (void* memory) noexcept { release (memory); }
void operator delete (void* memory, std::size_t) noexcept { release (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { release (memory); }
void operator delete (void* memory, const std::nothrow_t&) noexcept { release (memory); }
void operator delete[] (void* memory, const std::nothrow_t&) noexcept { release (memory); }
void operator delete (void* memory, std::align_val_t) noexcept { release (memory); }
void operator delete[] (void* memory, std::align_val_t) noexcept { release (memory); }
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept { release (memory); }
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept { release (memory); }
void operator delete (void* memory, std::align_val_t, const std::nothrow_t&) noexcept { release (memory); }
void operator delete[] (void* memory, std::align_val_t, const std::nothrow_t&) noexcept { release (memory); }

//==============================================================================
#if BRACKWATER_REPLACES_MALLOC
// glibc's own entry points stay reachable under these names, so the C allocation
// functions can be replaced by counting forwarders.
extern "C"
{
    // Calling these directly avoids looking the real functions up with dlsym, which may allocate
    // itself and would then come back into malloc.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_malloc (size);
    }
    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_calloc (count, size);
    }
    void* realloc (void* memory, std::size_t size) noexcept
    {
        // Counted once per call, whether the block grows, shrinks, moves or is newly made from a
        // null pointer.
        noteHeapCall();
        return __libc_realloc (memory, size);
    }
    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_memalign (alignment, size);
    }
    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        noteHeapCall();

        // Checks the alignment before asking for memory, as memalign does not report errors the
        // way posix_memalign must. 24 is a multiple of 8 but not a power of two (24 & 23 = 16), so
        // it gives EINVAL on a 64-bit machine.
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        void* memory = __libc_memalign (alignment, size);

        // The error is the return value, and *result is written just on success.
        if (memory == nullptr)
            return ENOMEM;

        *result = memory;
        return 0;
    }

    void free (void* memory) noexcept
    {
        // Matches release(). A delete of a real block therefore counts twice in this build, once
        // there and once here, which does no harm because the tests ask for zero or for a minimum.
        if (memory != nullptr)
            noteHeapCall();

        __libc_free (memory);
    }
}
#endif

//==============================================================================
#if BRACKWATER_INTERCEPTS_LOCKS
namespace
{
    // Index into both tables below, so the order must match lockFunctionNames and
    // lockFunctionCount must stay last.
    enum LockFunction
    {
        mutexLock,
        mutexTryLock,
        mutexTimedLock,
        readLock,
        writeLock,
        tryReadLock,
        tryWriteLock,
        spinLock,
        conditionWait,
        conditionTimedWait,
        semaphoreWait,
        lockFunctionCount
    };

    // The exact symbol names handed to dlsym. A name in the wrong place would forward a call to a
    // different function.
    const char* const lockFunctionNames[lockFunctionCount] {
        "pthread_mutex_lock", "pthread_mutex_trylock", "pthread_mutex_timedlock", "pthread_rwlock_rdlock",
        "pthread_rwlock_wrlock", "pthread_rwlock_tryrdlock", "pthread_rwlock_trywrlock", "pthread_spin_lock",
        "pthread_cond_wait", "pthread_cond_timedwait", "sem_wait"
    };

    // Resolved on first use without a function-local static, whose guard could itself lock.
    std::atomic<void*> realLockFunctions[lockFunctionCount] {};

    // Counts the call, then hands it to the real function. Function has to be the exact pointer
    // type of that function, since the cast from void* checks nothing.
    template <typename Function, typename... Arguments>
    int forwardLock (LockFunction which, Arguments... arguments) noexcept
    {
        // Comes before forwarding, so an attempt counts whether or not the lock is obtained;
        // try-locks count as well.
        noteLockCall();
        void* real = realLockFunctions[which].load (std::memory_order_acquire);

        if (real == nullptr)
        {
            // RTLD_NEXT skips this binary's own definition; a plain lookup could find the wrapper
            // again and recurse. If two threads get here together, both store the same address.
            real = dlsym (RTLD_NEXT, lockFunctionNames[which]);
            realLockFunctions[which].store (real, std::memory_order_release);
        }

        return reinterpret_cast<Function> (real) (arguments...);
    }
}

extern "C"
{
    // The signatures, including noexcept, follow the declarations in the system headers, which a
    // redefinition has to agree with. The unlock functions are not wrapped, so one lock and unlock
    // pair counts once.
    int pthread_mutex_lock (pthread_mutex_t* m) noexcept { return forwardLock<int (*) (pthread_mutex_t*)> (mutexLock, m); }
    int pthread_mutex_trylock (pthread_mutex_t* m) noexcept { return forwardLock<int (*) (pthread_mutex_t*)> (mutexTryLock, m); }

    int pthread_mutex_timedlock (pthread_mutex_t* m, const timespec* t) noexcept
    {
        return forwardLock<int (*) (pthread_mutex_t*, const timespec*)> (mutexTimedLock, m, t);
    }

    int pthread_rwlock_rdlock (pthread_rwlock_t* l) noexcept { return forwardLock<int (*) (pthread_rwlock_t*)> (readLock, l); }
    int pthread_rwlock_wrlock (pthread_rwlock_t* l) noexcept { return forwardLock<int (*) (pthread_rwlock_t*)> (writeLock, l); }
    int pthread_rwlock_tryrdlock (pthread_rwlock_t* l) noexcept { return forwardLock<int (*) (pthread_rwlock_t*)> (tryReadLock, l); }
    int pthread_rwlock_trywrlock (pthread_rwlock_t* l) noexcept { return forwardLock<int (*) (pthread_rwlock_t*)> (tryWriteLock, l); }
    int pthread_spin_lock (pthread_spinlock_t* l) noexcept { return forwardLock<int (*) (pthread_spinlock_t*)> (spinLock, l); }

    // Unlike the functions above, the waiting calls are declared without noexcept in glibc's
    // headers, and so they are here.
    int pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m)
    {
        return forwardLock<int (*) (pthread_cond_t*, pthread_mutex_t*)> (conditionWait, c, m);
    }

    int pthread_cond_timedwait (pthread_cond_t* c, pthread_mutex_t* m, const timespec* t)
    {
        return forwardLock<int (*) (pthread_cond_t*, pthread_mutex_t*, const timespec*)> (conditionTimedWait, c, m, t);
    }

    int sem_wait (sem_t* s) { return forwardLock<int (*) (sem_t*)> (semaphoreWait, s); }
}
#endif

//==============================================================================
namespace
{
    // The compiler may remove a new and delete pair whose result is never seen. Storing the
    // pointer in a volatile keeps the calls in place.
    void* volatile escapedPointer = nullptr;

    constexpr int largestBlock = 4096;

    // Blocks of every size the sweep uses, made before anything is watched.
    struct BlockSet
    {
        explicit BlockSet (int numChannels)
            : audio (AudioTestSupport::noise (numChannels, largestBlock, 77, 0.8f))
        {}

        // Shares the samples of audio instead of copying them. numSamples must not exceed
        // largestBlock. As processing happens in place, a later view starts with what earlier
        // blocks left behind.
        juce::AudioBuffer<float> view (int numSamples)
        {
            return { audio.getArrayOfWritePointers(), audio.getNumChannels(), 0, numSamples };
        }

        juce::AudioBuffer<float> audio;
        juce::MidiBuffer midi;
    };

    // Plain copies of the counters, so that a later Watch cannot change a result already taken.
    struct Counts
    {
        int heap, locks;
    };

    Counts processWatched (BrackwaterAudioProcessor& processor, BlockSet& blocks, int numSamples)
    {
        // The view is made before the watch starts, so that just processBlock itself is measured.
        auto block = blocks.view (numSamples);
        Watch watch;
        processor.processBlock (block, blocks.midi);
        watch.stop();
        return { heapCalls.load(), lockCalls.load() };
    }

    void expectQuiet (Counts counts, const juce::String& during)
    {
        EXPECT_EQ (counts.heap, 0) << "heap calls during " << during;
        EXPECT_EQ (counts.locks, 0) << "lock calls during " << during;
    }
}

TEST (RealtimeSafety, WatchCatchesAllocationsAndFrees)
{
    Watch watch;
    escapedPointer = new int (3);
    delete static_cast<int*> (escapedPointer);
    watch.stop();
    // One new and one delete give at least 2. Where malloc is replaced too, each is counted in the
    // operator and again in the C function, which makes 4.
    EXPECT_GE (heapCalls.load(), 2);
}

#if BRACKWATER_REPLACES_MALLOC
TEST (RealtimeSafety, WatchCatchesMalloc)
{
    Watch watch;
    escapedPointer = std::malloc (64);
    std::free (escapedPointer);
    watch.stop();
    EXPECT_GE (heapCalls.load(), 2);
}
#endif

TEST (RealtimeSafety, WatchCatchesLocks)
{
#if ! BRACKWATER_INTERCEPTS_LOCKS
    // Leaves the test here, because without the wrappers nothing would be counted.
    GTEST_SKIP() << "locks are left to the thread sanitizer in this build";
#endif
    std::mutex standardMutex;
    juce::CriticalSection criticalSection;
    std::shared_mutex sharedMutex;

    // Built before any watch starts, since a std::function may allocate. The entries cover a plain
    // mutex, the JUCE lock, a shared lock and a try-lock.
    const std::pair<const char*, std::function<void()>> lockers[] {
        { "std::mutex", [&] { const std::lock_guard<std::mutex> lock (standardMutex); } },
        { "juce::CriticalSection", [&] { const juce::ScopedLock lock (criticalSection); } },
        { "std::shared_mutex", [&] { const std::shared_lock<std::shared_mutex> lock (sharedMutex); } },
        { "juce::CriticalSection::tryEnter", [&] { if (criticalSection.tryEnter()) criticalSection.exit(); } },
    };

    for (const auto& [name, takeLock] : lockers)
    {
        // A new watch per entry clears the counters, so one lock type cannot stand in for another
        // that goes unseen.
        Watch watch;
        takeLock();
        watch.stop();
        EXPECT_GE (lockCalls.load(), 1) << name;
    }
}

TEST (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocksAcrossEveryParameterRange)
{
    using namespace AudioTestSupport;
    // No entry may be larger than largestBlock, the length of the buffer that the views are cut
    // from.
    const int blockSizes[] { 512, 1, 0, 64, largestBlock, 333 };
    const float positions[] { 0.0f, 1.0f, 0.25f, 0.5f, 0.75f, 0.001f };
    const double hostTempos[] { 120.0, 0.0, 300.0, std::numeric_limits<double>::quiet_NaN() };

    for (const int numChannels : { 2, 1 })
    {
        auto processor = makeProcessor (numChannels);
        FakePlayHead playHead (HostReport::tempo, 120.0);
        playHead.attachTo (*processor);
        BlockSet blocks (numChannels);
        processor->prepareToPlay (defaultSampleRate, largestBlock);

        // Checked on its own, because work put off until the first use after prepareToPlay would
        // show up here.
        expectQuiet (processWatched (*processor, blocks, 512), "the first block after preparation");

        // Selects sync, tempo and block size together. Step 7, for example, has sync on (7 % 2 =
        // 1), a NaN tempo (7 % 4 = 3) and a block of one frame (7 % 6 = 1).
        int step = 0;

        for (auto* parameter : processor->getParameters())
        {
            const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID;

            for (const float position : positions)
            {
                parameter->setValueNotifyingHost (position);

                // Sync flips on and off underneath every other parameter's sweep.
                setParameter (*processor, "sync", (float) (step % 2));
                playHead = FakePlayHead (HostReport::tempo, hostTempos[step % 4]);

                // The increment belongs here, after the last use of step in this round, so that
                // the three selections agree.
                const auto blockSize = blockSizes[step++ % 6];
                // Building the label allocates, but that happens before or after the call to
                // processWatched, never during it, so it is not counted.
                expectQuiet (processWatched (*processor, blocks, blockSize),
                             id + " at " + juce::String (position) + ", " + juce::String (numChannels) + " channels");
            }
        }

        // Stored as a raw value, because the normal setter would pass it through the parameter's
        // range. The bad sample at frame 3 lies inside the 512 frames processed next.
        processor->apvts.getRawParameterValue ("delayTime")->store (std::numeric_limits<float>::quiet_NaN());
        blocks.audio.setSample (0, 3, std::numeric_limits<float>::infinity());
        expectQuiet (processWatched (*processor, blocks, 512), "non-finite values");
    }
}
