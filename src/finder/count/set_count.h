#pragma once

// The count: every prefix of a set (head, body, arms, waist) is extended class by class, and what
// can complete it is counted once per distinct prefix (see prefix.h). The cores take the bodies
// one after another and share their memos, so that what one works out serves the others; what the
// count learns also bounds the listing.
//
// A prefix's sums are clamped, so prefixes that look alike merge and are counted once, in memos
// laid out by their sums (support/box_memo.h; hash tables alone for more than four systems or
// least resistances); a prefix is dropped only where a named bound proves that no completion
// meets the targets (with no negative skills, the bound most children fall to is asked of all
// the children of a prefix at once, and the others of those it keeps, before any child is made:
// PrefixRules::childrenKept). Whether decorations can make up
// what the pieces miss is a memoised search over the set's slots taken as one stock, decoration
// by decoration (space/slot_stock.h, placement/placement.h). From the body on, the sets are
// counted in four kinds apart (prefix.h, BodyKind), so prefixes with different bodies merge. Up to
// CountingThreadsCap (support/tuning.h) threads take the bodies in turn, a few heads at a time;
// the count also learns the best defence each prefix can still reach.
//
// Or the count goes over every sum at once (dense_count.h), for at most four systems met in full:
// on a loose search that is far less work than visiting its prefixes, so the count by prefixes
// gives way to it where its first milliseconds show that it would take long (GiveWay); the
// listing then goes by bounds from blocks of its boxes (SumBounds).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "finder/count/prefix.h"
#include "finder/finder.h"
#include "finder/placement/placement.h"
#include "finder/space/search_space.h"
#include "finder/support/box_memo.h"
#include "finder/support/flat_table.h"
#include "finder/support/tuning.h"

#include "finder/support/width.h"

namespace varn::finder::VARN_FINDER_BUILD::detail {

// What a count keeps for the listing beyond its totals, whichever way it counted: for a prefix up
// to the arms or up to the waist, the best defence of a completion that meets the targets.
class CompletionBounds {
public:
    virtual ~CompletionBounds() = default;
    // At least the best defence completing `prefix` (whose key is `key`), NoDefence only where no
    // completion meets; nothing where the count does not know.
    virtual std::optional<std::int64_t> bestAfter(const Prefix& prefix, const PrefixKey& key) const = 0;
};

// What the count by prefixes last knew of prefixes up to the arms and up to the waist, exactly:
// its memos are bounded, so the listing works out what is not there (unless the count was
// stopped, when what is not there may not have been counted). Either may be missing.
class PrefixMemos final : public CompletionBounds {
public:
    PrefixMemos(std::shared_ptr<const BoxMemo> upToArms, std::shared_ptr<const BoxMemo> upToWaist)
        : upToArms(std::move(upToArms))
        , upToWaist(std::move(upToWaist))
    {
    }
    std::optional<std::int64_t> bestAfter(const Prefix& prefix, const PrefixKey& key) const override
    {
        const std::shared_ptr<const BoxMemo>& memo = prefix.depth == ArmsDepth ? upToArms : upToWaist;
        const std::optional<Completion> after = memo ? memo->find(key) : std::nullopt;
        if (!after)
            return std::nullopt;
        return after->count > 0 ? after->bestDefence : NoDefence;
    }

    const std::shared_ptr<const BoxMemo> upToArms;
    const std::shared_ptr<const BoxMemo> upToWaist;
};

// Bounds from the boxes of a count over sums (dense_count.h): never exact, and only for the
// prefixes whose lines its pairs read.
class SumBounds : public CompletionBounds { };

struct CountResult {
    int bodyClasses = 0;
    // By head class * bodyClasses + body class: what completes the pair.
    std::vector<Completion> pairs;
    // By head class: the best defence of (body, arms, waist, legs) rows that complete it.
    std::vector<std::int64_t> headBest;
    // What the way that counted keeps for the listing (PrefixMemos or SumBounds); none where it
    // keeps nothing.
    std::shared_ptr<const CompletionBounds> bounds;
    // What the count's placement slot searches worked out, for those of the listing and the counts by
    // defence.
    std::shared_ptr<StockAnswers> answers;
    std::uint64_t count = 0; // every defence
    std::int64_t bestDefence = NoDefence; // of any set counted
    bool stopped = false;
};

// Whether a stop flag (possibly none) is raised.
inline bool raised(const std::atomic<bool>* flag)
{
    return flag && flag->load(std::memory_order_relaxed);
}

// The count's totals from what each core found per pair of a head and a body (by head class *
// body classes + body class; a core that did not count may have found nothing at all).
void addPairs(
    const SearchSpace& space, const std::vector<std::vector<Completion>>& found, CountResult& result);

// When the count by prefixes gives way to the count over sums (where that can count the search):
// between `from` and `until` after it began, once at the rate it goes the whole count would take
// longer than `whenLonger`. The first milliseconds run slower than the rest, as the memos fill.
struct GiveWay {
    std::chrono::steady_clock::duration from = GiveWayFrom;
    std::chrono::steady_clock::duration until = GiveWayUntil;
    std::chrono::steady_clock::duration whenLonger = GiveWayWhenLonger;
};

// Counts every row tuple that can meet the targets, whatever its defence. With `firstOnly` it ends
// as soon as one at or above the least defence is found (count and bestDefence then say only
// whether there is any).
CountResult countSets(const SearchSpace& space, const SearchControl& control, bool firstOnly = false,
    const GiveWay& giveWay = {});

} // namespace varn::finder::VARN_FINDER_BUILD::detail
