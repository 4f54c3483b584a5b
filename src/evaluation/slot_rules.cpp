/*
 * Compares the slots a piece offers at its level with what the chosen decorations occupy. Only
 * applySlotCount changes the set, and it trims by slot position, whereas the use counts add up
 * decoration sizes.
 */
#include "evaluation/slot_rules.h"

#include "catalogue/decorations.h"

namespace varn {

std::optional<int> applySlotCount(BuildState& build, const GameCatalogue& catalogue, BodyPart part)
{
    PartSelection& selection = build.part(part);
    const int usable = selectedPiece(build, catalogue, part).slotCount[static_cast<size_t>(selection.level)];
    if (usable < 0 || usable > SlotsPerPiece)
        return std::nullopt;
    // With 1 usable slot, index 0 keeps its choice and indexes 1 and 2 are emptied. Point rows
    // computed earlier still include the dropped decorations.
    for (int slot = usable; slot < SlotsPerPiece; ++slot)
        selection.slotChoice[static_cast<size_t>(slot)] = 0;
    return usable;
}

namespace {

int slotsNeeded(const std::array<int, SlotsPerPiece>& choices)
{
    int needed = 0;
    for (int row : choices)
        needed += decorationTable()[static_cast<size_t>(row)].slotSize;
    return needed;
}

} // namespace

SlotUse slotUse(const BuildState& build, const GameCatalogue& catalogue, BodyPart part)
{
    const PartSelection& selection = build.part(part);
    const int count = selectedPiece(build, catalogue, part).slotCount[static_cast<size_t>(selection.level)];
    // An empty offered value keeps an unusable slot count distinct from a piece with 0 slots.
    SlotUse use { slotsNeeded(selection.slotChoice), std::nullopt };
    if (count >= 0 && count <= SlotsPerPiece)
        use.offered = count;
    return use;
}

SlotUse weaponSlotUse(const BuildState& build)
{
    return { slotsNeeded(build.weaponSlotChoice), WeaponSlotCount };
}

} // namespace varn
