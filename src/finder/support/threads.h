#pragma once

// The one way the finder shares work out among threads, and its one failure policy.

#include <atomic>
#include <functional>

#include "finder/finder.h"
#include "finder/support/width.h"

namespace varn::finder::VARN_FINDER_BUILD::detail {

// The CPUs this process may run on (its affinity, which a container or taskset narrows), at
// least 1.
unsigned usableCpus();

// How many threads a task runs on: `asked` when above 0, else one per usable CPU; at most `cap`.
unsigned threadsFor(int asked, unsigned cap);

struct FanOut {
    unsigned threads = 1; // wanted, the caller's included
    // Else the helpers start once the caller's thread has worked HelpersAfter (tuning.h), through
    // the `tick` it calls now and then; most searches are over by then.
    bool helpersAtOnce = true;
    const char* task = "to count the sets"; // for the message when memory runs out
    // SearchControl's seams: before helper n is created, and on thread n before it works.
    std::function<void(int)> beforeThread;
    std::function<void(int)> threadStarted;
    // Called at the first failure, so that the work of every thread ends soon.
    std::function<void()> endAll;
};

// Runs `work(thread, tick)` on the caller's thread as thread 0 and on up to `threads - 1` helpers,
// each after `begin(thread)` on its own thread. Thread 0's `tick` is never empty; the helpers' is.
// The work must be shared out as it is taken (a counter of units), so that however many threads
// run, they count the same.
//
// The failure policy: a helper that cannot be created, or whose `begin` (or threadStarted) throws,
// is as one never asked for: it took no work, the others take its share, and the answer is the
// same. A failure once a thread works, the caller's above all, ends every thread's work (its
// share is lost) and is thrown, once all are joined, as SearchFailed: OutOfMemory for memory,
// else Other.
void fanOut(const FanOut& plan, const std::function<void(unsigned thread)>& begin,
    const std::function<void(unsigned thread, const std::function<void()>& tick)>& work);

} // namespace varn::finder::VARN_FINDER_BUILD::detail
