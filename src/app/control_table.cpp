/*
 * Describes the main window's controls and its tab order as plain data in dialog units. Each add
 * function appends one region of the window to the same vector, so the order of the calls in
 * buildTable is also the order of the entries. The tab order is a separate list of ids written by
 * hand: a control added to the table gets no tab stop until buildTabOrder names it too. Both lists
 * are built on the first request and then handed out as views of the same storage.
 */
#include "app/control_table.h"

#include <array>
#include <vector>

#include "evaluation/build_state.h"
#include "window/control_ids.h"

namespace varn::app {
namespace {

using K = ControlKind;

constexpr ControlEntry label(const char* text, int x, int y, int width, int height, unsigned flags = NoFlags)
{
    return { NoId, K::Label, text, x, y, width, height, flags };
}

void addCommands(std::vector<ControlEntry>& table)
{
    // The two GroupStart flags split the six radio buttons into two groups of three, gender and
    // class. A group runs up to the next flag, so the order of these rows matters. Rows that give
    // no flags get NoFlags from the member's default.
    const ControlEntry rows[] = {
        { ids::MaleRadio, K::RadioButton, "男", 16, 8, 44, 12, GroupStart },
        { ids::FemaleRadio, K::RadioButton, "女", 60, 8, 44, 12 },
        { ids::AnyGenderRadio, K::RadioButton, "指定なし", 104, 8, 44, 12 },
        { ids::BlademasterRadio, K::RadioButton, "剣士", 16, 24, 44, 12, GroupStart },
        { ids::GunnerRadio, K::RadioButton, "ガンナー", 60, 24, 44, 12 },
        { ids::AnyClassRadio, K::RadioButton, "指定なし", 104, 24, 44, 12 },
        { ids::SaveButton, K::PushButton, "保存", 176, 8, 44, 12 },
        { ids::LoadButton, K::PushButton, "読込", 176, 24, 44, 12 },
        { ids::ReportButton, K::PushButton, "テキスト書出", 228, 8, 48, 12 },
        { ids::SetFinderButton, K::PushButton, "セット検索", 228, 24, 48, 12 },
        { ids::MaterialListButton, K::PushButton, "素材リスト", 284, 8, 48, 12 },
        { ids::CloseButton, K::PushButton, "終了", 324, 420, 50, 16, DefaultButton },
    };
    table.insert(table.end(), std::begin(rows), std::end(rows));
}

// Head to legs, then the weapon: a name combo, a level combo and three slot combos a row.
void addPartRows(std::vector<ControlEntry>& table)
{
    // Rows start at 60 and lie 16 apart, so the five parts stand at 60, 76, 92, 108 and 124. The
    // headings at 48 are 8 high and end at 56, just above the first row.
    constexpr int Heading = 48;
    constexpr int FirstRow = 60;
    constexpr int RowStep = 16;
    constexpr std::array<int, SlotsPerPiece> SlotX = { 140, 188, 236 };
    constexpr std::array<const char*, SlotsPerPiece> SlotHeadings
        = { "スロット１", "スロット２", "スロット３" };
    // This is the height of the opened list, so the rectangles of these combos reach far over the
    // rows beneath them. Code that looks for overlapping entries has to treat combos apart.
    constexpr int DroppedHeight = 108;

    table.push_back(label("名称", 16, Heading, 28, 8, CentredText));
    table.push_back(label("レベル", 112, Heading, 24, 8));
    for (size_t s = 0; s < SlotsPerPiece; ++s)
        table.push_back(label(SlotHeadings[s], SlotX[s], Heading, 28, 8, CentredText));

    for (size_t p = 0; p < PartCount; ++p) {
        const int y = FirstRow + RowStep * static_cast<int>(p);
        table.push_back(label(PartNamesUtf8[p], 4, y, 12, 12, CentredText));
        table.push_back({ ids::PieceCombo[p], K::Combo, "", 16, y, 92, DroppedHeight });
        table.push_back({ ids::LevelCombo[p], K::Combo, "", 112, y, 24, DroppedHeight });
        for (size_t s = 0; s < SlotsPerPiece; ++s)
            table.push_back({ ids::SlotCombo[p][s], K::Combo, "", SlotX[s], y, 44, DroppedHeight });
    }

    // The weapon row takes the place after the last part, 60 + 16 * 5 = 140. It has no name or
    // level combo, and its slot combos reuse SlotX to stay in line with the columns above.
    const int weaponY = FirstRow + RowStep * PartCount;
    table.push_back(label("武器", 8, weaponY, 28, 12));
    for (size_t s = 0; s < SlotsPerPiece; ++s)
        table.push_back({ ids::WeaponSlotCombo[s], K::Combo, "", SlotX[s], weaponY, 44, DroppedHeight });
}

// Six rows (defence, fire, water, thunder, dragon, ice) of five part cells and a total, joined
// by "+" and "=" labels.
void addStatGrid(std::vector<ControlEntry>& table)
{
    struct Row {
        const char* label;
        int labelY;
        int editY;
    };
    // Label and edit heights are kept apart because some rows differ by one unit, such as 185
    // against 186, while others are equal.
    constexpr std::array<Row, 6> Rows = { {
        { "防御力", 185, 186 },
        { "火耐性", 205, 205 },
        { "水耐性", 225, 226 },
        { "雷耐性", 245, 245 },
        { "龍耐性", 265, 266 },
        { "氷耐性", 285, 285 },
    } };
    // Cells and joining signs interleave: the cell at 32 is 16 wide and ends at 48, where the
    // first sign starts; that sign is 8 wide and ends at 56, where the next cell starts. Moving
    // one column means changing both CellX and JoinX.
    constexpr std::array<int, ids::GridColumns> CellX = { 32, 56, 80, 104, 128, 156 };
    constexpr std::array<const char*, ids::GridColumns> ColumnHeadings
        = { PartNamesUtf8[0], PartNamesUtf8[1], PartNamesUtf8[2], PartNamesUtf8[3], PartNamesUtf8[4], "計" };
    constexpr std::array<int, PartCount> JoinX = { 48, 72, 96, 120, 144 };

    for (size_t c = 0; c < ids::GridColumns; ++c)
        table.push_back(label(ColumnHeadings[c], CellX[c], 173, 12, 12));
    for (size_t r = 0; r < Rows.size(); ++r) {
        const Row& row = Rows[r];
        table.push_back(label(row.label, 4, row.labelY, 28, 16));
        for (size_t c = 0; c < ids::GridColumns; ++c) {
            const int id = ids::gridCell(static_cast<int>(r), static_cast<int>(c));
            table.push_back({ id, K::NumberEdit, "", CellX[c], row.editY, 16, 16 });
        }
        // Five signs join six cells. For j from 0 to 3 the sign is "+"; at j = 4, j + 1 equals the
        // size and the sign before the total becomes "=".
        for (size_t j = 0; j < JoinX.size(); ++j)
            table.push_back(label(j + 1 < JoinX.size() ? "+" : "=", JoinX[j], row.labelY, 8, 16));
    }
}

void addSkillLists(std::vector<ControlEntry>& table)
{
    const ControlEntry rows[] = {
        label("スキル詳細", 180, 173, 40, 12),
        { ids::SkillDetailList, K::ListBox, "", 180, 185, 72, 68 },
        label("発動スキル", 180, 257, 40, 12),
        { ids::ActiveSkillList, K::ListBox, "", 180, 270, 72, 32 },
    };
    table.insert(table.end(), std::begin(rows), std::end(rows));
}

void addSkillSearch(std::vector<ControlEntry>& table)
{
    // The second skill needs Hidden on both of its entries; with the flag on the combo alone, its
    // label would stay visible beside an empty place.
    const ControlEntry rows[] = {
        label("スキル", 312, 20, 32, 12),
        { ids::SkillSearchCombo, K::Combo, "", 348, 20, 56, 76 },
        label("スキル2", 312, 36, 32, 12, Hidden),
        { ids::SecondSkillCombo, K::Combo, "", 348, 36, 56, 76, Hidden },
    };
    table.insert(table.end(), std::begin(rows), std::end(rows));

    // The lists step by 60 and are 52 high, which leaves 8 units between them. The last one is 56
    // high and ends at 348, again 8 above the decoration list at 356.
    constexpr std::array<int, PartCount> ListY = { 52, 112, 172, 232, 292 };
    constexpr std::array<int, PartCount> ListHeight = { 52, 52, 52, 52, 56 };
    for (size_t p = 0; p < PartCount; ++p) {
        table.push_back(label(PartNamesUtf8[p], 296, ListY[p], 12, 8));
        table.push_back({ ids::SearchResultList[p], K::ListBox, "", 308, ListY[p], 96, ListHeight[p] });
    }
    table.push_back(label("装飾品", 276, 356, 32, 8));
    table.push_back({ ids::DecorationList, K::ListBox, "", 308, 356, 96, 56 });
}

void addDetailPanel(std::vector<ControlEntry>& table)
{
    constexpr std::array<int, MaterialsPerLevel> MaterialY = { 341, 360, 381, 400 };
    constexpr std::array<const char*, MaterialsPerLevel> MaterialLabels
        = { "必要素材１", "必要素材２", "必要素材３", "必要素材４" };
    // The first four skill rows share their heights with MaterialY, so materials and skills line
    // up across the panel; the fifth, at 421, is level with the edit for the slots needed.
    constexpr std::array<int, ids::DetailSkillRows> SkillY = { 341, 360, 381, 400, 421 };

    table.push_back(label("名称", 8, 312, 24, 12));
    table.push_back({ ids::DetailName, K::TextEdit, "", 32, 312, 80, 14 });
    table.push_back(label("レア", 116, 312, 16, 12));
    table.push_back({ ids::DetailRarity, K::NumberEdit, "", 132, 312, 16, 14 });
    for (size_t j = 0; j < MaterialsPerLevel; ++j) {
        table.push_back(label(MaterialLabels[j], 8, MaterialY[j], 40, 12));
        table.push_back({ ids::DetailMaterial[j], K::TextEdit, "", 48, MaterialY[j], 80, 14 });
        table.push_back({ ids::DetailMaterialCount[j], K::NumberEdit, "", 132, MaterialY[j], 16, 14 });
    }
    table.push_back(label("必要スロット数", 8, 420, 52, 12));
    table.push_back({ ids::DetailSlotsNeeded, K::NumberEdit, "", 60, 421, 24, 14 });
    table.push_back(label("価格", 88, 420, 20, 12));
    table.push_back({ ids::DetailPrice, K::NumberEdit, "", 108, 420, 28, 14 });
    table.push_back(label("ｚ", 136, 420, 12, 12));

    // The frame spans 156 to 276 across and 328 to 440 down. That encloses the points edits, which
    // end at 272, and the fifth row, which ends at 421 + 14 = 435.
    table.push_back({ NoId, K::GroupBox, "スキル", 156, 328, 120, 112 });
    for (size_t r = 0; r < ids::DetailSkillRows; ++r) {
        table.push_back({ ids::DetailSkillName[r], K::TextEdit, "", 160, SkillY[r], 80, 14 });
        table.push_back({ ids::DetailSkillPoints[r], K::NumberEdit, "", 244, SkillY[r], 28, 14 });
    }
}

std::vector<ControlEntry> buildTable()
{
    std::vector<ControlEntry> table;
    addCommands(table);
    addPartRows(table);
    addStatGrid(table);
    addSkillLists(table);
    addSkillSearch(table);
    addDetailPanel(table);
    return table;
}

// The keyboard order walks the window roughly by id; the hidden second skill combo takes no focus.
std::vector<int> buildTabOrder()
{
    std::vector<int> order;
    // One id at a time: GCC 12 misreads ranged inserts of constant lists into a growing vector as
    // writes out of bounds (-Warray-bounds, -Wstringop-overflow) in an optimised build.
    auto add = [&order](std::initializer_list<int> ids) {
        for (int id : ids)
            order.push_back(id);
    };
    auto addAll = [&order](const auto& ids) {
        for (int id : ids)
            order.push_back(id);
    };
    using namespace ids;

    add({ CloseButton });
    addAll(PieceCombo);
    // Lists 2 to 4 come here, while lists 0 and 1 follow the stat grid. Replacing the two steps by
    // one loop over SearchResultList would change the keyboard order.
    add({ SearchResultList[2], SearchResultList[3], SearchResultList[4], SkillSearchCombo });
    // The stat cells are visited by counting up from GridFirst, which holds only while their ids
    // form one unbroken block.
    for (int cell = 0; cell < StatRowCount * StatColumnCount; ++cell)
        order.push_back(GridFirst + cell);
    add({ SearchResultList[0], SearchResultList[1], SkillDetailList, ActiveSkillList });
    add({ LevelCombo[0] });
    // The first part has its level and its three slots together. The other parts go by column
    // instead: the first slot of parts 1 to 4, then their second slots, then their third.
    addAll(SlotCombo[0]);
    add({ LevelCombo[1] });
    add({ SlotCombo[1][0], SlotCombo[2][0], SlotCombo[3][0], SlotCombo[4][0] });
    add({ LevelCombo[2], LevelCombo[3], LevelCombo[4] });
    add({ SlotCombo[1][1], SlotCombo[2][1], SlotCombo[3][1], SlotCombo[4][1] });
    add({ SlotCombo[1][2], SlotCombo[2][2], SlotCombo[3][2], SlotCombo[4][2] });
    addAll(DetailMaterial);
    add({ DetailName, DetailPrice });
    addAll(DetailMaterialCount);
    add({ DetailSlotsNeeded });
    add({ DetailSkillName[0], DetailSkillName[1], DetailSkillName[2], DetailSkillName[3] });
    add({ DetailSkillPoints[0], DetailSkillPoints[1], DetailSkillPoints[2], DetailSkillPoints[3] });
    add({ DetailSkillName[4], DetailSkillPoints[4] });
    add({ DecorationList, SaveButton, LoadButton, DetailRarity, ReportButton, SetFinderButton,
        MaterialListButton });
    // The weapon slots end the order. The radio buttons have entries in the table but no place in
    // this list.
    addAll(WeaponSlotCombo);
    return order;
}

} // namespace

std::span<const ControlEntry> mainWindowControls()
{
    // Built once, on the first call, and not changed afterwards, so the returned span stays valid.
    // The entries hold bare pointers to their texts, which therefore have to live as long as the
    // table does, as string literals do.
    static const std::vector<ControlEntry> table = buildTable();
    return table;
}

std::span<const int> mainWindowTabOrder()
{
    static const std::vector<int> order = buildTabOrder();
    return order;
}

} // namespace varn::app
