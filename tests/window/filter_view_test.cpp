/*
 * Drives the window through its filter radios and checks what the name combos, the other controls
 * and the build hold afterwards. A click goes through the dialog's notification handler; the tests
 * then read the headless controls and the BuildState side by side, because both must reflect the
 * same set. A filter that really changes discards the chosen set, while a click on a radio already
 * checked must leave it untouched, so the tests set the filter first and choose pieces afterwards.
 * Each window is started afresh on the same small catalogue of marked pieces, so no filter carries
 * over.
 */
#include <gtest/gtest.h>

#include "catalogue/filters.h"
#include "support/dialog_harness.h"
#include "text/cp932.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::DialogHarness;
using Names = std::vector<std::string>;

// Marks: blademaster, gunner, male, female; an empty field is read as "0" and allows nobody.
std::vector<CatalogueRow> markedCatalogue()
{
    // Left without a call to marks, this piece passes every filter used below. Two slots at each
    // level let a test fill slot 0 or 1 whatever level it picks.
    CatalogueRow all = CatalogueRow::piece("頭", "all");
    for (int level = 0; level < LevelCount; ++level)
        all.slots(level, 2);
    return {
        all,
        CatalogueRow::piece("頭", "blade-male").marks("*", "", "*", ""),
        CatalogueRow::piece("頭", "gun-female").marks("", "*", "", "*"),
        CatalogueRow::piece("頭", "blade-female").marks("*", "", "", "*"),
        CatalogueRow::piece("頭", "gun-male").marks("", "*", "*", ""),
        CatalogueRow::piece("胴", "body-gun").marks("", "*", "*", "*").defence(0, 7),
        CatalogueRow::piece("脚", "legs-blade-male").marks("*", "", "*", ""),
    };
}

// Row 0 is the empty choice, so the first real piece is row 1.
const Names AllHeads = { "", "all", "blade-male", "gun-female", "blade-female", "gun-male" };

TEST(FilterView, RadiosOfferOnlyThePiecesBothFiltersAllowInFileOrder)
{
    struct Case {
        std::vector<int> clicks;
        int gender;
        int fightingClass;
        Names head;
        Names body;
        Names legs;
    };
    // Clicks are applied in order and add up across the two groups, so Blademaster then Female
    // ends with the same pieces as Female then Blademaster. body-gun is marked for both genders
    // but not for blademasters, so it stays under either gender radio and vanishes under
    // Blademaster.
    const Case cases[] = {
        { {}, 0, 0, AllHeads, { "", "body-gun" }, { "", "legs-blade-male" } },
        { { ids::MaleRadio }, 1, 0, { "", "all", "blade-male", "gun-male" }, { "", "body-gun" },
            { "", "legs-blade-male" } },
        { { ids::FemaleRadio }, 2, 0, { "", "all", "gun-female", "blade-female" }, { "", "body-gun" },
            { "" } },
        { { ids::BlademasterRadio }, 0, 1, { "", "all", "blade-male", "blade-female" }, { "" },
            { "", "legs-blade-male" } },
        { { ids::GunnerRadio }, 0, 2, { "", "all", "gun-female", "gun-male" }, { "", "body-gun" }, { "" } },
        // Both filters at once: the class pass from the masters, then the gender pass on its result.
        { { ids::BlademasterRadio, ids::FemaleRadio }, 2, 1, { "", "all", "blade-female" }, { "" }, { "" } },
        { { ids::FemaleRadio, ids::BlademasterRadio }, 2, 1, { "", "all", "blade-female" }, { "" }, { "" } },
        { { ids::GunnerRadio, ids::MaleRadio }, 1, 2, { "", "all", "gun-male" }, { "", "body-gun" }, { "" } },
        { { ids::MaleRadio, ids::BlademasterRadio }, 1, 1, { "", "all", "blade-male" }, { "" },
            { "", "legs-blade-male" } },
        // Back to any: the full catalogues again.
        { { ids::MaleRadio, ids::AnyGenderRadio }, 0, 0, AllHeads, { "", "body-gun" },
            { "", "legs-blade-male" } },
        { { ids::GunnerRadio, ids::FemaleRadio, ids::AnyClassRadio }, 2, 0,
            { "", "all", "gun-female", "blade-female" }, { "", "body-gun" }, { "" } },
    };
    const int genderRadios[] = { ids::AnyGenderRadio, ids::MaleRadio, ids::FemaleRadio };
    const int classRadios[] = { ids::AnyClassRadio, ids::BlademasterRadio, ids::GunnerRadio };
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(n);
        // A new window per case, so both filters start at any.
        DialogHarness h(markedCatalogue());
        for (int id : c.clicks)
            h.click(id);
        EXPECT_EQ(h.dialog.genderFilter(), c.gender);
        EXPECT_EQ(h.dialog.classFilter(), c.fightingClass);
        EXPECT_EQ(h.items(ids::PieceCombo[0]), c.head);
        EXPECT_EQ(h.items(ids::PieceCombo[1]), c.body);
        // No piece in the catalogue belongs to this combo, so it holds just the empty row whatever
        // the filter.
        EXPECT_EQ(h.items(ids::PieceCombo[2]), Names { "" });
        EXPECT_EQ(h.items(ids::PieceCombo[4]), c.legs);
        // The filter value doubles as the index into both radio arrays, so exactly one radio of
        // each group may be checked.
        for (int value = 0; value < 3; ++value) {
            EXPECT_EQ(h.controls.isChecked(genderRadios[value]), value == c.gender) << genderRadios[value];
            EXPECT_EQ(h.controls.isChecked(classRadios[value]), value == c.fightingClass)
                << classRadios[value];
        }
    }
}

