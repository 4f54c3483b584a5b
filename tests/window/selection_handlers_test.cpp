/*
 * Drives the dialog through a harness that picks rows in its combos, then checks what the piece,
 * level and slot handlers leave in the controls and in the build state. Tests work on the same
 * small catalogue, so a row number is a piece's place within its part, with 0 as the blank row.
 * The order of choices matters: what was chosen earlier is the state that a later handler must
 * keep, clear or replace. Names outside ASCII are compared as cp932 bytes, and the helpers read
 * the detail panel or build the rows expected there.
 */
#include <gtest/gtest.h>

#include "support/dialog_harness.h"
#include "text/cp932.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::DialogHarness;
using text::cp932;
using Lines = std::vector<std::string>;
using Pair = std::pair<std::string, std::string>; // a text edit and the number edit beside it

// These numbers are rows of a slot combo and also what slotChoice stores, so one constant serves
// for choosing and for checking. Row 0 is the blank decoration.
constexpr int GuardJewel = 4; // system 32 +1
constexpr int StrengthJewel = 1; // system 31 +1, system 32 -1
constexpr int VigourJewel = 22; // system 7 +1, system 65 +1
constexpr int ShieldJewel = 34; // system 14 +3, system 12 -2, needs three slots

CatalogueRow withSlots(CatalogueRow row, int slots)
{
    for (int level = 0; level < LevelCount; ++level)
        row.slots(level, slots);
    return row;
}

// Head rows: 1 helm-A (3 slots), 2 helm-B (2), 3 helm-C (1), 4 helm-grow (2, then 3 at level "7"),
// 5 helm-many (seven systems), 6 helm-five (five systems).
std::vector<CatalogueRow> handlerCatalogue()
{
    CatalogueRow grow = withSlots(CatalogueRow::piece("頭", "helm-grow"), 2);
    // Has to follow withSlots, which writes the same count to each level and would overwrite the
    // 3. Level indexes start at 0, so index 6 is level "7".
    grow.slots(6, 3);
    return {
        withSlots(CatalogueRow::piece("頭", "helm-A"), 3)
            .rarity(3)
            .defence(0, 10)
            .defence(4, 50)
            .material(4, 0, "鉄鉱石", 5)
            .material(4, 1, "竜の鱗", 2)
            .price(0, 100)
            .price(4, 1200)
            .skill(3, 1)
            .skill(9, -2),
        withSlots(CatalogueRow::piece("頭", "helm-B"), 2)
            .rarity(5)
            .defence(4, 60)
            .material(4, 0, "獣の骨", 7)
            .price(4, 2500),
        withSlots(CatalogueRow::piece("頭", "helm-C"), 1),
        grow,
        CatalogueRow::piece("頭", "helm-many")
            .skill(1, 1)
            .skill(2, 2)
            .skill(4, -4)
            .skill(10, 10)
            .skill(20, 20)
            .skill(30, 3)
            .skill(40, 4),
        CatalogueRow::piece("頭", "helm-five").skill(0, 1).skill(5, 5).skill(6, -6).skill(70, 7).skill(71, 1),
        withSlots(CatalogueRow::piece("胴", "body-neg"), 1).rarity(4).resistance(0, -2),
        CatalogueRow::piece("腰", "waist-E").bodyRepeat().rarity(2).skill(5, 3).skill(6, 1),
        CatalogueRow::piece("脚", "legs-neg").resistance(0, -3),
    };
}

// Unused rows are read too, so a comparison also catches text left over from whatever the panel
// showed before.
std::vector<Pair> skillRows(const DialogHarness& h)
{
    std::vector<Pair> rows;
    for (size_t r = 0; r < ids::DetailSkillRows; ++r)
        rows.emplace_back(
            h.controls.editText(ids::DetailSkillName[r]), h.controls.editText(ids::DetailSkillPoints[r]));
    return rows;
}

std::vector<Pair> materials(const DialogHarness& h)
{
    std::vector<Pair> rows;
    for (size_t j = 0; j < MaterialsPerLevel; ++j)
        rows.emplace_back(
            h.controls.editText(ids::DetailMaterial[j]), h.controls.editText(ids::DetailMaterialCount[j]));
    return rows;
}

