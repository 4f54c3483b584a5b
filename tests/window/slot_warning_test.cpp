// The mark on the slot combos of a piece (or the weapon) whose decorations need more slots than
// it has, on the headless window.

#include <gtest/gtest.h>

#include <functional>

#include "storage/set_file.h"
#include "support/dialog_harness.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::DialogHarness;

// Decoration rows by the slots they need.
constexpr int OneSlot = 1;
// Doubles as the choice handed to chooseSlot and chooseWeaponSlot, where 0 leaves the slot empty.
constexpr int TwoSlots = 2;
constexpr int ThreeSlots = 3;

// Positions 0 to 2 in the allWarnings order, since the head's combos are read first.
const auto& headCombos = ids::SlotCombo[0];

// Head row 1: one slot at level "1", two from level "4" on. Head row 2: a damaged slot count of 4.
// Legs row 1: three slots.
std::vector<CatalogueRow> warningCatalogue()
{
    // Level indexes are zero-based while the shown levels start at "1": indexes 0 to 2 get one
    // slot, and index 3, shown as "4", is the first with two.
    CatalogueRow growing = CatalogueRow::piece("頭", "growing");
    for (int level = 0; level < LevelCount; ++level)
        growing.slots(level, level < 3 ? 1 : 2);
    CatalogueRow damaged = CatalogueRow::piece("頭", "damaged");
    for (int level = 0; level < LevelCount; ++level)
        damaged.slots(level, 4);
    CatalogueRow legs = CatalogueRow::piece("脚", "legs");
    for (int level = 0; level < LevelCount; ++level)
        legs.slots(level, 3);
    // Order matters within a body part: choosePiece counts the rows of that part from 1, so
    // "growing" is head 1, "damaged" head 2 and "legs" is legs 1 although it stands third here.
    return { growing, damaged, legs };
}

// The warning of each of the 18 slot combos, head slot 1 first, the weapon last.
std::vector<std::string> allWarnings(const DialogHarness& h)
{
    // The armour combos fill positions 0 to 14, three per part, which leaves 15 to 17 for the
    // weapon.
    std::vector<std::string> warnings;
    for (const auto& combos : ids::SlotCombo)
        for (int id : combos)
            warnings.push_back(h.controls.warning(id));
    for (int id : ids::WeaponSlotCombo)
        warnings.push_back(h.controls.warning(id));
    return warnings;
}

// The same for a window where only `marked` combos (by position in that order) carry `text`.
std::vector<std::string> expectWarnings(std::initializer_list<size_t> marked, const std::string& text)
{
    // Unmarked positions stay empty strings, so comparing whole vectors also catches a mark on a
    // combo that should have none.
    std::vector<std::string> warnings(18);
    for (size_t position : marked)
        warnings[position] = text;
    return warnings;
}

