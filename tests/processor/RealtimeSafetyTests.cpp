// Proves that the audio thread neither allocates nor locks, with the counts of RealtimeWatch.

#include "AudioTestSupport.h"
#include "RealtimeWatch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <mutex>
#include <shared_mutex>

//==============================================================================
namespace
{
    using RealtimeWatch::heapCalls;
    using RealtimeWatch::lockCalls;
    using RealtimeWatch::Watch;

    // Storing the address in a volatile object is something the compiler must carry out. Without
    // it, it may drop a new and delete pair whose result nobody uses, and the watch would have
    // nothing to count.
    void* volatile escapedPointer = nullptr;

    // Both the samples of a BlockSet and the size given to prepareToPlay, so a block in these
    // tests may have at most this many samples.
    constexpr int largestBlock = 4096;

    // Blocks of every size the sweep uses, made before anything is watched.
    struct BlockSet
    {
        explicit BlockSet (int numChannels)
            : audio (AudioTestSupport::noise (numChannels, largestBlock, 77, 0.8f))
        {}

        // The returned buffer refers to the channels of audio and owns no samples, so the BlockSet
        // must outlive it and numSamples must not exceed largestBlock.
        juce::AudioBuffer<float> view (int numSamples)
        {
            return { audio.getArrayOfWritePointers(), audio.getNumChannels(), 0, numSamples };
        }

        juce::AudioBuffer<float> audio;
        juce::MidiBuffer midi;
    };

    struct Counts
    {
        int heap, locks;
    };

    // The view is made before the watch starts and the counters are read after it stops, so the
    // counts belong to processBlock. JUCE processes in place, so a later call starts from what the
    // earlier ones left in the samples.
    Counts processWatched (BrackwaterAudioProcessor& processor, BlockSet& blocks, int numSamples)
    {
        auto block = blocks.view (numSamples);
        Watch watch;
        processor.processBlock (block, blocks.midi);
        watch.stop();
        return { heapCalls.load(), lockCalls.load() };
    }

    // Building the text for during allocates, but outside the watch: processWatched has either not
    // begun or already stopped it, whichever argument is evaluated first.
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
    // One call for new and one for delete. A watch that counted nothing would let the zero counts
    // elsewhere pass without proving anything.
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
    // GTEST_SKIP returns from the test, so the locks below are not tried in such a build.
    GTEST_SKIP() << "locks are left to the thread sanitizer in this build";
#endif
    std::mutex standardMutex;
    juce::CriticalSection criticalSection;
    std::shared_mutex sharedMutex;

    // The table is built before any watch starts. Its last entry shows that a successful tryEnter
    // has to count as a lock too, though it does not wait.
    const std::pair<const char*, std::function<void()>> lockers[] {
        { "std::mutex", [&] { const std::lock_guard<std::mutex> lock (standardMutex); } },
        { "juce::CriticalSection", [&] { const juce::ScopedLock lock (criticalSection); } },
        { "std::shared_mutex", [&] { const std::shared_lock<std::shared_mutex> lock (sharedMutex); } },
        { "juce::CriticalSection::tryEnter", [&] { if (criticalSection.tryEnter()) criticalSection.exit(); } },
    };

    for (const auto& [name, takeLock] : lockers)
    {
        Watch watch;
        takeLock();
        watch.stop();
        EXPECT_GE (lockCalls.load(), 1) << name;
    }
}

TEST (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocksAcrossEveryParameterRange)
{
    using namespace AudioTestSupport;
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

        // Work put off from prepareToPlay to the first block would show here, before any parameter
        // has moved.
        expectQuiet (processWatched (*processor, blocks, 512), "the first block after preparation");

        // Runs on across parameters and picks sync, tempo and block size. At step 7 the second
        // parameter stands at 1.0, sync is on, the tempo is NaN and the block has one sample.
        int step = 0;

        for (auto* parameter : processor->getParameters())
        {
            const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID;

            for (const float position : positions)
            {
                // The position is normalised, 0 to 1, whatever the parameter's own range is.
                parameter->setValueNotifyingHost (position);

                // Sync flips on and off underneath every other parameter's sweep.
                setParameter (*processor, "sync", (float) (step % 2));
                playHead = FakePlayHead (HostReport::tempo, hostTempos[step % 4]);

                const auto blockSize = blockSizes[step++ % 6];
                expectQuiet (processWatched (*processor, blocks, blockSize),
                             id + " at " + juce::String (position) + ", " + juce::String (numChannels) + " channels");
            }
        }

        // Stores straight into the atomic value behind the parameter, past the limits of its
        // range, because setting it the usual way might not let a NaN through.
        processor->apvts.getRawParameterValue ("delayTime")->store (std::numeric_limits<float>::quiet_NaN());
        blocks.audio.setSample (0, 3, std::numeric_limits<float>::infinity());
        expectQuiet (processWatched (*processor, blocks, 512), "non-finite values");
    }
}