// Rows given in UTF-8, the rest filled with the empty row "－" and 0.
std::vector<Pair> panelRows(std::vector<Pair> rows, size_t size)
{
    // Only the given names are converted, before the fill rows are added, because the fill name is
    // already cp932. Two rows with size 5 get three fill rows after them.
    for (Pair& row : rows)
        row.first = cp932(row.first);
    while (rows.size() < size)
        rows.emplace_back(cp932("－"), "0");
    return rows;
}

// One line of the skill list: the signed total, two spaces, and the name padded to 14 bytes, so
// "S32" gets 11 spaces. A name must not be longer than 14 bytes, because the subtraction is
// unsigned and would wrap to a huge count.
std::string lineOf(const char* total, const std::string& name)
{
    return std::string(total) + "  " + name + std::string(14 - name.size(), ' ');
}

// Slots count from 0 here but from 1 in the case labels, so "head slot 2" is headSlot(1).
int headSlot(int slot)
{
    return ids::SlotCombo[0][static_cast<size_t>(slot)];
}

// The level is set while the head is still blank, and the piece chosen afterwards must use it:
// helm-A shows 50 and 1200, not its level 0 values of 10 and 100.
TEST(PieceHandler, NewPieceKeepsTheLevelAndTheSlotsItStillHas)
{
    DialogHarness h(handlerCatalogue());
    h.chooseLevel(BodyPart::Head, 4);
    h.choosePiece(BodyPart::Head, 1);
    EXPECT_EQ(h.controls.editText(ids::gridCell(0, 0)), "50");
    EXPECT_EQ(h.controls.editText(ids::DetailPrice), "1200");
    EXPECT_EQ(materials(h)[0], Pair(cp932("鉄鉱石"), "5"));
    EXPECT_EQ(materials(h)[1], Pair(cp932("竜の鱗"), "2"));
    h.chooseSlot(BodyPart::Head, 0, GuardJewel);
    h.chooseSlot(BodyPart::Head, 1, VigourJewel);
    h.chooseSlot(BodyPart::Head, 2, StrengthJewel);

    h.choosePiece(BodyPart::Head, 2);

    EXPECT_EQ(h.controls.selection(ids::LevelCombo[0]), 4);
    EXPECT_EQ(h.dialog.build().part(BodyPart::Head).level, 4);
    EXPECT_EQ(h.controls.editText(ids::gridCell(0, 0)), "60");
    EXPECT_EQ(h.controls.editText(ids::gridCell(0, 5)), "60");
    EXPECT_EQ(h.controls.editText(ids::DetailName), "helm-B");
    EXPECT_EQ(h.controls.editText(ids::DetailPrice), "2500");
    EXPECT_EQ(materials(h)[0], Pair(cp932("獣の骨"), "7"));
    EXPECT_EQ(h.controls.selection(headSlot(0)), GuardJewel);
    EXPECT_EQ(h.controls.selection(headSlot(1)), VigourJewel);
    EXPECT_TRUE(h.controls.isEnabled(headSlot(1)));
    EXPECT_EQ(h.controls.selection(headSlot(2)), 0);
    EXPECT_FALSE(h.controls.isEnabled(headSlot(2)));
    EXPECT_EQ(h.dialog.build().part(BodyPart::Head).slotChoice,
        (std::array<int, 3> { GuardJewel, VigourJewel, 0 }));
    // Had the strength jewel stayed, S31 would be listed and S32 would be missing, since +1 and -1
    // add up to 0. The S3 and S9 of helm-A must be gone too.
    EXPECT_EQ(h.items(ids::SkillDetailList),
        (Lines { lineOf(" +1", "S7"), lineOf(" +1", "S32"), lineOf(" +1", "S65") }));
}

