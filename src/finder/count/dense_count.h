#pragma once

// The count over every sum at once, for searches of at most four systems whose targets are met in
// full: rather than visiting the prefixes of sets one by one, it works out for every sum a prefix
// up to the waist or up to the arms can have what completes it, a box of such sums at a time.
//
// 1. Per stock of slots, whether a whole set's sums can be met, as the least sum along the last
//    system at which they can, line by line (the slot search asked along a staircase: whether a
//    set can be met only grows with its points).
// 2. A box of sums up to the waist (one kind of sets, one multiset of pools so far): every legs
//    class adds its rows at the least sum of each line at which it meets, and a running sum along
//    the line gives every cell's count; a running maximum its best defence.
// 3. A box of sums up to the arms: the boxes up to the waist it leads to, each shifted by a waist
//    class's points, summed line by line.
// 4. The pairs of a head and a body: each arms class reads the cell its sums fall in.
// Boxes are made one at a time on each core, so memory stays a few boxes a core. On a loose search
// this does far less than visiting its prefixes, which are then many millions; on a tight one the
// bounds leave few prefixes to visit, and the boxes would be mostly of sums that no set has.

#include "finder/count/set_count.h"

#include "finder/support/width.h"

namespace varn::finder::VARN_FINDER_BUILD::detail {

// Whether the search is one the count over sums can take: at most four systems, every target met
// in full, no least resistances or free slots, boxes of sums that are not too large.
bool countsOverSums(const SearchSpace& space);

// The count of countSets, over sums; the result has no memos of prefixes (the listing works out
// what it needs).
CountResult countOverSums(const SearchSpace& space, const SearchControl& control);

} // namespace varn::finder::VARN_FINDER_BUILD::detail
