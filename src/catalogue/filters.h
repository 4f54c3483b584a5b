#pragma once

// The gender and class filters that derive the working catalogues from the masters.

#include <optional>

#include "catalogue/armor_piece.h"

namespace varn {

enum GenderFilter : int { AnyGender = 0, Male = 1, Female = 2 };
enum ClassFilter : int { AnyClass = 0, Blademaster = 1, Gunner = 2 };

// The filter a stored number stands for, or nothing when it stands for none.
std::optional<GenderFilter> genderFilterOf(int value);
std::optional<ClassFilter> classFilterOf(int value);

// Rebuilds the five working catalogues: a class pass from the masters, then a gender pass in
// place, each keeping file order.
void applyFilterPasses(GameCatalogue& catalogue, GenderFilter gender, ClassFilter fightingClass);

// How many records (the blank one included) the working catalogue of this master would hold
// under the given filters.
int filteredCount(const PartCatalogue& master, GenderFilter gender, ClassFilter fightingClass);

// Whether the working catalogues under the given filters keep this piece.
bool keptByFilters(const ArmorPiece& piece, GenderFilter gender, ClassFilter fightingClass);

} // namespace varn