// The piece stays the same while the level goes up and down again, so changes in the slots come
// from the level alone.
TEST(LevelHandler, LevelMovesSlotAvailabilityAndKeepsTheEarlierSlots)
{
    DialogHarness h(handlerCatalogue());
    h.choosePiece(BodyPart::Head, 4);
    EXPECT_TRUE(h.controls.isEnabled(headSlot(1)));
    EXPECT_FALSE(h.controls.isEnabled(headSlot(2)));
    h.chooseSlot(BodyPart::Head, 0, GuardJewel);
    h.chooseSlot(BodyPart::Head, 1, VigourJewel);

    h.chooseLevel(BodyPart::Head, 6);
    EXPECT_EQ(h.dialog.build().part(BodyPart::Head).pieceIndex, 4);
    EXPECT_TRUE(h.controls.isEnabled(headSlot(2)));
    EXPECT_EQ(h.controls.selection(headSlot(2)), 0);
    EXPECT_EQ(h.controls.selection(headSlot(0)), GuardJewel);
    EXPECT_EQ(h.controls.selection(headSlot(1)), VigourJewel);
    h.chooseSlot(BodyPart::Head, 2, StrengthJewel); // cancels the guard jewel's system 32
    EXPECT_EQ(h.items(ids::SkillDetailList),
        (Lines { lineOf(" +1", "S7"), lineOf(" +1", "S31"), lineOf(" +1", "S65") }));

    // Going down closes the third slot and must also drop its decoration from the build. S32 is
    // back at +1 because the strength jewel's -1 no longer counts.
    h.chooseLevel(BodyPart::Head, 0);
    EXPECT_FALSE(h.controls.isEnabled(headSlot(2)));
    EXPECT_EQ(h.controls.selection(headSlot(2)), 0);
    EXPECT_EQ(h.dialog.build().part(BodyPart::Head).slotChoice,
        (std::array<int, 3> { GuardJewel, VigourJewel, 0 }));
    EXPECT_EQ(h.items(ids::SkillDetailList),
        (Lines { lineOf(" +1", "S7"), lineOf(" +1", "S32"), lineOf(" +1", "S65") }));
}

// Two decorations go in one change. If either lingered in the totals, S7, S65 or S31 would be
// listed beside the guard jewel's S32.
TEST(PieceHandler, OneSlotPieceKeepsOnlyTheFirstOfThreeDecorations)
{
    DialogHarness h(handlerCatalogue());
    h.choosePiece(BodyPart::Head, 1);
    h.chooseSlot(BodyPart::Head, 0, GuardJewel);
    h.chooseSlot(BodyPart::Head, 1, VigourJewel);
    h.chooseSlot(BodyPart::Head, 2, StrengthJewel);
    h.choosePiece(BodyPart::Head, 3);
    EXPECT_EQ(h.dialog.build().part(BodyPart::Head).slotChoice, (std::array<int, 3> { GuardJewel, 0, 0 }));
    EXPECT_TRUE(h.controls.isEnabled(headSlot(0)));
    for (int slot : { 1, 2 }) {
        EXPECT_FALSE(h.controls.isEnabled(headSlot(slot)));
        EXPECT_EQ(h.controls.selection(headSlot(slot)), 0);
    }
    EXPECT_EQ(h.items(ids::SkillDetailList), Lines { lineOf(" +1", "S32") });
}

TEST(PieceHandler, BlankPieceEmptiesThePanelTheSlotsAndTheColumn)
{
    DialogHarness h(handlerCatalogue());
    h.choosePiece(BodyPart::Head, 1);
    h.chooseSlot(BodyPart::Head, 0, GuardJewel);
    h.choosePiece(BodyPart::Head, 0);

    EXPECT_EQ(h.controls.editText(ids::DetailName), "");
    EXPECT_EQ(h.controls.editText(ids::DetailRarity), "0");
    // A blank piece leaves the material names empty, while its skill rows get the "－" filler. A
    // blank decoration differs: its materials show the filler as well.
    EXPECT_EQ(materials(h), (std::vector<Pair>(4, Pair("", "0"))));
    EXPECT_EQ(h.controls.editText(ids::DetailPrice), "0");
    EXPECT_EQ(skillRows(h), panelRows({}, 5));
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_FALSE(h.controls.isEnabled(headSlot(slot)));
        EXPECT_EQ(h.controls.selection(headSlot(slot)), 0);
    }
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(h.controls.editText(ids::gridCell(row, 0)), "0") << row;
    // No items at all, unlike the single empty row that the list holds before a handler has run.
    EXPECT_EQ(h.items(ids::SkillDetailList), Lines {});
}

