#pragma once

// The gender and class filters that derive the working catalogues from the masters.

#include "catalogue/armor_piece.h"

namespace varn {

enum GenderFilter : int { AnyGender = 0, Male = 1, Female = 2 };
enum ClassFilter : int { AnyClass = 0, Blademaster = 1, Gunner = 2 };

// Rebuilds the five working catalogues: a class pass from the masters, then a gender pass in
// place, each keeping file order. A value other than 0..2 skips its pass (only a damaged set
// file could hold one), leaving the working catalogues as that pass found them.
void applyFilterPasses(GameCatalogue& catalogue, int gender, int fightingClass);

} // namespace varn

namespace varn {

// How many records (the blank one included) the working catalogue of this master would hold
// under the given filters, which must be 0..2.
int filteredCount(const PartCatalogue& master, int gender, int fightingClass);

// Whether the working catalogues under the given filters (0..2) keep this piece.
bool keptByFilters(const ArmorPiece& piece, int gender, int fightingClass);

} // namespace varn
