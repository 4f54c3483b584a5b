#pragma once

// The whole set evaluated at once from its selections, as loading a set file does.

#include "catalogue/armor_piece.h"
#include "evaluation/build_state.h"

namespace varn {

// Applies the slot rules to every part, then fills every derived value of `build` (grid, point
// rows, repeat states, skill detail lines, activated skills) from its selections. Every piece
// index must be a row of its part's working catalogue and every choice a decoration row.
void evaluateBuild(BuildState& build, const GameCatalogue& catalogue);

} // namespace varn
