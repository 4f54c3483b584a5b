#pragma once

// The count: every prefix of a set (head, body, arms, waist) is extended class by class, and what
// can complete it is counted once per distinct prefix (see prefix.h). The cores take the bodies
// one after another and share their memos, so that what one works out serves the others; what the
// count learns also bounds the listing.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "finder/box_memo.h"
#include "finder/finder.h"
#include "finder/flat_table.h"
#include "finder/placement.h"
#include "finder/prefix.h"
#include "finder/search_space.h"

#include "finder/width.h"

namespace varn::finder::inline VARN_FINDER_BUILD::detail {

// Bounds, from a count over sums (dense_count.h), on the best defence that completes a prefix up to
// the arms or up to the waist: at least that defence, NoDefence only where no completion meets;
// nothing where they do not know.
class SumBounds {
public:
    virtual ~SumBounds() = default;
    virtual std::optional<std::int64_t> bestAfter(const Prefix& prefix) const = 0;
};

struct CountResult {
    int bodyClasses = 0;
    // By head class * bodyClasses + body class: what completes the pair.
    std::vector<Completion> pairs;
    // By head class: the best defence of (body, arms, waist, legs) rows that complete it.
    std::vector<std::int64_t> headBest;
    // What the count last knew of prefixes up to the arms and up to the waist: bounded, so the
    // listing works out what is not there (unless the count was stopped, when what is not there
    // may not have been counted). Either may be missing.
    std::shared_ptr<const BoxMemo> afterArms;
    std::shared_ptr<const BoxMemo> beforeLegs;
    // What the count over sums keeps instead: bounds on the best defence that completes a prefix.
    std::shared_ptr<const SumBounds> sumBounds;
    // What the count's placement oracles worked out, for those of the listing and the counts by
    // defence.
    std::shared_ptr<StockAnswers> answers;
    std::uint64_t count = 0; // every defence
    std::int64_t bestDefence = NoDefence; // of any set counted
    bool stopped = false;

    // What completes a prefix up to the waist, if the count still knows it.
    std::optional<Completion> beforeLegsOf(const PrefixKey& key) const
    {
        return beforeLegs ? beforeLegs->find(key) : std::nullopt;
    }

    // What completes a prefix up to the arms whose completions do not all meet, if the count still
    // knows it.
    std::optional<Completion> afterArmsOf(const PrefixKey& key) const
    {
        return afterArms ? afterArms->find(key) : std::nullopt;
    }
};

// Whether a stop flag (possibly none) is raised.
inline bool raised(const std::atomic<bool>* flag)
{
    return flag && flag->load(std::memory_order_relaxed);
}

// The CPUs this thread may run on (its affinity, which a process may be given fewer of than the
// machine has), at least 1.
unsigned usableCores();

// How many threads a count runs on: the number asked for, or one per usable core; at most sixteen.
unsigned countingThreads(const SearchControl& control);

// Runs `work(core, tick)` on `cores` counting threads, core 0 on the caller's thread. Unless their
// number is asked for or `helpersAtOnce`, the others start only once core 0 has counted a moment:
// core 0 calls `tick` now and then, which starts them then (the others' `tick` is empty). A failure on any
// core raises `stopCounting`, and once every thread is joined it is thrown as SearchFailed.
void countOnCores(const SearchControl& control, unsigned cores, std::atomic<bool>& stopCounting,
    const std::function<void(unsigned core, const std::function<void()>& tick)>& work,
    bool helpersAtOnce = false);

// The count's totals from what each core found per pair of a head and a body (by head class *
// body classes + body class; a core that did not count may have found nothing at all).
void addPairs(
    const SearchSpace& space, const std::vector<std::vector<Completion>>& found, CountResult& result);

// When the count by prefixes gives way to the count over sums (where that can count the search):
// between `from` and `until` after it began, once at the rate it goes the whole count would take
// longer than `whenLonger`. The first milliseconds run slower than the rest, as the memos fill.
struct GiveWay {
    std::chrono::steady_clock::duration from = std::chrono::milliseconds(10);
    std::chrono::steady_clock::duration until = std::chrono::milliseconds(200);
    std::chrono::steady_clock::duration whenLonger = std::chrono::seconds(3);
};

// Counts every row tuple that can meet the targets, whatever its defence. With `firstOnly` it ends
// as soon as one at or above the least defence is found (count and bestDefence then say only
// whether there is any).
CountResult countSets(const SearchSpace& space, const SearchControl& control, bool firstOnly = false,
    const GiveWay& giveWay = {});

} // namespace varn::finder::inline VARN_FINDER_BUILD::detail
