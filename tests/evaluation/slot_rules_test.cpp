#include "evaluation/slot_rules.h"

#include <gtest/gtest.h>

#include <memory>

#include "catalogue/filters.h"
#include "support/catalogue_builder.h"
#include "support/dialog_harness.h"
#include "text/cp932.h"
#include "window/control_ids.h"
#include "window/headless_controls.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::DialogHarness;

using testing::loadedCatalogue;

// Slot combos of every part and the weapon, each holding ten rows with row `selected` chosen.
void fillSlotCombos(HeadlessControls& controls, int selected, bool enabled)
{
    auto fill = [&](int id) {
        controls.clear(id);
        for (int row = 0; row < 10; ++row)
            controls.append(id, std::to_string(row));
        controls.select(id, selected);
        controls.enable(id, enabled);
    };
    for (const auto& slots : ids::SlotCombo)
        for (int id : slots)
            fill(id);
    for (int id : ids::WeaponSlotCombo)
        fill(id);
}

TEST(ApplySlotCount, UsableSlotsKeepTheirChoiceTheOthersEmptyAndDisable)
{
    // One waist piece whose slot count differs per level, including values no piece should have.
    auto catalogue = loadedCatalogue({ CatalogueRow::piece("腰", "waist")
                                           .slots(0, 0)
                                           .slots(1, 1)
                                           .slots(2, 2)
                                           .slots(3, 3)
                                           .slots(4, 4)
                                           .slots(5, -1) });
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
        { 4, { false, false, false }, { 5, 6, 7 } }, // outside 0..3: nothing changes
        { 5, { false, false, false }, { 5, 6, 7 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        HeadlessControls controls;
        fillSlotCombos(controls, 3, false);
        const auto& waistSlots = ids::SlotCombo[static_cast<size_t>(partSlot(BodyPart::Waist))];
        BuildState build;
        build.part(BodyPart::Waist) = PartSelection { 1, c.level, { 5, 6, 7 } };
        for (int slot = 0; slot < 3; ++slot)
            controls.select(waistSlots[static_cast<size_t>(slot)], 5 + slot);

        applySlotCount(build, *catalogue, controls, BodyPart::Waist);

        for (size_t slot = 0; slot < 3; ++slot) {
            EXPECT_EQ(controls.isEnabled(waistSlots[slot]), c.enabled[slot]) << slot;
            EXPECT_EQ(build.part(BodyPart::Waist).slotChoice[slot], c.choice[slot]) << slot;
            EXPECT_EQ(controls.selection(waistSlots[slot]), c.choice[slot]) << slot;
        }
        // Other parts' and the weapon's combos are not this part's business.
        for (int id : ids::SlotCombo[static_cast<size_t>(partSlot(BodyPart::Head))]) {
            EXPECT_EQ(controls.selection(id), 3);
            EXPECT_FALSE(controls.isEnabled(id));
        }
        for (int id : ids::WeaponSlotCombo) {
            EXPECT_EQ(controls.selection(id), 3);
            EXPECT_FALSE(controls.isEnabled(id));
        }
        EXPECT_EQ(build.part(BodyPart::Head).slotChoice, (std::array<int, 3> {}));
    }
}

TEST(ApplySlotCount, BlankPieceDisablesEverySlotOfItsPart)
{
    auto catalogue = loadedCatalogue({});
    HeadlessControls controls;
    fillSlotCombos(controls, 4, true);
    BuildState build;
    build.part(BodyPart::Legs).slotChoice = { 4, 4, 4 };
    applySlotCount(build, *catalogue, controls, BodyPart::Legs);
    for (int id : ids::SlotCombo[static_cast<size_t>(partSlot(BodyPart::Legs))]) {
        EXPECT_FALSE(controls.isEnabled(id));
        EXPECT_EQ(controls.selection(id), 0);
    }
    EXPECT_EQ(build.part(BodyPart::Legs).slotChoice, (std::array<int, 3> {}));
    for (int id : ids::SlotCombo[static_cast<size_t>(partSlot(BodyPart::Arms))])
        EXPECT_TRUE(controls.isEnabled(id));
}

TEST(SlotRules, ADecorationCountsInFullWhateverItsSize)
{
    constexpr int SolidJewel = 6; // needs three slots, gives system 32 +5
    DialogHarness h({ CatalogueRow::piece("腕", "one-slot").slots(0, 1) });
    h.choosePiece(BodyPart::Arms, 1);
    h.chooseSlot(BodyPart::Arms, 0, SolidJewel);
    EXPECT_EQ(h.items(ids::SkillDetailList), std::vector<std::string> { " +5  S32           " });
    EXPECT_EQ(h.controls.editText(ids::DetailSlotsNeeded), "3");
}

TEST(SlotRules, WeaponSlotsStayUsableWithEveryPieceAndAfterAFilterChange)
{
    DialogHarness h(
        { CatalogueRow::piece("頭", "no-slots"), CatalogueRow::piece("脚", "legs-E").bodyRepeat() });
    h.choosePiece(BodyPart::Head, 1);
    h.choosePiece(BodyPart::Legs, 1);
    h.chooseLevel(BodyPart::Legs, 6);
    for (int id : ids::WeaponSlotCombo)
        EXPECT_TRUE(h.controls.isEnabled(id)) << id;
    h.click(ids::FemaleRadio);
    h.click(ids::GunnerRadio);
    for (int id : ids::WeaponSlotCombo) {
        EXPECT_TRUE(h.controls.isEnabled(id)) << id;
        EXPECT_EQ(h.controls.selection(id), 0) << id;
    }
}

} // namespace
} // namespace varn
