// The finder's one way of sharing work out among threads: how many it takes, and its failure
// policy (too few threads count the same; a failure in work taken ends the search).

#include <sched.h>

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <numeric>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "finder/support/threads.h"

namespace varn {
namespace {

using finder::SearchFailed;
using finder::detail::FanOut;
using finder::detail::fanOut;

// Work of many units taken one by one from a counter, as every count of the finder takes it.
struct SharedUnits {
    static constexpr size_t Units = 2000;
    std::atomic<size_t> next { 0 };
    std::vector<std::atomic<int>> done = std::vector<std::atomic<int>>(Units);
    std::atomic<bool> ended { false };

    void work()
    {
        for (size_t unit = next++; unit < Units && !ended; unit = next++)
            ++done[unit];
    }
    bool eachOnce() const
    {
        for (const std::atomic<int>& times : done)
            if (times != 1)
                return false;
        return true;
    }
};

TEST(FinderThreads, ThreadsThatCannotStartLeaveTheirShareToTheOthers)
{
    struct Case {
        const char* what;
        unsigned threads;
        int failingFrom; // threads failing from this one on
        bool atCreation; // else in begin(), on the thread
        bool helpersAtOnce;
    };
    const Case cases[] = {
        { "one thread, nothing fails", 1, 99, true, true },
        { "four threads, nothing fails", 4, 99, true, true },
        { "the second of two cannot be created", 2, 1, true, true },
        { "the third and fourth of four cannot be created", 4, 2, true, true },
        { "no helper of sixteen can be created", 16, 1, true, true },
        { "no helper of sixteen can be created, helpers late", 16, 1, true, false },
        { "helpers two and three of four fail before they work", 4, 2, false, true },
        { "no helper of eight starts", 8, 1, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SharedUnits units;
        std::atomic<unsigned> worked { 0 };
        FanOut plan;
        plan.threads = c.threads;
        plan.helpersAtOnce = c.helpersAtOnce;
        plan.endAll = [&] { units.ended = true; };
        auto failing = [&](int thread) {
            if (thread >= c.failingFrom)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        };
        if (c.atCreation)
            plan.beforeThread = failing;
        EXPECT_NO_THROW(fanOut(
            plan,
            [&](unsigned thread) {
                if (!c.atCreation && static_cast<int>(thread) >= c.failingFrom)
                    throw std::bad_alloc();
            },
            [&](unsigned thread, const std::function<void()>& tick) {
                EXPECT_EQ(thread == 0, static_cast<bool>(tick));
                EXPECT_TRUE(thread == 0 || static_cast<int>(thread) < c.failingFrom);
                ++worked;
                for (size_t unit = units.next++; unit < SharedUnits::Units && !units.ended;
                     unit = units.next++) {
                    ++units.done[unit];
                    if (tick)
                        tick();
                }
            }));
        EXPECT_TRUE(units.eachOnce());
        EXPECT_GE(worked.load(), 1u);
        EXPECT_LE(worked.load(), std::min<unsigned>(c.threads, static_cast<unsigned>(c.failingFrom)));
    }
}

TEST(FinderThreads, AFailureInWorkTakenEndsEveryThreadAndReachesTheCaller)
{
    struct Case {
        const char* what;
        unsigned failing;
        bool memory;
        SearchFailed::Cause cause;
    };
    const Case cases[] = {
        { "the caller's work runs out of memory", 0, true, SearchFailed::Cause::OutOfMemory },
        { "the caller's work fails otherwise", 0, false, SearchFailed::Cause::Other },
        { "a helper's work runs out of memory", 2, true, SearchFailed::Cause::OutOfMemory },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SharedUnits units;
        FanOut plan;
        plan.threads = 4;
        plan.endAll = [&] { units.ended = true; };
        try {
            fanOut(plan, {}, [&](unsigned thread, const std::function<void()>&) {
                if (thread == c.failing) {
                    ++units.next; // the unit it took is lost with it
                    if (c.memory)
                        throw std::bad_alloc();
                    throw std::runtime_error("broken");
                }
                units.work();
            });
            ADD_FAILURE() << "no failure reported";
        } catch (const SearchFailed& failure) {
            EXPECT_EQ(failure.cause(), c.cause);
            EXPECT_STRNE(failure.what(), "");
        }
    }
    // A SearchFailed of the work itself passes as it is.
    FanOut plan;
    plan.threads = 2;
    try {
        fanOut(plan, {}, [](unsigned thread, const std::function<void()>&) {
            if (thread == 0)
                throw SearchFailed(SearchFailed::Cause::Other, "its own words");
        });
        ADD_FAILURE() << "no failure reported";
    } catch (const SearchFailed& failure) {
        EXPECT_STREQ(failure.what(), "its own words");
    }
}

// The threads follow the CPUs the process may use, not the machine's: narrowed to one CPU, a
// search that lets the finder choose counts on one thread.
TEST(FinderThreads, TheNumberOfThreadsFollowsTheCpusTheProcessMayUse)
{
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    const unsigned usable = static_cast<unsigned>(CPU_COUNT(&all));
    EXPECT_EQ(finder::detail::usableCpus(), usable);
    EXPECT_EQ(finder::detail::threadsFor(0, 1000), usable);
    EXPECT_EQ(finder::detail::threadsFor(0, 1), 1u);
    EXPECT_EQ(finder::detail::threadsFor(3, 16), 3u);
    EXPECT_EQ(finder::detail::threadsFor(40, 16), 16u);

    // On this thread only (affinity 0 is the calling thread's), restored after.
    int first = 0;
    while (!CPU_ISSET(first, &all))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned narrowed = finder::detail::threadsFor(0, 16);
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(narrowed, 1u);
}

} // namespace
} // namespace varn
