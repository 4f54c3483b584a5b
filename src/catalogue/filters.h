#pragma once

// The gender and class filters that derive the working catalogues from the masters.

#include <optional>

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

// Whether the filters (0..2) keep the piece; the blank record passes every filter.
bool passesFilters(const ArmorPiece& piece, int gender, int fightingClass);

// A piece's row in the working catalogue that the filters (0..2) derive from this master, or
// nothing when they drop it; and the other way round. Working rows name different pieces under
// different filters, master rows do not.
std::optional<int> workingRowOf(const PartCatalogue& master, int gender, int fightingClass, int masterRow);
std::optional<int> masterRowOf(const PartCatalogue& master, int gender, int fightingClass, int workingRow);

} // namespace varn
