#pragma once

// How many found sets reach a given defence, for a least defence and for jumps deep into a long
// listing. A jump asks at many defences in turn, so the first such question works out how many
// sets reach each defence at once and keeps that; a single question (the least defence of a
// search) is counted on its own, which its bound makes cheaper.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "finder/count/set_count.h"

#include "finder/support/width.h"

namespace varn::finder::VARN_FINDER_BUILD::detail {

class DefenceCounter;

class DefenceCache {
public:
    DefenceCache();
    ~DefenceCache();
    // How many of the sets `counted` found (on `space`, both the same on every call) have a defence
    // of at least `least`, from the counts at every defence (worked out on the first call). Calls
    // from several threads take turns; a stopped call answers 0 and keeps nothing.
    std::uint64_t countAtLeast(const SearchSpace& space, const CountResult& counted, std::int64_t least,
        const std::atomic<bool>* stop);
    // The same for one question, counted on its own unless the counts at every defence are known.
    std::uint64_t countOnce(const SearchSpace& space, const CountResult& counted, std::int64_t least,
        const std::atomic<bool>* stop);

    // How many completions of a prefix meet the targets with exactly a given defence, so that a walk
    // through the sets of one defence can pass over a whole prefix at once; from the same tables
    // as the counts, so that every walk of a search shares what the others worked out. Only for a
    // count that was not stopped: they count what the count would have.
    // Of a prefix up to the body, the arms or the waist, whose parts after it add `defence`:
    std::uint64_t exactlyAfter(
        const SearchSpace& space, const CountResult& counted, const Prefix& prefix, std::int64_t defence);
    // After a head of class `headClass`, whose prefix is `head`:
    std::uint64_t exactlyAfterHead(const SearchSpace& space, const CountResult& counted, int headClass,
        const Prefix& head, std::int64_t defence);

    // Seams for tests, as SearchControl's: `threads` counts the caller's thread and the helpers of
    // the counts at every defence and of a count on its own (0 lets the cache choose);
    // `beforeThread(n)` runs on the caller's thread just before helper n (1 and up) is created,
    // where a throw stands for a failed creation; `threadStarted(n)` runs on thread n (0 the
    // caller's) before it counts, where a throw stands for a failure in it (support/threads.h:
    // a helper's leaves its share to the others, the caller's ends the count).
    struct Seams {
        unsigned threads = 0;
        std::function<void(int)> beforeThread {};
        std::function<void(int)> threadStarted {};
    };
    void setSeams(Seams seams) { seams_ = std::move(seams); }

private:
    std::uint64_t fromTable(std::int64_t least) const;
    DefenceCounter& counter(const SearchSpace& space, const CountResult& counted);

    std::mutex mutex_;
    std::unique_ptr<DefenceCounter> counter_;
    // By defence above leastDefence_, the least any set of the parts has: sets at or above it.
    std::optional<std::vector<std::uint64_t>> byDefence_;
    std::int64_t leastDefence_ = 0;
    Seams seams_;
};

} // namespace varn::finder::VARN_FINDER_BUILD::detail
