// The reactions to a choice in one of the 28 choice combos, and the detail panel.

#include "catalogue/decorations.h"
#include "evaluation/skill_points.h"
#include "evaluation/slot_rules.h"
#include "evaluation/stat_totals.h"
#include "text/cp932.h"
#include "window/controls.h"
#include "window/simulator_dialog.h"

namespace varn {
namespace {

// Subjects 1..5 are the pieces themselves, so slot subjects start at 6.
constexpr int FirstSlotSubject = 6;
constexpr int WeaponPart = 6;

// Subject of slot `slot` (0..2) of part p (1..5, 6 for the weapon).
constexpr int slotSubject(int p, int slot)
{
    // Part 1 slot 0 gives 6, part 3 slot 2 gives 14 and the weapon's slots give 21..23.
    // showDetails undoes this, so the two must change together.
    return 3 * p + slot + 3;
}

// Kept in code page 932 like the other names put in the detail panel, and converted once, on first
// use.
const std::string& emptyRowText()
{
    static const std::string text = text::cp932("－");
    return text;
}

// The tooltip of an overfilled piece's slot combos, or empty when its decorations fit.
std::string overfillWarning(const SlotUse& use)
{
    // No offered count means there is nothing to compare with, so no warning is given.
    if (!use.offered || use.needed <= *use.offered)
        return {};
    return "スロット不足: 必要 " + std::to_string(use.needed) + " / 空き " + std::to_string(*use.offered);
}

} // namespace

// Takes the chosen row into build_, then brings everything that hangs on it up to date. The part's
// own slots, defence, resistances and points come first, then the totals, and the lists and
// warnings are shown last because they read the results from build_. An invalid row returns before
// build_ is given the choice.
void SimulatorDialog::onPieceSelected(BodyPart part)
{
    exchangeRead();
    const int row = controls_.selection(ids::PieceCombo[static_cast<size_t>(partSlot(part))]);
    // A combo reports -1 when nothing is chosen; there is no piece to take then.
    if (row < 0 || row >= catalogue_.workingOf(part).count)
        return;
    build_.part(part).pieceIndex = row;
    showSlotCombos(part, applySlotCount(build_, catalogue_, part));
    takeDefence(build_, catalogue_, part);
    takeResistances(build_, catalogue_, part);
    computePartPoints(build_, catalogue_, pointRowOf(part));
    recomputeTotals(build_, catalogue_);
    showSkillLists();
    showSlotWarnings();
    showDetails(static_cast<int>(part));
    exchangeShow();
}

// Follows the same path as onPieceSelected but leaves the resistances alone, since only a change
// of piece takes them anew. Slots are worked out again here, so a level change can enable or
// disable slot combos.
void SimulatorDialog::onLevelSelected(BodyPart part)
{
    exchangeRead();
    const int row = controls_.selection(ids::LevelCombo[static_cast<size_t>(partSlot(part))]);
    if (row < 0 || row >= LevelCount)
        return;
    build_.part(part).level = row;
    showSlotCombos(part, applySlotCount(build_, catalogue_, part));
    takeDefence(build_, catalogue_, part);
    computePartPoints(build_, catalogue_, pointRowOf(part));
    recomputeTotals(build_, catalogue_);
    showSkillLists();
    showSlotWarnings();
    showDetails(static_cast<int>(part));
    exchangeShow();
}

// A decoration changes only its part's point row and what follows from it, so the slot count,
// defence and resistances are not taken again. The detail panel turns to the decoration, not to
// the piece that holds it.
void SimulatorDialog::onSlotSelected(BodyPart part, int slot)
{
    exchangeRead();
    const int row
        = controls_.selection(ids::SlotCombo[static_cast<size_t>(partSlot(part))][static_cast<size_t>(slot)]);
    if (row < 0 || row >= DecorationCount)
        return;
    build_.part(part).slotChoice[static_cast<size_t>(slot)] = row;
    computePartPoints(build_, catalogue_, pointRowOf(part));
    recomputeTotals(build_, catalogue_);
    showSkillLists();
    showSlotWarnings();
    showDetails(slotSubject(static_cast<int>(part), slot));
    exchangeShow();
}

// The weapon has no piece or level, so its choices sit apart in build_ and count towards the
// Weapon point row.
void SimulatorDialog::onWeaponSlotSelected(int slot)
{
    exchangeRead();
    const int row = controls_.selection(ids::WeaponSlotCombo[static_cast<size_t>(slot)]);
    if (row < 0 || row >= DecorationCount)
        return;
    build_.weaponSlotChoice[static_cast<size_t>(slot)] = row;
    computePartPoints(build_, catalogue_, PointRow::Weapon);
    recomputeTotals(build_, catalogue_);
    showSkillLists();
    showSlotWarnings();
    showDetails(slotSubject(WeaponPart, slot));
    exchangeShow();
}

// Without a count the combos stay as they are. With a count of 1, slot 0 is enabled while slots 1
// and 2 go back to row 0 and are disabled.
void SimulatorDialog::showSlotCombos(BodyPart part, std::optional<int> usable)
{
    if (!usable)
        return;
    const auto& combos = ids::SlotCombo[static_cast<size_t>(partSlot(part))];
    for (int slot = 0; slot < SlotsPerPiece; ++slot) {
        const int id = combos[static_cast<size_t>(slot)];
        if (slot < *usable) {
            controls_.enable(id, true);
        } else {
            controls_.select(id, 0);
            controls_.enable(id, false);
        }
    }
}

// Both lists are refilled from the lines held in build_, so call this after recomputeTotals or
// they show the previous choice.
void SimulatorDialog::showSkillLists()
{
    const std::pair<int, const std::vector<std::string>*> lists[]
        = { { ids::SkillDetailList, &build_.skillDetailLines },
              { ids::ActiveSkillList, &build_.activatedSkills } };
    for (const auto& [id, lines] : lists) {
        controls_.clear(id);
        for (const std::string& line : *lines)
            controls_.append(id, line);
    }
}

// Every part and the weapon are gone through each time, and a fitting one passes an empty text,
// which takes the place of an earlier warning. All slot combos of a piece carry the same text,
// because the shortage belongs to the piece as a whole.
void SimulatorDialog::showSlotWarnings()
{
    for (BodyPart part : AllParts) {
        const std::string warning = overfillWarning(slotUse(build_, catalogue_, part));
        for (int id : ids::SlotCombo[static_cast<size_t>(partSlot(part))])
            controls_.setWarning(id, warning);
    }
    const std::string weapon = overfillWarning(weaponSlotUse(build_));
    for (int id : ids::WeaponSlotCombo)
        controls_.setWarning(id, weapon);
}

// Subjects 1..5 show a piece and 6..23 a decoration; others leave the panel unchanged. Subject 14
// gives (14 - 6) / 3 + 1 = part 3 and (14 - 6) % 3 = slot 2.
void SimulatorDialog::showDetails(int subject)
{
    if (subject >= 1 && subject <= PartCount) {
        showPieceDetails(static_cast<BodyPart>(subject));
        return;
    }
    if (subject < FirstSlotSubject || subject > slotSubject(WeaponPart, SlotsPerPiece - 1))
        return;
    const int p = (subject - FirstSlotSubject) / SlotsPerPiece + 1;
    const size_t slot = static_cast<size_t>((subject - FirstSlotSubject) % SlotsPerPiece);
    const int row = p == WeaponPart ? build_.weaponSlotChoice[slot]
                                    : build_.part(static_cast<BodyPart>(p)).slotChoice[slot];
    showDecorationDetails(row);
}

// Only fills details_; the handlers call exchangeShow afterwards. Materials and price depend on
// the part's level, while name, rarity and skill points do not.
void SimulatorDialog::showPieceDetails(BodyPart part)
{
    const ArmorPiece& piece = selectedPiece(build_, catalogue_, part);
    const size_t level = static_cast<size_t>(build_.part(part).level);
    details_.name = piece.name;
    details_.rarity = piece.rarity;
    for (size_t j = 0; j < MaterialsPerLevel; ++j) {
        details_.material[j] = piece.materialName[level][j];
        details_.materialCount[j] = piece.materialCount[level][j];
    }
    details_.price = piece.price[level];
    // Slots needed is a property of decorations, so the field is disabled and zeroed for a piece
    // and enabled again by showDecorationDetails.
    controls_.enable(ids::DetailSlotsNeeded, false);
    details_.slotsNeeded = 0;

    // Rows are blanked first, so that a piece with fewer systems does not keep the names and
    // points of the subject shown before.
    details_.skillName.fill(emptyRowText());
    details_.skillPoints.fill(0);
    // Such a piece shows a single label in place of skill points of its own.
    if (piece.isBodyRepeat()) {
        details_.skillName[0] = catalogue_.skillNames[BodyRepeatLabelIndex];
        return;
    }
    // Five rows: a piece with more systems shows the first five in system order.
    size_t next = 0;
    for (int i = 0; i < SkillSystemCount && next < ids::DetailSkillRows; ++i) {
        const int points = piece.skillPoints[static_cast<size_t>(i)];
        if (points == 0)
            continue;
        details_.skillName[next] = catalogue_.skillNames[static_cast<size_t>(i)];
        details_.skillPoints[next] = points;
        ++next;
    }
}

// The row indexes the table unchecked, so the slot choices in build_ must stay within
// 0..DecorationCount-1, as the slot handlers make sure.
void SimulatorDialog::showDecorationDetails(int decorationRow)
{
    const Decoration& decoration = decorationTable()[static_cast<size_t>(decorationRow)];
    details_.name = decoration.name;
    for (size_t j = 0; j < MaterialsPerLevel; ++j) {
        details_.material[j] = decoration.materialName[j];
        details_.materialCount[j] = decoration.materialCount[j];
    }
    details_.price = decoration.price;
    controls_.enable(ids::DetailSlotsNeeded, true);
    details_.slotsNeeded = decoration.slotSize;

    details_.skillName.fill(emptyRowText());
    details_.skillPoints.fill(0);
    // Each system keeps its own row, so a decoration with only a second system would leave the
    // first row blank.
    if (decoration.system1 != NoSystem) {
        details_.skillName[0] = catalogue_.skillNames[static_cast<size_t>(decoration.system1)];
        details_.skillPoints[0] = decoration.points1;
    }
    if (decoration.system2 != NoSystem) {
        details_.skillName[1] = catalogue_.skillNames[static_cast<size_t>(decoration.system2)];
        details_.skillPoints[1] = decoration.points2;
    }
    // The rarity stays that of the piece shown last.
}

} // namespace varn
