#pragma once

// The count: merged (waist, legs) and (arms, waist, legs) sums in k-d trees, queried for every
// (head, body) class pair on all cores. What it learns about each pair also bounds the listing.

#include <cstdint>
#include <vector>

#include "finder/finder.h"
#include "finder/search_space.h"
#include "finder/vector_tree.h"

namespace varn::finder::detail {

// Merged sums of some parts that share their slot pool sizes and the body multiplier they make.
struct SumGroup {
    std::array<int, 3> pools {}; // slot pool sizes of the parts merged (unused ones 0)
    int multiplier = 1;
    VectorTree tree;
};

struct CountResult {
    std::vector<SumGroup> waistLegs; // (waist, legs) sums, for the listing
    int bodyClasses = 0;
    // By head class * bodyClasses + body class: the row tuples (arms, waist, legs) that complete the
    // pair, and the best defence among them (NoDefence when none does).
    std::vector<std::uint64_t> pairCount;
    std::vector<std::int64_t> pairBest;
    // By head class: the best defence of (body, arms, waist, legs) rows that complete it.
    std::vector<std::int64_t> headBest;
    std::uint64_t count = 0;
    bool stopped = false;
};

// Counts every row tuple that can meet the targets. With `firstOnly` it ends as soon as one is
// found (count then says only whether there is any).
CountResult countSets(const SearchSpace& space, const SearchControl& control, bool firstOnly = false);

} // namespace varn::finder::detail
