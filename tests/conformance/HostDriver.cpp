/*
 * Runs a plug-in on repeatable noise and reports whether its output stays finite. BlockRunner
 * fills its own buffer, hands it to processBlock and scans the result; AudioThread repeats that on
 * a second thread and publishes its counts through atomics. The pump functions dispatch messages
 * on the calling thread until a condition holds, which lets work on other threads wait for that
 * thread without a deadlock.
 */
#include "HostDriver.h"

#include <cmath>

#include <dlfcn.h>

namespace juce
{
    // JUCE's own one-step message dispatch, which its modal loops use; this build has none.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace HostDriver
{
    namespace
    {
        constexpr int signalLength = 1 << 16;
        constexpr float signalLevel = 0.7f;

        juce::AudioBuffer<float> makeSignal (int numChannels)
        {
            // The fixed seed gives the same noise in every run, so a failure can be reproduced.
            // One generator fills the channels in turn, which makes them differ from each other.
            juce::Random random (0xc0ffee);
            juce::AudioBuffer<float> signal (numChannels, signalLength);

            for (int channel = 0; channel < numChannels; ++channel)
                for (int i = 0; i < signalLength; ++i)
                    signal.setSample (channel, i, (random.nextFloat() * 2.0f - 1.0f) * signalLevel);

            return signal;
        }

        int channelsOf (const juce::AudioPluginInstance& plugin)
        {
            // Processing is in place, so the buffer needs the larger of the input and output
            // counts: 1 in and 2 out gives 2 channels.
            return juce::jmax (1, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
        }
    }

    // The channel count is read once, here, so the plug-in's layout must be settled before a
    // runner is built.
    BlockRunner::BlockRunner (juce::AudioPluginInstance& p, int maxBlockSize)
        : plugin (p),
          buffer (channelsOf (p), juce::jmax (1, maxBlockSize)),
          signal (makeSignal (channelsOf (p)))
    {
    }

    BlockCheck BlockRunner::process (int numSamples, float inputGain)
    {
        jassert (numSamples <= buffer.getNumSamples());

        // A block is always one contiguous stretch of the signal. With 512 samples, 128 blocks use
        // up all 65536 and the next one starts again at 0.
        if (signalPosition + numSamples > signalLength)
            signalPosition = 0;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.copyFrom (channel, 0, signal.getReadPointer (channel, signalPosition), numSamples, inputGain);

        signalPosition += numSamples;

        // This buffer refers to the memory of the larger one, so the plug-in sees exactly
        // numSamples frames and its output lands where the scan below reads it.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);
        plugin.processBlock (block, midi);

        BlockCheck check;

        for (int channel = 0; channel < block.getNumChannels(); ++channel)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const float sample = block.getSample (channel, i);
                check.allFinite = check.allFinite && std::isfinite (sample);
                check.peak = juce::jmax (check.peak, std::abs (sample));
            }
        }

        return check;
    }

    //==============================================================================
    AudioThread::AudioThread (juce::AudioPluginInstance& plugin, int blockSize, BeforeBlock before)
        : runner (plugin, blockSize),
          preparedBlockSize (blockSize),
          beforeBlock (std::move (before)),
          thread ([this] { run(); })
    {
    }

    AudioThread::~AudioThread()
    {
        stop();
    }

    // The block in progress is finished before this returns. The joinable check lets the
    // destructor call it again after an explicit stop.
    void AudioThread::stop()
    {
        keepRunning = false;

        if (thread.joinable())
            thread.join();
    }

    // The thread member is declared last, so the runner, hook and counters exist before this loop
    // starts.
    void AudioThread::run()
    {
        for (int index = 0; keepRunning; ++index)
        {
            const int numSamples = beforeBlock != nullptr ? beforeBlock (index) : preparedBlockSize;

            // Counts blocks, not samples, and does so before processed goes up, so a block already
            // counted as processed has had its result recorded.
            if (! runner.process (numSamples).allFinite)
                ++nonFinite;

            ++processed;
        }
    }

    //==============================================================================
    void pumpMessagesUntil (const std::function<bool()>& condition)
    {
        // The condition is tested before each dispatch, so one that already holds returns without
        // handling a message. The sleep keeps an empty queue from spinning the processor.
        while (! condition())
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    void pumpMessagesFor (std::chrono::milliseconds duration)
    {
        const auto end = std::chrono::steady_clock::now() + duration;
        pumpMessagesUntil ([end] { return std::chrono::steady_clock::now() >= end; });
    }

    void runOnWorkerThread (const std::function<void()>& work)
    {
        std::atomic<bool> done { false };
        std::thread worker ([&] { work(); done = true; });
        // The worker uses this function's locals by reference, so the join must come before they
        // go out of scope.
        pumpMessagesUntil ([&] { return done.load(); });
        worker.join();
    }

    bool tolerateXErrors()
    {
        // Xlib's own types stay out of this file; JUCE loads the library at run time too.
        using ErrorHandler = int (*) (void* display, void* errorEvent);
        using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

        auto* xlib = dlopen ("libX11.so.6", RTLD_LAZY);

        if (xlib == nullptr)
            return false;

        auto* setErrorHandler = reinterpret_cast<SetErrorHandler> (dlsym (xlib, "XSetErrorHandler"));

        if (setErrorHandler == nullptr)
            return false;

        // The handler applies to the whole process, and the library handle stays open so that it
        // remains in place.
        setErrorHandler ([] (void*, void*) { return 0; });
        return true;
    }

    bool prepareAndProcess (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize, int numBlocks)
    {
        plugin.prepareToPlay (sampleRate, blockSize);
        BlockRunner runner (plugin, blockSize);
        bool allFinite = true;

        // process stands on the left of && so that every block still runs after a non-finite one.
        for (int i = 0; i < numBlocks; ++i)
            allFinite = runner.process (blockSize).allFinite && allFinite;

        return allFinite;
    }
}
