/*
 * These tests cover the grid of defence and resistance values. takeDefence and takeResistances
 * copy a piece's values into its part column, sumStatTotals writes each row's sum into the total
 * column, and applyStatSkills then adds skill bonuses to the totals. That order matters, because
 * bonuses are added on top of whatever the total column holds and the next sum overwrites them.
 * The last tests follow the same path through the window and read the edits.
 */
#include "evaluation/stat_totals.h"

#include <gtest/gtest.h>

#include <memory>

#include "catalogue/filters.h"
#include "support/catalogue_builder.h"
#include "support/dialog_harness.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::DialogHarness;

// Index of the skill system in SkillPoints whose points move the defence total.
constexpr int DefenceSkill = 32;
// Index of the system that moves all five resistance totals together; the single elements follow
// it at 39 to 43.
constexpr int AllResistanceSkill = 38;

// Returns a reference into the flat grid, so tests can both set and read a cell by row and column.
int& cell(BuildState& build, int row, int column)
{
    return build.statGrid[static_cast<size_t>(statCell(row, column))];
}

// Part cells chosen so that every total is distinct and small enough to go negative.
BuildState gridWithParts()
{
    // Only the part columns are filled here; a test has to call sumStatTotals before the totals
    // mean anything.
    BuildState build;
    for (int row = 0; row < StatRowCount; ++row)
        for (int column = 0; column < PartCount; ++column)
            cell(build, row, column) = row + column; // totals: 10, 15, 20, 25, 30, 35
    return build;
}

int plainTotal(int row)
{
    // Five columns each hold the row number plus 0 to 4, so the sum is five times the row plus 10;
    // row 2 gives 20. This has to follow any change in gridWithParts.
    return 5 * row + 10;
}

using testing::loadedCatalogue;

// Points in a system and the shift expected from them: on the defence total for the defence skill,
// on a resistance total for the others.
struct ScaleCase {
    int points;
    int defence;
    int resistance;
};

// Both scales step at ±10, ±15 and ±20 and have no step at ±25.
constexpr ScaleCase ScaleCases[] = {
    { -100, -40, -10 },
    { -25, -40, -10 },
    { -20, -40, -10 },
    { -19, -30, -5 },
    { -15, -30, -5 },
    { -14, -20, -3 },
    { -10, -20, -3 },
    { -9, 0, 0 },
    { 0, 0, 0 },
    { 9, 0, 0 },
    { 10, 20, 3 },
    { 14, 20, 3 },
    { 15, 30, 5 },
    { 19, 30, 5 },
    { 20, 40, 10 },
    { 25, 40, 10 },
    { 100, 40, 10 },
};

TEST(StatSkills, DefenceSkillMovesOnlyTheDefenceTotalByItsScale)
{
    for (const ScaleCase& c : ScaleCases) {
        SCOPED_TRACE(c.points);
        BuildState build = gridWithParts();
        // The sum comes first, since a later sum would wipe out the bonus.
        sumStatTotals(build);
        SkillPoints points {};
        points[DefenceSkill] = c.points;
        applyStatSkills(build, points);
        EXPECT_EQ(cell(build, DefenceRow, TotalColumn), plainTotal(DefenceRow) + c.defence);
        // The resistance totals are checked as well, so a bonus added to the wrong row fails.
        for (int row = FireRow; row <= IceRow; ++row)
            EXPECT_EQ(cell(build, row, TotalColumn), plainTotal(row)) << row;
    }
}

TEST(StatSkills, AllResistanceSkillMovesEveryResistanceTotalByItsScale)
{
    for (const ScaleCase& c : ScaleCases) {
        SCOPED_TRACE(c.points);
        BuildState build = gridWithParts();
        sumStatTotals(build);
        SkillPoints points {};
        points[AllResistanceSkill] = c.points;
        applyStatSkills(build, points);
        EXPECT_EQ(cell(build, DefenceRow, TotalColumn), plainTotal(DefenceRow));
        // One system reaches all five rows by the same amount: 15 points add 5 to each of them.
        for (int row = FireRow; row <= IceRow; ++row)
            EXPECT_EQ(cell(build, row, TotalColumn), plainTotal(row) + c.resistance) << row;
    }
}

TEST(StatSkills, EachElementSkillMovesItsOwnRowDespiteTheDifferentOrder)
{
    // The element skills run fire, water, ice, thunder, dragon; the grid runs ..., thunder, dragon, ice.
    struct Case {
        int system;
        int row;
    };
    const Case cases[]
        = { { 39, FireRow }, { 40, WaterRow }, { 41, IceRow }, { 42, ThunderRow }, { 43, DragonRow } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        BuildState build = gridWithParts();
        sumStatTotals(build);
        SkillPoints points {};
        // On the resistance scale -15 gives -5. A negative value also shows that the sign is kept.
        points[static_cast<size_t>(c.system)] = -15;
        applyStatSkills(build, points);
        // Every row is checked, so a bonus that follows the skill order fails: system 41 would
        // land on thunder instead of ice.
        for (int row = DefenceRow; row <= IceRow; ++row)
            EXPECT_EQ(cell(build, row, TotalColumn), plainTotal(row) + (row == c.row ? -5 : 0)) << row;
    }
}