// The steps share one harness and each builds on the choices left by the one before, so they can't
// be reordered or run alone.
TEST(SlotWarning, FollowsEveryChoiceThatChangesWhatAPieceNeedsOrHas)
{
    DialogHarness h(warningCatalogue());
    // The second number is the piece's whole slot count, not what is left over: a two-slot
    // decoration in a one-slot piece reads 2 and 1.
    const std::string needTwoHaveOne = "スロット不足: 必要 2 / 空き 1";
    struct Step {
        const char* what;
        std::function<void(DialogHarness&)> act;
        std::vector<std::string> warnings;
    };
    // A mark is expected only when the need exceeds the count, and then on all three combos of the
    // piece, empty ones too. At level "4", 2 against 2 gives none, while adding a one-slot
    // decoration makes 3 against 2.
    const Step steps[] = {
        { "one-slot head", [](DialogHarness& h) { h.choosePiece(BodyPart::Head, 1); },
            expectWarnings({}, "") },
        { "a two-slot decoration in its slot",
            [](DialogHarness& h) { h.chooseSlot(BodyPart::Head, 0, TwoSlots); },
            expectWarnings({ 0, 1, 2 }, needTwoHaveOne) },
        { "level 4 gives the second slot", [](DialogHarness& h) { h.chooseLevel(BodyPart::Head, 3); },
            expectWarnings({}, "") },
        { "a one-slot decoration in the second slot is one too many",
            [](DialogHarness& h) { h.chooseSlot(BodyPart::Head, 1, OneSlot); },
            expectWarnings({ 0, 1, 2 }, "スロット不足: 必要 3 / 空き 2") },
        { "back to level 1: the second slot is dropped, the first still needs two",
            [](DialogHarness& h) { h.chooseLevel(BodyPart::Head, 0); },
            expectWarnings({ 0, 1, 2 }, needTwoHaveOne) },
        { "a smaller decoration", [](DialogHarness& h) { h.chooseSlot(BodyPart::Head, 0, OneSlot); },
            expectWarnings({}, "") },
        { "a three-slot decoration again",
            [](DialogHarness& h) { h.chooseSlot(BodyPart::Head, 0, ThreeSlots); },
            expectWarnings({ 0, 1, 2 }, "スロット不足: 必要 3 / 空き 1") },
        { "a piece with no usable slot count", [](DialogHarness& h) { h.choosePiece(BodyPart::Head, 2); },
            expectWarnings({}, "") },
        { "three full slots on the legs",
            [](DialogHarness& h) {
                // Three one-slot decorations need exactly the three slots there are, so a full
                // piece must stay unmarked.
                h.choosePiece(BodyPart::Legs, 1);
                for (int slot = 0; slot < 3; ++slot)
                    h.chooseSlot(BodyPart::Legs, slot, OneSlot);
            },
            expectWarnings({}, "") },
        { "the weapon past its three slots",
            [](DialogHarness& h) {
                // The first weapon slot takes 3 and the third takes 1, so 4 against 3 marks the
                // weapon, including its empty middle combo.
                h.chooseWeaponSlot(0, ThreeSlots);
                h.chooseWeaponSlot(2, OneSlot);
            },
            expectWarnings({ 15, 16, 17 }, "スロット不足: 必要 4 / 空き 3") },
        { "the weapon's second decoration taken out", [](DialogHarness& h) { h.chooseWeaponSlot(2, 0); },
            expectWarnings({}, "") },
    };
    for (const Step& step : steps) {
        // Names the step in a failure message, as the comparison below is the same line for all of
        // them.
        SCOPED_TRACE(step.what);
        step.act(h);
        EXPECT_EQ(allWarnings(h), step.warnings);
    }
}

TEST(SlotWarning, OverfilledPieceStillCountsInFull)
{
    DialogHarness h(warningCatalogue());
    h.choosePiece(BodyPart::Head, 1);
    h.chooseSlot(BodyPart::Head, 0, ThreeSlots); // system 31 +5, system 32 -1
    // Must hold first: without the mark the piece would not be overfilled, and the totals below
    // would prove nothing about that case.
    ASSERT_FALSE(h.controls.warning(headCombos[0]).empty());
    EXPECT_EQ(h.dialog.build().points(PointRow::Total)[31], 5);
    EXPECT_EQ(h.dialog.build().points(PointRow::Total)[32], -1);
}

TEST(SlotWarning, LoadedSetShowsItsMarksAndAFilterChangeClearsThem)
{
    DialogHarness h(warningCatalogue());
    StoredSet set;
    // Head row 1 at level index 0 has one slot, so the two-slot decoration is already over when
    // the set is loaded.
    set.parts[0] = PartSelection { 1, 0, { TwoSlots, 0, 0 } };
    // 2 + 2 needs 4 of the weapon's 3 slots, though the third choice is empty.
    set.weaponSlotChoice = { TwoSlots, TwoSlots, 0 };
    const std::string path = h.folder.write("over.dat", encodeSetFile(set));

    // Stops the test if loading fails, since the marks checked next come from the loaded set.
    ASSERT_TRUE(h.dialog.loadSetFrom(path).ok);
    EXPECT_EQ(h.controls.warning(headCombos[0]), "スロット不足: 必要 2 / 空き 1");
    EXPECT_EQ(h.controls.warning(ids::WeaponSlotCombo[2]), "スロット不足: 必要 4 / 空き 3");

    // Changing the gender filter must leave all 18 combos unmarked, the weapon's included.
    h.click(ids::MaleRadio);
    EXPECT_EQ(allWarnings(h), expectWarnings({}, ""));
}

} // namespace
} // namespace varn
