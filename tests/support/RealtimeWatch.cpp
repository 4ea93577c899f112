/*
 * Counts the heap and lock calls of a thread while a Watch is active on it. The new and delete
 * operators, and where enabled the C allocation functions and the pthread and semaphore calls, are
 * replaced by forwarders that report to noteHeapCall or noteLockCall and then do the real work.
 * The counters are shared by the process, but a call adds to them only if its own thread's flag is
 * set. Making a Watch zeroes the counters and sets the flag; stopping it clears the flag and
 * leaves the totals to be read.
 */
#include "RealtimeWatch.h"

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

std::atomic<int> RealtimeWatch::heapCalls { 0 };
std::atomic<int> RealtimeWatch::lockCalls { 0 };

namespace
{
    using RealtimeWatch::heapCalls;
    using RealtimeWatch::lockCalls;

    // One flag per thread, so calls on other threads stay uncounted although the counters are
    // shared.
    thread_local bool watchingThisThread = false;

    // Must neither allocate nor lock, since it runs inside the allocation functions themselves.
    // Relaxed order is enough because the counter guards no other data.
    void noteHeapCall() noexcept
    {
        if (watchingThisThread)
            heapCalls.fetch_add (1, std::memory_order_relaxed);
    }

    [[maybe_unused]] void noteLockCall() noexcept
    {
        if (watchingThisThread)
            lockCalls.fetch_add (1, std::memory_order_relaxed);
    }

    // Reports failure as null, which serves the nothrow forms directly. Where posix_memalign is
    // replaced further down, that call counts too, so a single new adds two to heapCalls: the
    // total tells whether the heap was touched, not how many objects were made.
    void* allocate (std::size_t size, std::size_t alignment = alignof (std::max_align_t)) noexcept
    {
        noteHeapCall();
        void* memory = nullptr;
        // posix_memalign refuses alignments below the size of a pointer: with 8-byte pointers a
        // request for 4 is raised to 8, while 64 passes unchanged.
        const auto roundedAlignment = std::max (alignment, sizeof (void*));
        // Zero bytes become one, because operator new must return a non-null pointer on success
        // and posix_memalign may give null for zero.
        return posix_memalign (&memory, roundedAlignment, size == 0 ? 1 : size) == 0 ? memory : nullptr;
    }

    void* allocateOrThrow (std::size_t size, std::size_t alignment = alignof (std::max_align_t))
    {
        if (void* memory = allocate (size, alignment))
            return memory;

        throw std::bad_alloc();
    }

    // free accepts memory from posix_memalign whatever its alignment, so each form of delete can
    // end here and drop its size and alignment arguments. Deleting null is not counted.
    void release (void* memory) noexcept
    {
        if (memory != nullptr)
            noteHeapCall();

        std::free (memory);
    }

}

RealtimeWatch::Watch::Watch()
{
    // Cleared before the flag goes up, so the totals begin with this watch. A second Watch made
    // while the first is running clears the first one's totals too.
    heapCalls = 0;
    lockCalls = 0;
    watchingThisThread = true;
}

RealtimeWatch::Watch::~Watch()
{
    stop();
}

// Clears the flag of the thread that calls it, so it belongs on the thread that made the Watch.
// The destructor's call after an explicit stop changes nothing.
void RealtimeWatch::Watch::stop()
{
    watchingThisThread = false;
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

        // A multiple of the pointer size need not be a power of two: with 8-byte pointers 24
        // passes the first test, but 24 & 23 is 16, so it gives EINVAL and leaves *result
        // untouched.
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        void* memory = __libc_memalign (alignment, size);

        if (memory == nullptr)
            return ENOMEM;

        *result = memory;
        return 0;
    }

    void free (void* memory) noexcept
    {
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
    // Indexes both lockFunctionNames and realLockFunctions, so a new entry goes before
    // lockFunctionCount and its name at the same place in the name table.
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

    const char* const lockFunctionNames[lockFunctionCount] {
        "pthread_mutex_lock", "pthread_mutex_trylock", "pthread_mutex_timedlock", "pthread_rwlock_rdlock",
        "pthread_rwlock_wrlock", "pthread_rwlock_tryrdlock", "pthread_rwlock_trywrlock", "pthread_spin_lock",
        "pthread_cond_wait", "pthread_cond_timedwait", "sem_wait"
    };

    // Resolved on first use without a function-local static, whose guard could itself lock.
    std::atomic<void*> realLockFunctions[lockFunctionCount] {};

    template <typename Function, typename... Arguments>
    int forwardLock (LockFunction which, Arguments... arguments) noexcept
    {
        // Counted before the real call, so a try-lock that fails counts as well.
        noteLockCall();
        void* real = realLockFunctions[which].load (std::memory_order_acquire);

        if (real == nullptr)
        {
            // RTLD_NEXT looks past this module, which keeps the lookup from finding the wrapper
            // itself and recursing. Two threads arriving together may both look up the name; they
            // store the same address.
            real = dlsym (RTLD_NEXT, lockFunctionNames[which]);
            realLockFunctions[which].store (real, std::memory_order_release);
        }

        return reinterpret_cast<Function> (real) (arguments...);
    }
}

extern "C"
{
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
