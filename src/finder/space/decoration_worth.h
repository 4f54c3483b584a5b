#pragma once

// What decorations are worth to a search: the decorations that add to some target, the fillings
// of a pool worth placing, and per target the slots and decorations that make up missing points
// (DecorationChoice), from which every bound on what decorations can still add is drawn.

#include <vector>

#include "finder/space/search_space.h"
#include "finder/support/width.h"

namespace varn::finder::VARN_FINDER_BUILD::detail {

struct UsefulDecoration {
    int row;
    int size;
    Points points;
};

// Decorations that add to some target, less those another one makes pointless.
std::vector<UsefulDecoration> usefulDecorations(const SearchSpace& space);

// The fillings worth placing and what they are worth, for the space's targets and rows.
DecorationChoice chooseDecorations(const SearchSpace& space);

// Fills DecorationChoice::slotsFor and decorationsFor: per target two knapsacks over the useful
// decorations, each charged the share of its slots (and of itself) that its points in the target
// are worth among all its points.
void countSlotsPerTarget(const std::vector<UsefulDecoration>& useful, const Points& mostAdded, int targets,
    DecorationChoice& choice);

} // namespace varn::finder::VARN_FINDER_BUILD::detail