TEST(FilterView, RowOfANameComboIsTheFilteredRecord)
{
    DialogHarness h(markedCatalogue());
    h.click(ids::GunnerRadio);
    h.choosePiece(BodyPart::Body, 1);
    EXPECT_EQ(h.controls.editText(ids::DetailName), "body-gun");
    EXPECT_EQ(h.controls.editText(ids::gridCell(0, 1)), "7");
    // Under Gunner the heads are the empty row, all, gun-female and gun-male, so row 3 is
    // gun-male. Looked up in the full list, row 3 would be gun-female, which is how this catches a
    // row taken from the wrong list.
    h.choosePiece(BodyPart::Head, 3);
    EXPECT_EQ(h.controls.editText(ids::DetailName), "gun-male");
}

// Everything a user can see, per control id.
std::vector<std::string> snapshot(const DialogHarness& h)
{
    // One string per id, such as "5:0e-[x]|a|b" for row 0 selected, enabled, unchecked, text x and
    // items a and b.
    std::vector<std::string> view;
    for (int id = 1; id <= 1105; ++id) {
        std::string entry = std::to_string(id) + ":" + std::to_string(h.controls.selection(id))
            + (h.controls.isEnabled(id) ? "e" : "d") + (h.controls.isChecked(id) ? "c" : "-") + "["
            + h.controls.editText(id) + "]";
        for (const std::string& item : h.items(id))
            entry += "|" + item;
        view.push_back(entry);
    }
    return view;
}

TEST(FilterView, ClickingTheCheckedRadioKeepsEverything)
{
    DialogHarness h(markedCatalogue());
    h.click(ids::BlademasterRadio);
    h.choosePiece(BodyPart::Head, 1);
    h.chooseLevel(BodyPart::Head, 3);
    h.chooseSlot(BodyPart::Head, 1, 4);
    h.chooseWeaponSlot(0, 22);
    const std::vector<std::string> before = snapshot(h);
    // A copy, so later clicks cannot change the values compared against.
    const BuildState build = h.dialog.build();
    // Proves that the choices took effect; otherwise the comparisons below could pass on an empty
    // set.
    ASSERT_EQ(build.part(BodyPart::Head).slotChoice[1], 4);

    // Both radios are checked at this point: Blademaster by the click above, any gender from the
    // start.
    for (int id : { ids::BlademasterRadio, ids::AnyGenderRadio }) {
        SCOPED_TRACE(id);
        h.click(id);
        EXPECT_EQ(snapshot(h), before);
        EXPECT_EQ(h.dialog.build().part(BodyPart::Head).level, 3);
        EXPECT_EQ(h.dialog.build().part(BodyPart::Head).slotChoice, build.part(BodyPart::Head).slotChoice);
        EXPECT_EQ(h.dialog.build().weaponSlotChoice, build.weaponSlotChoice);
        EXPECT_EQ(h.dialog.build().statGrid, build.statGrid);
        EXPECT_EQ(h.dialog.build().activatedSkills, build.activatedSkills);
    }
}

