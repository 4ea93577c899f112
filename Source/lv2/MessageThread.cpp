/*
 * Runs one JUCE dispatch loop on a thread of its own and shares it among all holders by counting
 * them. The first Holder starts the loop and waits until it is ready; the last one stops it and
 * waits for the thread to end. run blocks its caller until the work is done, so a caller must not
 * hold a lock that the work, or anything ahead of it on that thread, needs.
 */
#include "lv2/MessageThread.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace MessageThread
{
    namespace
    {
        class Loop
        {
        public:
            Loop()
            {
                // Started in the body rather than the initialiser list, because the new thread
                // uses the mutex, the condition and the flag, which are declared after it.
                thread = std::thread ([this] { runUntilStopped(); });
                std::unique_lock<std::mutex> lock (mutex);
                // The flag also covers a thread that was ready before this wait began.
                started.wait (lock, [this] { return isRunning; });
            }

            ~Loop()
            {
                // The join returns only after JUCE has been shut down on the loop's thread. The
                // last holder must therefore go on another thread, since a thread cannot join
                // itself.
                juce::MessageManager::getInstance()->stopDispatchLoop();
                thread.join();
            }

        private:
            void runUntilStopped()
            {
                juce::initialiseJuce_GUI();
                juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

                {
                    const std::lock_guard<std::mutex> lock (mutex);
                    isRunning = true;
                }

                started.notify_all();
                juce::MessageManager::getInstance()->runDispatchLoop();
                juce::shutdownJuce_GUI();
            }

            std::thread thread;
            std::mutex mutex;
            std::condition_variable started;
            bool isRunning = false;
        };

        // Starting and stopping take the same lock, so a new first holder never meets the
        // previous loop still shutting JUCE down.
        std::mutex holdersMutex;
        int holders = 0;
        std::unique_ptr<Loop> loop;
    }

    Holder::Holder()
    {
        const std::lock_guard<std::mutex> lock (holdersMutex);

        if (holders++ == 0)
            loop = std::make_unique<Loop>();
    }

    Holder::~Holder()
    {
        const std::lock_guard<std::mutex> lock (holdersMutex);

        if (--holders == 0)
            loop.reset();
    }

    void run (const std::function<void()>& work)
    {
        auto* messageManager = juce::MessageManager::getInstance();

        if (messageManager->isThisTheMessageThread())
        {
            work();
            return;
        }

        // Passing the work by address is enough, as this call returns only after the work has run.
        messageManager->callFunctionOnMessageThread (
            [] (void* context) -> void* {
                (*static_cast<const std::function<void()>*> (context))();
                return nullptr;
            },
            const_cast<std::function<void()>*> (&work));
    }
}
