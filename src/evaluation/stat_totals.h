#pragma once

// Defence and resistances per piece, their totals, and the skill bonuses on the totals.

#include "catalogue/armor_piece.h"
#include "evaluation/build_state.h"

namespace varn {

// Defence of the part's piece at its level into the part's grid column.
void takeDefence(BuildState& build, const GameCatalogue& catalogue, BodyPart part);
// The piece's five resistances into the part's grid column (fire..ice as grid rows 1..5).
void takeResistances(BuildState& build, const GameCatalogue& catalogue, BodyPart part);
// Every total cell = the sum of its row's five part cells.
void sumStatTotals(BuildState& build);
// Adds the defence and resistance skills' bonuses to the six total cells.
void applyStatSkills(BuildState& build, const SkillPoints& totals);

int defenceScale(int points);
int resistanceScale(int points);

} // namespace varn
