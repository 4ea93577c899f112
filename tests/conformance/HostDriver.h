#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

// What a demanding host does to a plug-in, in small pieces: audio blocks filled, processed
// and checked; an audio thread that runs while other threads work; the message loop kept
// turning on the test's own thread, which is the message thread.
namespace HostDriver
{
    struct BlockCheck
    {
        bool allFinite = true;
        float peak = 0.0f;
    };

    // One buffer of the plug-in's current width and a test signal that moves on with
    // every block, so no two blocks are alike.
    class BlockRunner
    {
    public:
        BlockRunner (juce::AudioPluginInstance& plugin, int maxBlockSize);

        // The gain scales the test signal; 0 feeds silence.
        BlockCheck process (int numSamples, float inputGain = 1.0f);

    private:
        juce::AudioPluginInstance& plugin;
        juce::AudioBuffer<float> buffer;
        juce::AudioBuffer<float> signal;
        juce::MidiBuffer midi;
        int signalPosition = 0;
    };

    // A host's audio thread: processes blocks back to back until stopped. The hook runs on
    // the audio thread before every block, as host automation does, and chooses the
    // block's length (at most the prepared size).
    class AudioThread
    {
    public:
        using BeforeBlock = std::function<int (int blockIndex)>;

        AudioThread (juce::AudioPluginInstance& plugin, int preparedBlockSize, BeforeBlock beforeBlock = {});
        ~AudioThread();

        void stop();

        int blocksProcessed() const noexcept { return processed.load(); }
        int nonFiniteBlocks() const noexcept { return nonFinite.load(); }

    private:
        void run();

        BlockRunner runner;
        int preparedBlockSize;
        BeforeBlock beforeBlock;
        std::atomic<bool> keepRunning { true };
        std::atomic<int> processed { 0 }, nonFinite { 0 };
        std::thread thread;
    };

    // Turns the message loop until the condition holds. Host-side state calls from other
    // threads wait for the message thread, so it must keep turning while they run.
    void pumpMessagesUntil (const std::function<bool()>& condition);
    void pumpMessagesFor (std::chrono::milliseconds duration);

    // Runs the work on a thread of its own while this thread turns the message loop.
    void runOnWorkerThread (const std::function<void()>& work);

    // Installs an X error handler that lets the program carry on, as host applications do.
    // Without one, Xlib ends the process on the first harmless error, such as JUCE asking
    // for a window manager's property on a bare X server like Xvfb. False if Xlib is missing.
    bool tolerateXErrors();

    // Prepares for the sample rate and block size and processes a few blocks; true if all
    // came out finite.
    bool prepareAndProcess (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize, int numBlocks = 4);
}
