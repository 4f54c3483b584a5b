#pragma once

// A set as a few lines of UTF-8 to paste into a chat or a forum: unlike a set file it means the
// same to a reader without the catalogue. The pieces with their levels and decorations, the weapon's
// decorations, the activated skills, then defence and resistances as the grid's totals show them.

#include <string>

#include "catalogue/armor_piece.h"
#include "evaluation/build_state.h"

namespace varn {

std::string buildShareText(const BuildState& build, const GameCatalogue& catalogue);

} // namespace varn
