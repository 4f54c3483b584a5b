#pragma once

// What the follow-up answers share (follow_up.cpp, closest_sets.cpp).

#include <vector>

#include "finder/finder.h"

namespace varn::finder::VARN_FINDER_BUILD::detail {

// The most points of `system` any allowed set can hold, from each part's best allowed row with
// its slots filled with the system's best decorations; INT_MIN when some part allows no row.
int pointsCeiling(const GameCatalogue& catalogue, const SearchOptions& options, int system);
// The same for the sum of the points of `systems` (each once).
int pointsCeiling(
    const GameCatalogue& catalogue, const SearchOptions& options, const std::vector<int>& systems);

// Throws std::invalid_argument when checkOptions() finds fault with the options.
void requireSearchable(const SearchOptions& options);

} // namespace varn::finder::VARN_FINDER_BUILD::detail