TEST(FilterView, FilterChangeDiscardsTheSetAndResetsEveryControl)
{
    DialogHarness h(markedCatalogue());
    h.choosePiece(BodyPart::Head, 1);
    h.chooseLevel(BodyPart::Head, 5);
    h.chooseSlot(BodyPart::Head, 0, 6);
    h.choosePiece(BodyPart::Body, 1);
    h.chooseWeaponSlot(2, 22); // leaves a decoration in the panel, with 1077 enabled
    ASSERT_TRUE(h.controls.isEnabled(ids::DetailSlotsNeeded));

    // Both chosen pieces also pass the Male filter, so the set is dropped because the filter
    // changed, not because a piece became unavailable.
    h.click(ids::MaleRadio);

    // The name combos go to -1, no row at all, even though row 0 is an empty choice; the build
    // records piece index 0 for the same state.
    for (int id : ids::PieceCombo)
        EXPECT_EQ(h.controls.selection(id), -1) << id;
    for (int id : ids::LevelCombo)
        EXPECT_EQ(h.controls.selection(id), 0) << id;
    // With no piece chosen there are no slots to fill, so these combos are disabled. The weapon
    // slots do not depend on a piece and stay usable.
    for (const auto& slots : ids::SlotCombo)
        for (int id : slots) {
            EXPECT_EQ(h.controls.selection(id), 0) << id;
            EXPECT_FALSE(h.controls.isEnabled(id)) << id;
        }
    for (int id : ids::WeaponSlotCombo) {
        EXPECT_EQ(h.controls.selection(id), 0) << id;
        EXPECT_TRUE(h.controls.isEnabled(id)) << id;
    }
    for (int id : { 1006, 1007, 1008, 1009, 1010, 1050, 1051, 1092 })
        EXPECT_EQ(h.items(id), Names { "" }) << id;
    for (int id = 1013; id <= 1048; ++id)
        EXPECT_EQ(h.controls.editText(id), "0") << id;
    EXPECT_EQ(h.controls.editText(ids::DetailName), "");
    EXPECT_EQ(h.controls.editText(ids::DetailRarity), "0");
    for (size_t j = 0; j < 4; ++j) {
        EXPECT_EQ(h.controls.editText(ids::DetailMaterial[j]), "");
        EXPECT_EQ(h.controls.editText(ids::DetailMaterialCount[j]), "0");
    }
    EXPECT_EQ(h.controls.editText(ids::DetailPrice), "0");
    EXPECT_EQ(h.controls.editText(ids::DetailSlotsNeeded), "0");
    EXPECT_FALSE(h.controls.isEnabled(ids::DetailSlotsNeeded));
    for (size_t r = 0; r < 5; ++r) {
        EXPECT_EQ(h.controls.editText(ids::DetailSkillName[r]), "");
        EXPECT_EQ(h.controls.editText(ids::DetailSkillPoints[r]), "0");
    }

    const BuildState& build = h.dialog.build();
    for (BodyPart part : AllParts) {
        EXPECT_EQ(build.part(part).pieceIndex, 0);
        EXPECT_EQ(build.part(part).level, 0);
        EXPECT_EQ(build.part(part).slotChoice, (std::array<int, 3> {}));
    }
    EXPECT_EQ(build.weaponSlotChoice, (std::array<int, 3> {}));
    EXPECT_TRUE(build.activatedSkills.empty());

    // Back to any: all pieces are offered again, but nothing of the earlier set returns.
    h.click(ids::AnyGenderRadio);
    EXPECT_EQ(h.items(ids::PieceCombo[0]), AllHeads);
    EXPECT_EQ(h.controls.selection(ids::PieceCombo[0]), -1);
    EXPECT_EQ(h.dialog.build().part(BodyPart::Head).pieceIndex, 0);
    EXPECT_EQ(h.controls.editText(ids::gridCell(0, 1)), "0");
}

} // namespace
} // namespace varn
