/*
 * Blanks a set and looks up its chosen pieces; the lookup checks no bounds, so pieceIndex must be
 * valid.
 */
#include "evaluation/build_state.h"

namespace varn {

void resetBuild(BuildState& build)
{
    build = BuildState {};
}

const ArmorPiece& selectedPiece(const BuildState& build, const GameCatalogue& catalogue, BodyPart part)
{
    return catalogue.workingOf(part).records[static_cast<size_t>(build.part(part).pieceIndex)];
}

} // namespace varn
