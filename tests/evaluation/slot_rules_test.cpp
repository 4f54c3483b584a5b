/*
 * These tests pin how a piece's slot count at its level limits the decorations of its part.
 * applySlotCount and slotUse are first called directly on a BuildState, then the same rule is
 * followed through the window's combos. A count from 0 to 3 empties the choices beyond it; any
 * other count is reported as no value and leaves the choices alone. Decoration size is added up
 * for display but does not restrict a choice. Weapon slots do not depend on the pieces.
 */
#include "evaluation/slot_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "catalogue/filters.h"
#include "support/catalogue_builder.h"
#include "support/dialog_harness.h"
#include "text/cp932.h"
#include "window/control_ids.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::DialogHarness;

using testing::loadedCatalogue;

// One waist piece whose slot count differs per level, including values no piece should have.
CatalogueRow waistWithEverySlotCount()
{
    // The first argument is the level, the second the slot count. Levels 4 and 5 hold the
    // out-of-range counts 4 and -1, and level 6 offers three slots so that a test can fill them
    // all before moving to another level.
    return CatalogueRow::piece("腰", "waist")
        .slots(0, 0)
        .slots(1, 1)
        .slots(2, 2)
        .slots(3, 3)
        .slots(4, 4)
        .slots(5, -1)
        .slots(6, 3);
}

