#pragma once

// The first sets of an answer with no negative skills, before the whole answer is counted. With
// the condition the count costs far more than without it, yet the condition only takes sets away
// and leaves the rest in their order: the first sets of the search allowing negative skills, taken
// in order, hold every set of the answer up to the last of them. The search with the condition,
// allowed only the pieces of those sets, is a small one; the sets it shares with them are the
// answer's first sets, with the placements the answer shows (a placement depends on the set
// alone, and the systems the small search leaves unwatched are those no placement of its sets
// can bring into a negative effect).

#include <cstdint>
#include <optional>

#include "finder/finder.h"

#include "finder/support/width.h"

namespace varn::finder::VARN_FINDER_BUILD {

// At least `rows` of the first sets of findSets(catalogue, options), `options` asking for no
// negative skills, as a result that holds those sets only (its count is theirs, and it may hold
// the whole answer). Nothing when the first `mostWalked` sets allowing negative skills hold fewer
// than `rows` of them, or when stopped. Throws as findSets does.
inline constexpr std::uint64_t FirstSetsMostWalked = 8192;
std::optional<SearchResult> firstSetsWithoutNegativeSkills(const GameCatalogue& catalogue,
    const SearchOptions& options, std::uint64_t rows, SearchControl control = {},
    std::uint64_t mostWalked = FirstSetsMostWalked);

} // namespace varn::finder::VARN_FINDER_BUILD
