/*
 * Derives a whole set in dependency order: each part's slots are trimmed before its points are
 * counted, and the totals come last because they read every contributor's row.
 */
#include "evaluation/build_evaluation.h"

#include "evaluation/skill_points.h"
#include "evaluation/slot_rules.h"
#include "evaluation/stat_totals.h"

namespace varn {

void evaluateBuild(BuildState& build, const GameCatalogue& catalogue)
{
    for (BodyPart part : AllParts) {
        applySlotCount(build, catalogue, part);
        takeDefence(build, catalogue, part);
        takeResistances(build, catalogue, part);
        computePartPoints(build, catalogue, pointRowOf(part));
    }
    computePartPoints(build, catalogue, PointRow::Weapon);
    recomputeTotals(build, catalogue);
}

} // namespace varn
