#pragma once

// Which of a part's slots can be used, given its piece and level.

#include <optional>

#include "catalogue/armor_piece.h"
#include "evaluation/build_state.h"

namespace varn {

// Drops the decorations of the slots that the part's piece does not offer at its level and returns
// how many slots it offers (the first that many keep their choices). A slot count outside 0..3
// changes nothing and returns nothing. Recomputes no points.
std::optional<int> applySlotCount(BuildState& build, const GameCatalogue& catalogue, BodyPart part);

// Slots that the decorations chosen for a piece or the weapon take up, against the slots it has.
// The window lets any decoration sit in any usable slot and counts it in full; this only tells
// whether the set could really be built that way.
struct SlotUse {
    int needed = 0; // the chosen decorations' slot sizes added up
    std::optional<int> offered; // nothing when the piece's slot count is outside 0..3
};

inline constexpr int WeaponSlotCount = 3;

SlotUse slotUse(const BuildState& build, const GameCatalogue& catalogue, BodyPart part);
SlotUse weaponSlotUse(const BuildState& build);

} // namespace varn
