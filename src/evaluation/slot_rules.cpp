#include "evaluation/slot_rules.h"

namespace varn {

std::optional<int> applySlotCount(BuildState& build, const GameCatalogue& catalogue, BodyPart part)
{
    PartSelection& selection = build.part(part);
    const int usable = selectedPiece(build, catalogue, part).slotCount[static_cast<size_t>(selection.level)];
    if (usable < 0 || usable > SlotsPerPiece)
        return std::nullopt;
    for (int slot = usable; slot < SlotsPerPiece; ++slot)
        selection.slotChoice[static_cast<size_t>(slot)] = 0;
    return usable;
}

} // namespace varn
