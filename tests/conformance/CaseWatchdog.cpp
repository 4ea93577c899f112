// Every conformance case must end within a time bound. A case that deadlocks or runs away
// cannot be stopped from inside, so past the bound the watchdog names the case and ends
// the whole program with a failure.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace
{
    constexpr auto caseTimeLimit = std::chrono::seconds (60);

    class CaseWatchdog : public ::testing::EmptyTestEventListener
    {
    public:
        CaseWatchdog()
            : thread ([this] { watch(); })
        {}

        ~CaseWatchdog() override
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                finished = true;
            }

            wake.notify_one();
            thread.join();
        }

        void OnTestStart (const ::testing::TestInfo& test) override
        {
            const std::lock_guard<std::mutex> lock (mutex);
            caseName = std::string (test.test_suite_name()) + "." + test.name();
            deadline = std::chrono::steady_clock::now() + caseTimeLimit;
            armed = true;
            wake.notify_one();
        }

        void OnTestEnd (const ::testing::TestInfo&) override
        {
            const std::lock_guard<std::mutex> lock (mutex);
            armed = false;
            wake.notify_one();
        }

    private:
        void watch()
        {
            std::unique_lock<std::mutex> lock (mutex);

            while (! finished)
            {
                if (! armed)
                {
                    wake.wait (lock);
                    continue;
                }

                if (wake.wait_until (lock, deadline) == std::cv_status::timeout && armed
                    && std::chrono::steady_clock::now() >= deadline)
                {
                    std::fprintf (stderr, "\n%s did not finish within %lld s: deadlock or runaway; failing the run\n",
                                  caseName.c_str(), (long long) caseTimeLimit.count());
                    std::fflush (stderr);
                    std::_Exit (EXIT_FAILURE);
                }
            }
        }

        std::mutex mutex;
        std::condition_variable wake;
        std::string caseName;
        std::chrono::steady_clock::time_point deadline;
        bool armed = false, finished = false;
        std::thread thread;
    };

    // Appended before main runs; Google Test owns and deletes its listeners.
    [[maybe_unused]] const auto* const watchdog = [] {
        auto* listener = new CaseWatchdog();
        ::testing::UnitTest::GetInstance()->listeners().Append (listener);
        return listener;
    }();
}
