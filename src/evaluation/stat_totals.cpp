/*
 * Fills the grid column by column from the pieces, sums each row into the total column, then
 * raises or lowers those totals by skill points. The part cells never receive bonuses, so the
 * totals can be rebuilt from them at any time.
 */
#include "evaluation/stat_totals.h"

#include "evaluation/saturating.h"

namespace varn {
namespace {

constexpr int DefenceSystem = 32;
constexpr int AllResistanceSystem = 38;

// The resistance skills name their elements in a different order (fire, water, ice, thunder,
// dragon) than the grid rows run.
struct ResistanceSkill {
    int system;
    StatRow row;
};
// Each row is named explicitly, since counting up from system 39 in grid order would give ice's
// bonus to thunder.
constexpr ResistanceSkill ResistanceSkills[]
    = { { 39, FireRow }, { 40, WaterRow }, { 41, IceRow }, { 42, ThunderRow }, { 43, DragonRow } };

// Each side is tested from its extreme inwards, so the first match is the strongest band reached:
// 17 points miss 20 but pass 15 and give high2. Points from -9 to 9 give 0.
int bandOf(int points, int low3, int low2, int low1, int high1, int high2, int high3)
{
    if (points <= -20)
        return low3;
    if (points <= -15)
        return low2;
    if (points <= -10)
        return low1;
    if (points >= 20)
        return high3;
    if (points >= 15)
        return high2;
    if (points >= 10)
        return high1;
    return 0;
}

} // namespace

int defenceScale(int points)
{
    // For example, 15 points add 30 defence and -10 points take 20 away.
    return bandOf(points, -40, -30, -20, 20, 30, 40);
}

int resistanceScale(int points)
{
    return bandOf(points, -10, -5, -3, 3, 5, 10);
}

void takeDefence(BuildState& build, const GameCatalogue& catalogue, BodyPart part)
{
    const ArmorPiece& piece = selectedPiece(build, catalogue, part);
    build.statGrid[static_cast<size_t>(statCell(DefenceRow, partSlot(part)))]
        = piece.defence[static_cast<size_t>(build.part(part).level)];
}

void takeResistances(BuildState& build, const GameCatalogue& catalogue, BodyPart part)
{
    const ArmorPiece& piece = selectedPiece(build, catalogue, part);
    // Row 0 is defence, so resistance k lands in row k + 1; the piece's array must therefore
    // follow the grid's element order.
    for (int k = 0; k < ResistanceCount; ++k)
        build.statGrid[static_cast<size_t>(statCell(k + 1, partSlot(part)))]
            = piece.resistance[static_cast<size_t>(k)];
}

void sumStatTotals(BuildState& build)
{
    for (int row = 0; row < StatRowCount; ++row) {
        int total = 0;
        for (int column = 0; column < PartCount; ++column)
            total = saturatingAdd(total, build.statGrid[static_cast<size_t>(statCell(row, column))]);
        build.statGrid[static_cast<size_t>(statCell(row, TotalColumn))] = total;
    }
}

// Adds onto the totals in place, so it must run once after each sumStatTotals.
void applyStatSkills(BuildState& build, const SkillPoints& totals)
{
    auto total = [&build](int row) -> int& {
        return build.statGrid[static_cast<size_t>(statCell(row, TotalColumn))];
    };
    auto add = [&total](int row, int bonus) { total(row) = saturatingAdd(total(row), bonus); };
    add(DefenceRow, defenceScale(totals[DefenceSystem]));
    for (const ResistanceSkill& skill : ResistanceSkills)
        add(skill.row, resistanceScale(totals[static_cast<size_t>(skill.system)]));
    // Stacks with the single-element bonus: 10 points in system 39 and 15 in system 38 give fire 3
    // + 5 = 8.
    for (int row = FireRow; row <= IceRow; ++row)
        add(row, resistanceScale(totals[AllResistanceSystem]));
}

} // namespace varn
