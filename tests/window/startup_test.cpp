/*
 * Opens the dialog on a three-row catalogue and reads its controls back before any input, fixing
 * the state that a fresh window starts from. Lists must already be filled, while selections,
 * results and detail fields are still blank or zero.
 */
#include <gtest/gtest.h>

#include "support/dialog_harness.h"
#include "text/cp932.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::DialogHarness;
using text::cp932;

TEST(StartUp, OffersEveryPieceWithNothingChosen)
{
    // The body row sits between the two head rows to show that each combo picks out its own part
    // and keeps catalogue order.
    DialogHarness h({ CatalogueRow::piece("頭", "h1"), CatalogueRow::piece("胴", "b1"),
        CatalogueRow::piece("頭", "h2") });
    EXPECT_TRUE(h.controls.isChecked(ids::AnyGenderRadio));
    EXPECT_TRUE(h.controls.isChecked(ids::AnyClassRadio));
    EXPECT_FALSE(h.controls.isChecked(ids::MaleRadio));
    EXPECT_EQ(h.items(ids::PieceCombo[0]), (std::vector<std::string> { "", "h1", "h2" }));
    EXPECT_EQ(h.items(ids::PieceCombo[1]), (std::vector<std::string> { "", "b1" }));
    // A part with no rows in the catalogue still offers the blank entry.
    EXPECT_EQ(h.items(ids::PieceCombo[2]), (std::vector<std::string> { "" }));
    // -1 means no selection at all, which differs from index 0, the blank entry. The level and
    // slot combos below do start at 0.
    for (int id : ids::PieceCombo)
        EXPECT_EQ(h.controls.selection(id), -1);
    EXPECT_EQ(h.controls.selection(ids::SkillSearchCombo), -1);
    EXPECT_EQ(h.items(ids::SkillSearchCombo).size(), 73u);
    EXPECT_EQ(h.items(ids::SecondSkillCombo).back(), cp932("重ね着"));
    for (int id : ids::LevelCombo) {
        EXPECT_EQ(h.items(id), (std::vector<std::string> { "1", "2", "3", "4", "5", "6", "7" }));
        EXPECT_EQ(h.controls.selection(id), 0);
    }
    for (const auto& slots : ids::SlotCombo)
        for (int id : slots) {
            EXPECT_EQ(h.items(id).size(), 123u);
            EXPECT_EQ(h.controls.selection(id), 0);
            // With no piece chosen there are no slots to fill, whereas the weapon's combos need no
            // piece and start enabled.
            EXPECT_FALSE(h.controls.isEnabled(id));
        }
    for (int id : ids::WeaponSlotCombo) {
        EXPECT_EQ(h.controls.selection(id), 0);
        EXPECT_TRUE(h.controls.isEnabled(id));
    }
    for (int id : { 1006, 1007, 1008, 1009, 1010, 1050, 1051, 1092 })
        EXPECT_EQ(h.items(id), std::vector<std::string> { "" }) << id;
    // Both ends are included, which makes 36 fields; the id in the message tells which one failed.
    for (int id = 1013; id <= 1048; ++id)
        EXPECT_EQ(h.controls.editText(id), "0") << id;
    EXPECT_EQ(h.controls.editText(ids::DetailName), "");
    EXPECT_EQ(h.controls.editText(ids::DetailPrice), "0");
    EXPECT_FALSE(h.controls.isEnabled(ids::DetailSlotsNeeded));
}

} // namespace
} // namespace varn
