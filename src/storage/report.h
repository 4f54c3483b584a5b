#pragma once

// The plain text report of a set: code page 932 bytes, every line ended by CR LF.

#include <string>

#include "catalogue/armor_piece.h"
#include "evaluation/build_state.h"

namespace varn {

// The whole report for the set, built from the choices, the grid's totals and the activated skills.
std::string buildReport(const BuildState& build, const GameCatalogue& catalogue);

} // namespace varn
