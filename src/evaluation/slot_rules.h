#pragma once

// Which of a part's slot combos can be used, given its piece and level.

#include "catalogue/armor_piece.h"
#include "evaluation/build_state.h"

namespace varn {

class Controls;

// Enables as many of the part's three slot combos as the piece has slots at its level, keeping
// their choices; the others go back to the empty row and are disabled. A slot count outside 0..3
// leaves the combos as they are. Recomputes no points.
void applySlotCount(BuildState& build, const GameCatalogue& catalogue, Controls& controls, BodyPart part);

} // namespace varn
