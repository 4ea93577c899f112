// The processor driven from every side at once, as a host drives it: the audio thread
// processing, a host thread automating every parameter, another saving and restoring the
// state, while the message thread has the editor open and steps through and saves presets.
// It runs in the unit suite so that ThreadSanitizer watches every access; in any build the
// audio must stay finite throughout.

#include "AudioTestSupport.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace
{
    constexpr int blockSize = 256;
    constexpr auto runTime = std::chrono::milliseconds (1500);

    using Clock = std::chrono::steady_clock;

    // A thread that repeats its work until the deadline, counting the rounds. It stops by
    // itself, since the message thread cannot tell it to: JUCE's dispatch of the message queue
    // takes every message posted while it runs, so while the other threads keep changing
    // parameters and state it need not return at all.
    class RepeatingThread
    {
    public:
        RepeatingThread (Clock::time_point deadline, std::function<void()> workToRepeat)
            : work (std::move (workToRepeat)),
              thread ([this, deadline] { while (Clock::now() < deadline) { work(); ++rounds; } })
        {
        }

        ~RepeatingThread()
        {
            if (thread.joinable())
                thread.join();
        }

        // Waits for the thread to reach the deadline, and gives its rounds.
        int join()
        {
            thread.join();
            return rounds.load();
        }

    private:
        std::function<void()> work;
        std::atomic<int> rounds { 0 };
        std::thread thread;
    };

    bool isFinite (const juce::AudioBuffer<float>& block)
    {
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            for (int i = 0; i < block.getNumSamples(); ++i)
                if (! std::isfinite (block.getSample (channel, i)))
                    return false;

        return true;
    }
}

TEST (ConformanceThreading, AudioAutomationStateEditorAndPresetsAllAtOnce)
{
    const StateTestSupport::ScopedFreshHome home;
    auto processor = AudioTestSupport::makePreparedProcessor (2, {}, AudioTestSupport::defaultSampleRate, blockSize);
    auto& library = processor->presetLibrary;

    const auto end = Clock::now() + runTime;
    std::atomic<int> nonFiniteBlocks { 0 };
    auto signal = AudioTestSupport::noise (2, blockSize, 9, 0.8f);
    juce::MidiBuffer midi;
    juce::Random automationValues (17);

    std::vector<std::unique_ptr<RepeatingThread>> threads;

    threads.push_back (std::make_unique<RepeatingThread> (end, [&] {
        auto block = signal;
        processor->processBlock (block, midi);

        if (! isFinite (block))
            ++nonFiniteBlocks;
    }));

    threads.push_back (std::make_unique<RepeatingThread> (end, [&] {
        for (auto* parameter : processor->getParameters())
            parameter->setValueNotifyingHost (automationValues.nextInt (4) == 0 ? (float) automationValues.nextInt (2)
                                                                                : automationValues.nextFloat());
    }));

    threads.push_back (std::make_unique<RepeatingThread> (end, [&] {
        const auto state = StateTestSupport::stateOf (*processor);
        StateTestSupport::restore (*processor, state);
    }));

    {
        BrackwaterAudioProcessorEditor editor (*processor);

        for (int round = 0; Clock::now() < end; ++round)
        {
            if (round % 3 == 0)
                library.savePreset ("Threaded " + juce::String (round % 4));
            else
                library.loadNextPreset();

            library.refreshPresetList();
            EditorTestSupport::dispatchPendingMessages();
        }

        for (auto& thread : threads)
            EXPECT_GT (thread->join(), 0) << "every thread should have run while the others did";

        EditorTestSupport::dispatchPendingMessages();
    }

    EXPECT_EQ (nonFiniteBlocks.load(), 0);
    EXPECT_FALSE (library.getCurrentPresetName().isEmpty());
}
