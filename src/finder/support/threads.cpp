#include "finder/support/threads.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "finder/support/tuning.h"

namespace varn::finder::VARN_FINDER_BUILD::detail {

unsigned usableCpus()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0)
        return static_cast<unsigned>(std::max(CPU_COUNT(&cpus), 1));
    return std::max(std::thread::hardware_concurrency(), 1u);
}

unsigned threadsFor(int asked, unsigned cap)
{
    if (asked > 0)
        return std::min(static_cast<unsigned>(asked), cap);
    return std::clamp(usableCpus(), 1u, cap);
}

namespace {

// The first failure of any working thread; raising it ends the work of every thread.
class FailureLatch {
public:
    explicit FailureLatch(const std::function<void()>& endAll)
        : endAll_(endAll)
    {
    }

    // Takes the exception being handled.
    void take()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (failure_)
                return;
            failure_ = std::current_exception();
        }
        if (endAll_)
            endAll_();
    }

    void rethrow(const char* task) const
    {
        if (!failure_)
            return;
        try {
            std::rethrow_exception(failure_);
        } catch (const SearchFailed&) {
            throw;
        } catch (const std::bad_alloc&) {
            throw SearchFailed(SearchFailed::Cause::OutOfMemory, std::string("not enough memory ") + task);
        } catch (const std::exception& error) {
            throw SearchFailed(SearchFailed::Cause::Other, std::string("the count failed: ") + error.what());
        } catch (...) {
            throw SearchFailed(SearchFailed::Cause::Other, "the count failed");
        }
    }

private:
    const std::function<void()>& endAll_;
    std::mutex mutex_;
    std::exception_ptr failure_;
};

} // namespace

void fanOut(const FanOut& plan, const std::function<void(unsigned thread)>& begin,
    const std::function<void(unsigned thread, const std::function<void()>& tick)>& work)
{
    // A failure on any thread, out of memory above all, must reach the caller: escaping a thread
    // it would end the program, and the helpers must be joined before the stack they use goes.
    FailureLatch failed(plan.endAll);
    auto started = [&](unsigned thread) {
        if (plan.threadStarted)
            plan.threadStarted(static_cast<int>(thread));
        if (begin)
            begin(thread);
    };
    std::vector<std::thread> helpers;
    bool helpersStarted = false;
    auto startHelpers = [&] {
        helpersStarted = true;
        for (unsigned thread = 1; thread < plan.threads; ++thread) {
            try {
                if (plan.beforeThread)
                    plan.beforeThread(static_cast<int>(thread));
                helpers.emplace_back([&, thread] {
                    try {
                        started(thread);
                    } catch (...) {
                        return; // a helper that never started: the others take its share
                    }
                    try {
                        work(thread, {});
                    } catch (...) {
                        failed.take();
                    }
                });
            } catch (...) {
                // Too few threads is no failure: those that run count the same. Those the process
                // limit refused now it would refuse next time too.
                break;
            }
        }
    };
    using Clock = std::chrono::steady_clock;
    const Clock::time_point begun = Clock::now();
    if (plan.helpersAtOnce)
        startHelpers();
    try {
        started(0);
        work(0, [&] {
            if (!helpersStarted && Clock::now() - begun >= HelpersAfter)
                startHelpers();
        });
    } catch (...) {
        failed.take();
    }
    for (std::thread& helper : helpers)
        helper.join();
    failed.rethrow(plan.task);
}

} // namespace varn::finder::VARN_FINDER_BUILD::detail