TEST(ApplySlotCount, KeepsTheOfferedSlotsAndDropsTheRest)
{
    auto catalogue = loadedCatalogue({ waistWithEverySlotCount() });
    struct Case {
        int level;
        std::optional<int> usable;
        std::array<int, 3> choice;
    };
    // The returned value is the slot count when it lies in range. At level 2 the count is 2, so 5
    // and 6 stay and 7 becomes 0, the empty choice.
    const Case cases[] = {
        { 0, 0, { 0, 0, 0 } },
        { 1, 1, { 5, 0, 0 } },
        { 2, 2, { 5, 6, 0 } },
        { 3, 3, { 5, 6, 7 } },
        { 4, std::nullopt, { 5, 6, 7 } }, // outside 0..3: nothing changes
        { 5, std::nullopt, { 5, 6, 7 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        BuildState build;
        // The values are piece row, level and slot choices. The three choices differ and none is
        // 0, so a dropped or shifted one is visible.
        build.part(BodyPart::Waist) = PartSelection { 1, c.level, { 5, 6, 7 } };
        build.part(BodyPart::Head).slotChoice = { 8, 8, 8 };
        EXPECT_EQ(applySlotCount(build, *catalogue, BodyPart::Waist), c.usable);
        EXPECT_EQ(build.part(BodyPart::Waist).slotChoice, c.choice);
        // Other parts' choices are not this part's business.
        EXPECT_EQ(build.part(BodyPart::Head).slotChoice, (std::array<int, 3> { 8, 8, 8 }));
    }
}

TEST(SlotCombos, UsableSlotsKeepTheirChoiceTheOthersEmptyAndDisable)
{
    struct Case {
        int level;
        std::array<bool, 3> enabled;
        std::array<int, 3> choice; // also the row the combo shows
    };
    const Case cases[] = {
        { 0, { false, false, false }, { 0, 0, 0 } },
        { 1, { true, false, false }, { 5, 0, 0 } },
        { 2, { true, true, false }, { 5, 6, 0 } },
        { 3, { true, true, true }, { 5, 6, 7 } },
        { 4, { true, true, true }, { 5, 6, 7 } }, // outside 0..3: nothing changes
        { 5, { true, true, true }, { 5, 6, 7 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        DialogHarness h({ waistWithEverySlotCount(), CatalogueRow::piece("頭", "head").slots(0, 2) });
        h.choosePiece(BodyPart::Head, 1);
        h.chooseSlot(BodyPart::Head, 1, 9);
        h.choosePiece(BodyPart::Waist, 1);
        // All three slots have to be usable before they can be filled, and level 6 provides that.
        // The loop then chooses 5, 6 and 7.
        h.chooseLevel(BodyPart::Waist, 6);
        for (int slot = 0; slot < 3; ++slot)
            h.chooseSlot(BodyPart::Waist, slot, 5 + slot);

        // This is the step under test: moving from three slots to the case's count.
        h.chooseLevel(BodyPart::Waist, c.level);

        // The combos are indexed by the part's position, which partSlot derives from the BodyPart.
        const auto& waistSlots = ids::SlotCombo[static_cast<size_t>(partSlot(BodyPart::Waist))];
        for (size_t slot = 0; slot < 3; ++slot) {
            EXPECT_EQ(h.controls.isEnabled(waistSlots[slot]), c.enabled[slot]) << slot;
            EXPECT_EQ(h.dialog.build().part(BodyPart::Waist).slotChoice[slot], c.choice[slot]) << slot;
            // State and screen are checked separately, since emptying a choice in the build alone
            // would leave the old row on show.
            EXPECT_EQ(h.controls.selection(waistSlots[slot]), c.choice[slot]) << slot;
        }
        // Other parts' and the weapon's combos are not this part's business.
        const auto& headSlots = ids::SlotCombo[static_cast<size_t>(partSlot(BodyPart::Head))];
        EXPECT_EQ(h.controls.selection(headSlots[1]), 9);
        EXPECT_TRUE(h.controls.isEnabled(headSlots[1]));
        // The head piece offers two slots, so its third combo was disabled before the waist
        // changed and must stay so.
        EXPECT_FALSE(h.controls.isEnabled(headSlots[2]));
        for (int id : ids::WeaponSlotCombo)
            EXPECT_TRUE(h.controls.isEnabled(id));
    }
}

TEST(SlotCombos, BlankPieceDisablesEverySlotOfItsPart)
{
    DialogHarness h(
        { CatalogueRow::piece("脚", "legs").slots(0, 3), CatalogueRow::piece("腕", "arms").slots(0, 3) });
    h.choosePiece(BodyPart::Arms, 1);
    h.choosePiece(BodyPart::Legs, 1);
    for (int slot = 0; slot < 3; ++slot)
        h.chooseSlot(BodyPart::Legs, slot, 4);
    // The blank piece offers no slots, so the three decorations just chosen have to go as well.
    h.choosePiece(BodyPart::Legs, 0);
    for (int id : ids::SlotCombo[static_cast<size_t>(partSlot(BodyPart::Legs))]) {
        EXPECT_FALSE(h.controls.isEnabled(id));
        EXPECT_EQ(h.controls.selection(id), 0);
    }
    EXPECT_EQ(h.dialog.build().part(BodyPart::Legs).slotChoice, (std::array<int, 3> {}));
    // Only the legs had decorations and neither piece has points, so the list empties once those
    // are gone.
    EXPECT_TRUE(h.items(ids::SkillDetailList).empty());
    for (int id : ids::SlotCombo[static_cast<size_t>(partSlot(BodyPart::Arms))])
        EXPECT_TRUE(h.controls.isEnabled(id));
}

TEST(SlotRules, ADecorationCountsInFullWhateverItsSize)
{
    // A decoration larger than the piece can hold is the point here: three slots needed, one
    // offered.
    constexpr int SolidJewel = 6; // needs three slots, gives system 32 +5
    DialogHarness h({ CatalogueRow::piece("腕", "one-slot").slots(0, 1) });
    h.choosePiece(BodyPart::Arms, 1);
    h.chooseSlot(BodyPart::Arms, 0, SolidJewel);
    EXPECT_EQ(h.items(ids::SkillDetailList), std::vector<std::string> { " +5  S32           " });
    // The size is shown to the user, but it neither blocks the choice nor reduces the points.
    EXPECT_EQ(h.controls.editText(ids::DetailSlotsNeeded), "3");
}

TEST(SlotRules, WeaponSlotsStayUsableWithEveryPieceAndAfterAFilterChange)
{
    DialogHarness h(
        { CatalogueRow::piece("頭", "no-slots"), CatalogueRow::piece("脚", "legs-E").bodyRepeat() });
    h.choosePiece(BodyPart::Head, 1);
    h.choosePiece(BodyPart::Legs, 1);
    // A level change on a marked piece is one more event that could wrongly touch the weapon's
    // combos.
    h.chooseLevel(BodyPart::Legs, 6);
    for (int id : ids::WeaponSlotCombo)
        EXPECT_TRUE(h.controls.isEnabled(id)) << id;
    // Each filter change may reset the weapon's choices to row 0, but the combos have to remain
    // usable.
    h.click(ids::FemaleRadio);
    h.click(ids::GunnerRadio);
    for (int id : ids::WeaponSlotCombo) {
        EXPECT_TRUE(h.controls.isEnabled(id)) << id;
        EXPECT_EQ(h.controls.selection(id), 0) << id;
    }
}

TEST(SlotUse, AddsTheSlotSizesOfTheChosenDecorationsAgainstThePiecesSlots)
{
    // Decoration rows 1, 2, 3 need one, two and three slots.
    auto catalogue = loadedCatalogue({ waistWithEverySlotCount() });
    struct Case {
        int level;
        std::array<int, 3> choice;
        int needed;
        std::optional<int> offered;
    };
    // The need may exceed the offer and is not capped: choices 1 and 3 need 1 + 3 = 4 slots where
    // level 2 offers 2. An empty choice adds nothing.
    const Case cases[] = {
        { 0, { 0, 0, 0 }, 0, 0 },
        { 1, { 2, 0, 0 }, 2, 1 },
        { 2, { 1, 3, 0 }, 4, 2 },
        { 3, { 3, 3, 3 }, 9, 3 },
        { 3, { 1, 1, 1 }, 3, 3 },
        { 4, { 2, 2, 0 }, 4, std::nullopt }, // a count outside 0..3 offers nothing to compare with
        { 5, { 1, 0, 0 }, 1, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        BuildState build;
        build.part(BodyPart::Waist) = PartSelection { 1, c.level, c.choice };
        // Another part's decorations would add 9 if they were counted by mistake.
        build.part(BodyPart::Legs).slotChoice = { 3, 3, 3 };
        const SlotUse use = slotUse(build, *catalogue, BodyPart::Waist);
        EXPECT_EQ(use.needed, c.needed);
        EXPECT_EQ(use.offered, c.offered);
    }
}

TEST(SlotUse, WeaponOffersThreeSlotsWhateverThePieces)
{
    BuildState build;
    // A head decoration of size three must not appear in the weapon's need.
    build.part(BodyPart::Head).slotChoice = { 3, 0, 0 };
    EXPECT_EQ(weaponSlotUse(build).needed, 0);
    build.weaponSlotChoice = { 2, 1, 3 };
    // Rows 2, 1 and 3 need 2 + 1 + 3 = 6 slots, more than the three on offer, and the sum is still
    // reported in full.
    EXPECT_EQ(weaponSlotUse(build).needed, 6);
    EXPECT_EQ(weaponSlotUse(build).offered, 3);
}

} // namespace
} // namespace varn
