#pragma once

// The next wider build of the finder (width.h), for a search this build has no room for. Only
// types that every build shares cross between them.

#include "finder/finder.h"

#ifdef VARN_FINDER_WIDER
namespace varn::finder::VARN_FINDER_WIDER {
OtherBuildAnswer findSetsForNarrower(
    const GameCatalogue& catalogue, const SearchOptions& options, SearchControl control);
OtherBuildAnswer closestSetsForNarrower(
    const GameCatalogue& catalogue, const SearchOptions& options, SearchControl control, int atLeast);
bool anySetWithin(
    const GameCatalogue& catalogue, const SearchOptions& options, int slack, const SearchControl& control);
int maxReachablePoints(
    const GameCatalogue& catalogue, const SearchOptions& options, size_t index, SearchControl control);
ExtraSkills findExtraSkills(
    const GameCatalogue& catalogue, const SearchOptions& options, SearchControl control);
} // namespace varn::finder::VARN_FINDER_WIDER
#endif