TEST(StatSkills, ElementAndAllResistanceBonusesAdd)
{
    BuildState build = gridWithParts();
    sumStatTotals(build);
    SkillPoints points {};
    points[AllResistanceSkill] = 15;
    points[39] = 10;
    applyStatSkills(build, points);
    EXPECT_EQ(cell(build, DefenceRow, TotalColumn), plainTotal(DefenceRow));
    // Each skill goes through the scale by itself: 15 gives 5 and 10 gives 3, together 8. Adding
    // the points first would make 25 and give 10.
    EXPECT_EQ(cell(build, FireRow, TotalColumn), plainTotal(FireRow) + 8);
    for (int row = WaterRow; row <= IceRow; ++row)
        EXPECT_EQ(cell(build, row, TotalColumn), plainTotal(row) + 5) << row;
}

TEST(StatSkills, BonusesLeaveThePartCellsAlone)
{
    BuildState build = gridWithParts();
    // Copied before the sum, so the comparison covers both calls. The total column changes on
    // purpose and is left out of it.
    const StatGrid before = build.statGrid;
    sumStatTotals(build);
    SkillPoints points {};
    points[DefenceSkill] = 20;
    points[AllResistanceSkill] = -20;
    points[41] = 20;
    applyStatSkills(build, points);
    for (int row = 0; row < StatRowCount; ++row)
        for (int column = 0; column < PartCount; ++column)
            EXPECT_EQ(cell(build, row, column), before[static_cast<size_t>(statCell(row, column))]);
}

TEST(StatTotals, TotalsAreRebuiltFromThePartsSoRecomputingDoesNotAccumulate)
{
    BuildState build = gridWithParts();
    for (int row = 0; row < StatRowCount; ++row)
        cell(build, row, TotalColumn) = 999; // a stale total must not leak in
    SkillPoints points {};
    points[DefenceSkill] = 15;
    points[AllResistanceSkill] = 10;
    sumStatTotals(build);
    applyStatSkills(build, points);
    // The first result already contains the bonuses. If the second sum started from it instead of
    // the part cells, defence would gain another 30.
    const StatGrid once = build.statGrid;
    sumStatTotals(build);
    applyStatSkills(build, points);
    EXPECT_EQ(build.statGrid, once);
    EXPECT_EQ(cell(build, DefenceRow, TotalColumn), plainTotal(DefenceRow) + 30);
    EXPECT_EQ(cell(build, IceRow, TotalColumn), plainTotal(IceRow) + 3);
}

TEST(StatTotals, PieceDefenceAtItsLevelAndResistancesGoToThePartsColumn)
{
    // Both pieces are row 1 of their own part. Defence is given for several levels, while
    // resistances are given once and hold for every level.
    auto catalogue = loadedCatalogue({
        CatalogueRow::piece("胴", "body")
            .defence(0, 11)
            .defence(3, 14)
            .defence(6, 17)
            .resistance(0, 1)
            .resistance(1, -2)
            .resistance(2, 3)
            .resistance(3, -4)
            .resistance(4, 5),
        CatalogueRow::piece("脚", "legs")
            .defence(0, 21)
            .defence(3, 24)
            .defence(6, 27)
            .resistance(0, 6)
            .resistance(1, 7)
            .resistance(2, 8)
            .resistance(3, 9)
            .resistance(4, -10),
    });
    struct Case {
        BodyPart part;
        int level;
        int defence;
        std::array<int, ResistanceCount> resistance; // fire, water, thunder, dragon, ice
    };
    const Case cases[] = {
        { BodyPart::Body, 0, 11, { 1, -2, 3, -4, 5 } },
        { BodyPart::Body, 3, 14, { 1, -2, 3, -4, 5 } },
        { BodyPart::Legs, 6, 27, { 6, 7, 8, 9, -10 } },
    };
    for (const Case& c : cases) {
        // Part and level share one number in the trace; the last digit is the level.
        SCOPED_TRACE(static_cast<int>(c.part) * 10 + c.level);
        BuildState build;
        build.part(c.part).pieceIndex = 1;
        build.part(c.part).level = c.level;
        takeDefence(build, *catalogue, c.part);
        takeResistances(build, *catalogue, c.part);
        const int column = partSlot(c.part);
        EXPECT_EQ(cell(build, DefenceRow, column), c.defence);
        for (int k = 0; k < ResistanceCount; ++k)
            EXPECT_EQ(cell(build, FireRow + k, column), c.resistance[static_cast<size_t>(k)]) << k;
        // No expected value is zero, so counting non-zero cells finds stray writes: one defence
        // and five resistance cells make 6. The totals stay zero because nothing sums them here.
        int filled = 0;
        for (int value : build.statGrid)
            filled += value != 0 ? 1 : 0;
        EXPECT_EQ(filled, 6) << "only the part's own column is written";
    }
}

