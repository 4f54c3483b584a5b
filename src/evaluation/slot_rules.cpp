#include "evaluation/slot_rules.h"

#include "window/control_ids.h"
#include "window/controls.h"

namespace varn {

void applySlotCount(BuildState& build, const GameCatalogue& catalogue, Controls& controls, BodyPart part)
{
    PartSelection& selection = build.part(part);
    const int usable = selectedPiece(build, catalogue, part).slotCount[static_cast<size_t>(selection.level)];
    if (usable < 0 || usable > SlotsPerPiece)
        return;
    const auto& combos = ids::SlotCombo[static_cast<size_t>(partSlot(part))];
    for (int slot = 0; slot < SlotsPerPiece; ++slot) {
        const int id = combos[static_cast<size_t>(slot)];
        if (slot < usable) {
            controls.enable(id, true);
        } else {
            controls.select(id, 0);
            selection.slotChoice[static_cast<size_t>(slot)] = 0;
            controls.enable(id, false);
        }
    }
}

} // namespace varn
