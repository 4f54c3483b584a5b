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

} // namespace varn