// The panel has five skill rows and fills them by ascending system number, whatever the sign of
// the points. helm-many has seven systems, so 30 and 40 find no room; helm-five fills the panel
// exactly.
TEST(ShowDetails, PieceSkillRowsFollowSystemOrderAndStopAtFive)
{
    struct Case {
        BodyPart part;
        int row;
        const char* name;
        const char* rarity;
        std::vector<Pair> rows; // UTF-8 names
    };
    const Case cases[] = {
        { BodyPart::Head, 1, "helm-A", "3", { { "S3", "1" }, { "S9", "-2" } } },
        { BodyPart::Head, 6, "helm-five", "0",
            { { "S0", "1" }, { "S5", "5" }, { "S6", "-6" }, { "S70", "7" }, { "S71", "1" } } },
        { BodyPart::Head, 5, "helm-many", "0",
            { { "S1", "1" }, { "S2", "2" }, { "S4", "-4" }, { "S10", "10" }, { "S20", "20" } } },
        // A marked piece shows only the label, whatever points it carries.
        { BodyPart::Waist, 1, "waist-E", "2", { { "重ね着", "0" } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogHarness h(handlerCatalogue());
        h.chooseWeaponSlot(0, ShieldJewel); // a decoration in the panel first: 1077 enabled
        h.choosePiece(c.part, c.row);
        EXPECT_EQ(h.controls.editText(ids::DetailName), c.name);
        EXPECT_EQ(h.controls.editText(ids::DetailRarity), c.rarity);
        EXPECT_EQ(skillRows(h), panelRows(c.rows, 5));
        // The shield jewel needs 3 slots and left this edit enabled, so 0 and disabled show that
        // the piece reset it.
        EXPECT_EQ(h.controls.editText(ids::DetailSlotsNeeded), "0");
        EXPECT_FALSE(h.controls.isEnabled(ids::DetailSlotsNeeded));
    }
}

// Unlike a piece, a decoration does not sort its skills by system: the shield jewel shows S14
// before S12. Head, weapon and body slots must fill the panel in the same way.
TEST(ShowDetails, DecorationReplacesThePanelButKeepsTheRarity)
{
    struct Case {
        const char* label;
        int combo;
        int decoration;
        const char* name;
        std::vector<Pair> materials; // UTF-8 names
        const char* price;
        const char* slots;
        std::vector<Pair> rows;
    };
    const Case cases[] = {
        { "head slot 2", headSlot(1), ShieldJewel, "天壁珠",
            { { "紅炎原珠", "1" }, { "盾蟹の甲羅", "2" }, { "鎧竜の背殻", "1" }, { "大地の結晶", "3" } },
            "900", "3", { { "S14", "3" }, { "S12", "-2" } } },
        { "weapon slot 3", ids::WeaponSlotCombo[2], VigourJewel, "元気珠",
            { { "陽翔原珠", "1" }, { "薬草", "3" }, { "活力の種", "1" } }, "400", "1",
            { { "S7", "1" }, { "S65", "1" } } },
        { "blank in body slot 1", ids::SlotCombo[1][0], 0, "　　　", {}, "0", "0", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DialogHarness h(handlerCatalogue());
        // The order decides the rarity expected below: body-neg has 4 and helm-A has 3, and the
        // last piece shown counts. The body piece also provides the slot for the blank case.
        h.choosePiece(BodyPart::Body, 1);
        h.choosePiece(BodyPart::Head, 1); // the piece shown last: rarity 3
        h.choose(c.combo, c.decoration);
        EXPECT_EQ(h.controls.editText(ids::DetailName), cp932(c.name));
        EXPECT_EQ(materials(h), panelRows(c.materials, 4));
        EXPECT_EQ(h.controls.editText(ids::DetailPrice), c.price);
        EXPECT_EQ(h.controls.editText(ids::DetailSlotsNeeded), c.slots);
        // Enabled for the blank decoration too, although it needs 0 slots: the edit follows the
        // kind of thing shown, not the number.
        EXPECT_TRUE(h.controls.isEnabled(ids::DetailSlotsNeeded));
        EXPECT_EQ(skillRows(h), panelRows(c.rows, 5));
        EXPECT_EQ(h.controls.editText(ids::DetailRarity), "3");
    }
}

// A selection of -1 means that no row is chosen. It is no catalogue row, so the handler must stop
// before storing it or looking it up.
TEST(PieceHandler, NoSelectedRowIsIgnored)
{
    DialogHarness h(handlerCatalogue());
    h.choose(ids::PieceCombo[0], -1); // nothing chosen yet: not even the lists are rebuilt
    // One empty row is the state before a handler has run. A rebuilt list would have no items
    // here, and a refilled panel would show "－" as skill name.
    EXPECT_EQ(h.items(ids::SkillDetailList), Lines { "" });
    EXPECT_EQ(h.controls.editText(ids::DetailSkillName[0]), "");

    h.choosePiece(BodyPart::Head, 1);
    h.chooseSlot(BodyPart::Head, 0, GuardJewel);
    // With the legs shown last, the panel belongs to another part, so a head handler that ran in
    // spite of the -1 would change it.
    h.choosePiece(BodyPart::Legs, 1);
    // Text and enabled flag are joined, as in "50/1", over a range of ids, so side effects outside
    // the head's own controls are caught as well. The state of an id sits at id - 1013.
    std::vector<std::string> before;
    for (int id = 1013; id <= 1099; ++id)
        before.push_back(h.controls.editText(id) + "/" + std::to_string(h.controls.isEnabled(id)));
    const Lines lines = h.items(ids::SkillDetailList);

    h.choose(ids::PieceCombo[0], -1);
    EXPECT_EQ(h.dialog.build().part(BodyPart::Head).pieceIndex, 1);
    EXPECT_EQ(h.dialog.build().part(BodyPart::Head).slotChoice[0], GuardJewel);
    EXPECT_TRUE(h.controls.isEnabled(headSlot(0)));
    EXPECT_EQ(h.items(ids::SkillDetailList), lines);
    for (int id = 1013; id <= 1099; ++id)
        EXPECT_EQ(h.controls.editText(id) + "/" + std::to_string(h.controls.isEnabled(id)),
            before[static_cast<size_t>(id - 1013)])
            << id;
}

// Row 10 is chosen in both combos because helm-many has points in system 10, so a search would
// find it. The snapshot holds list items as well as edit texts.
TEST(Routing, HiddenSkillComboChangesNothing)
{
    DialogHarness h(handlerCatalogue());
    h.choosePiece(BodyPart::Head, 5);
    auto view = [&h] {
        std::vector<std::string> shown;
        for (int id = 1006; id <= 1099; ++id) {
            shown.push_back(h.controls.editText(id));
            for (const std::string& item : h.items(id))
                shown.push_back(item);
        }
        return shown;
    };
    // A row in the visible search combo too, so a search run by mistake would show results.
    h.controls.select(ids::SkillSearchCombo, 10);
    const std::vector<std::string> before = view();
    h.choose(ids::SecondSkillCombo, 10);
    EXPECT_EQ(view(), before);
}

TEST(Routing, SetFinderButtonAsksTheDesktopForTheFinderWindowAndKeepsTheSet)
{
    DialogHarness h(handlerCatalogue());
    h.choosePiece(BodyPart::Head, 1);
    h.chooseSlot(BodyPart::Head, 0, GuardJewel);
    // A copy, not a reference, so it keeps the state from before the clicks.
    const BuildState before = h.dialog.build();
    h.click(ids::SetFinderButton);
    h.click(ids::SetFinderButton);
    EXPECT_EQ(h.platform.setFinderOpenings, 2);
    EXPECT_EQ(h.dialog.build().part(BodyPart::Head).pieceIndex, 1);
    EXPECT_EQ(h.dialog.build().part(BodyPart::Head).slotChoice, before.part(BodyPart::Head).slotChoice);
    EXPECT_EQ(h.dialog.build().pointRows, before.pointRows);
    EXPECT_TRUE(h.platform.opened.empty());
}

// Grid row 1 is the fire resistance. Columns 1 and 4 are body and legs, and column 5 is the total:
// -2 and -3 give -5.
TEST(DataExchange, NegativeCellsShowALeadingMinusAndSurviveLaterHandlers)
{
    DialogHarness h(handlerCatalogue());
    h.choosePiece(BodyPart::Legs, 1);
    h.choosePiece(BodyPart::Body, 1);
    const int fireLegs = ids::gridCell(1, 4);
    const int fireBody = ids::gridCell(1, 1);
    const int fireTotal = ids::gridCell(1, 5);
    EXPECT_EQ(h.controls.editText(fireLegs), "-3");
    EXPECT_EQ(h.controls.editText(fireBody), "-2");
    EXPECT_EQ(h.controls.editText(fireTotal), "-5");
    EXPECT_EQ(h.controls.editText(ids::gridCell(0, 4)), "0");

    // Later handlers read the edits back before they recompute.
    h.chooseLevel(BodyPart::Arms, 2);
    h.chooseWeaponSlot(1, GuardJewel);
    // Neither change concerns body or legs, so their cells must come back as they were. A minus
    // lost in reading the text would turn -3 into 3.
    EXPECT_EQ(h.controls.editText(fireLegs), "-3");
    EXPECT_EQ(h.controls.editText(fireBody), "-2");
    EXPECT_EQ(h.controls.editText(fireTotal), "-5");
}

} // namespace
} // namespace varn
