#pragma once

// The count: every prefix of a set (head, body, arms, waist) is extended class by class, and what
// can complete it is counted once per distinct prefix (see prefix.h). The prefixes up to the arms
// are shared out among the cores by their key, so that no two cores count the same one; what the
// count learns also bounds the listing.

#include <cstdint>
#include <vector>

#include "finder/finder.h"
#include "finder/flat_table.h"
#include "finder/prefix.h"
#include "finder/search_space.h"

#include "finder/width.h"

namespace varn::finder::inline VARN_FINDER_BUILD::detail {

// The core whose share a prefix up to the arms is, by its key's hashWords: bits the memos' slots
// are not chosen by, or each core's memo would use only some of its slots.
inline size_t armsShare(std::uint64_t hash, size_t cores)
{
    return static_cast<size_t>(hash >> 40) % cores;
}

struct CountResult {
    int bodyClasses = 0;
    // By head class * bodyClasses + body class: what completes the pair.
    std::vector<Completion> pairs;
    // By head class: the best defence of (body, arms, waist, legs) rows that complete it.
    std::vector<std::int64_t> headBest;
    // What the count last knew of prefixes up to the arms, in the memo of the core whose share
    // they are (armsShare): bounded, so the listing works out what is not there (unless the count
    // was stopped, when what is not there may not have been counted).
    std::vector<BoundedMemo<PrefixWords, Completion>> afterArms;
    // What the count last knew of prefixes up to the waist, by any core: a head start for the
    // listing, which works out what is not there.
    std::vector<BoundedMemo<PrefixWords, Completion>> beforeLegs;
    std::uint64_t count = 0; // every defence
    std::int64_t bestDefence = NoDefence; // of any set counted
    bool stopped = false;

    // What completes a prefix up to the waist, if the count still knows it.
    const Completion* beforeLegsOf(const PrefixKey& key) const
    {
        const std::uint64_t hash = hashWords(key);
        for (const BoundedMemo<PrefixWords, Completion>& memo : beforeLegs)
            if (const Completion* found = memo.find(key, hash))
                return found;
        return nullptr;
    }

    // What completes a prefix up to the arms whose completions do not all meet, if the count still
    // knows it.
    const Completion* afterArmsOf(const PrefixKey& key) const
    {
        if (afterArms.empty())
            return nullptr;
        const std::uint64_t hash = hashWords(key);
        return afterArms[armsShare(hash, afterArms.size())].find(key, hash);
    }
};

// Counts every row tuple that can meet the targets, whatever its defence. With `firstOnly` it ends
// as soon as one at or above the least defence is found (count and bestDefence then say only
// whether there is any).
CountResult countSets(const SearchSpace& space, const SearchControl& control, bool firstOnly = false);

} // namespace varn::finder::inline VARN_FINDER_BUILD::detail