// Through the window: what the edits show.

TEST(StatGridView, IceSkillMovesTheIceTotalEditNotThunder)
{
    // Ten points in system 41 are worth +3. Resistance index 2 is thunder and 4 is ice, the two
    // rows that are easily swapped.
    DialogHarness h(
        { CatalogueRow::piece("頭", "ice-guard").skill(41, 10).resistance(2, 4).resistance(4, 6) });
    h.choosePiece(BodyPart::Head, 1);
    EXPECT_EQ(h.controls.editText(1048), "9"); // ice total: 6 + 3
    EXPECT_EQ(h.controls.editText(1036), "4"); // thunder total untouched
    EXPECT_EQ(h.controls.editText(1043), "6"); // ice of the head piece itself
    EXPECT_EQ(h.grid(ThunderRow, TotalColumn), 4);
}

TEST(StatGridView, RepeatedRecomputationShowsTheSameTotals)
{
    // Defence shows 30 + 30 from 15 points in system 32. Twenty points in system 38 add 10 to each
    // resistance, so fire shows 2 + 10 and water 0 + 10. The body piece is never chosen, so its 5
    // must not appear.
    DialogHarness h(
        { CatalogueRow::piece("頭", "guard").defence(0, 30).resistance(0, 2).skill(32, 15).skill(38, 20),
            CatalogueRow::piece("胴", "plain").defence(0, 5) });
    h.choosePiece(BodyPart::Head, 1);
    std::vector<std::string> first;
    // The 36 edits of the grid have consecutive ids, six rows of five parts and a total, so an id
    // less 1013 is the index into the saved texts.
    for (int id = 1013; id <= 1048; ++id)
        first.push_back(h.controls.editText(id));
    EXPECT_EQ(h.grid(DefenceRow, TotalColumn), 60);
    EXPECT_EQ(h.grid(FireRow, TotalColumn), 12);
    EXPECT_EQ(h.grid(WaterRow, TotalColumn), 10);

    // Each handler reads the shown totals back before recomputing; they must not pile up.
    h.choosePiece(BodyPart::Head, 1);
    // These events change no input: the weapon slot is set to empty again and the arms have no
    // piece, so a level makes no difference there.
    h.chooseWeaponSlot(0, 0);
    h.chooseLevel(BodyPart::Arms, 3);
    for (int id = 1013; id <= 1048; ++id)
        EXPECT_EQ(h.controls.editText(id), first[static_cast<size_t>(id - 1013)]) << id;
}

TEST(StatGridView, LevelChangeMovesOnlyTheDefenceCellAndTotal)
{
    DialogHarness h({ CatalogueRow::piece("腕", "arms")
                          .defence(0, 10)
                          .defence(4, 40)
                          .resistance(0, 1)
                          .resistance(1, 2)
                          .resistance(2, 3)
                          .resistance(3, 4)
                          .resistance(4, 5) });
    h.choosePiece(BodyPart::Arms, 1);
    std::vector<std::string> before;
    for (int id = 1013; id <= 1048; ++id)
        before.push_back(h.controls.editText(id));
    h.chooseLevel(BodyPart::Arms, 4);
    // Column 2 belongs to the arms. With no skills in play, the cell and the total show the same
    // value.
    const int armsDefence = ids::gridCell(DefenceRow, 2);
    const int defenceTotal = ids::gridCell(DefenceRow, TotalColumn);
    EXPECT_EQ(h.controls.editText(armsDefence), "40");
    EXPECT_EQ(h.controls.editText(defenceTotal), "40");
    for (int id = 1013; id <= 1048; ++id) {
        if (id == armsDefence || id == defenceTotal)
            continue;
        EXPECT_EQ(h.controls.editText(id), before[static_cast<size_t>(id - 1013)]) << id;
    }
}

TEST(StatGridView, SkillPenaltyCanMakeATotalNegative)
{
    // Minus 20 points in system 32 take 40 from the total, so 12 becomes -28, while the piece's
    // own cell keeps 12.
    DialogHarness h({ CatalogueRow::piece("脚", "cursed").defence(0, 12).skill(32, -20) });
    h.choosePiece(BodyPart::Legs, 1);
    EXPECT_EQ(h.controls.editText(ids::gridCell(DefenceRow, 4)), "12");
    EXPECT_EQ(h.controls.editText(ids::gridCell(DefenceRow, TotalColumn)), "-28");
}

} // namespace
} // namespace varn
