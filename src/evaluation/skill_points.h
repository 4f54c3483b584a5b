#pragma once

// Skill points per contributor, the body-repeat rule, and the skills the totals activate.

#include "catalogue/armor_piece.h"
#include "evaluation/build_state.h"

namespace varn {

// Rebuilds one contributor's row from its selection. A marked piece (head, arms, waist, legs)
// gives nothing, its decorations included; a marked waist or legs makes the body count once
// more. The body row is rebuilt by recomputeTotals, so Body does nothing here. The weapon row is
// the sum of the weapon decorations and never depends on a piece.
void computePartPoints(BuildState& build, const GameCatalogue& catalogue, PointRow source);

// Rebuilds the stat totals, the body row with its multiplier, the total row, the skill detail
// lines and the activated skills, and adds the skill bonuses to the totals.
void recomputeTotals(BuildState& build, const GameCatalogue& catalogue);

// Points a decoration table row gives, added to `points`.
void addDecorationPoints(SkillPoints& points, int decorationRow);

} // namespace varn
