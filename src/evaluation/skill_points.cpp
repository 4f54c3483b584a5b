/*
 * Turns selections into skill points and the points into skills. computePartPoints fills one
 * contributor's row at a time and records whether the waist or legs repeat the body.
 * recomputeTotals reads those rows and flags, so it has to run after them; it builds the body row
 * itself, sums the rows, and derives the text lists and stat bonuses from the sum.
 */
#include "evaluation/skill_points.h"

#include "catalogue/decorations.h"
#include "catalogue/skill_effects.h"
#include "evaluation/saturating.h"
#include "evaluation/stat_totals.h"
#include "text/cp932.h"
#include "text/format.h"

namespace varn {
namespace {

void addPiecePoints(SkillPoints& points, const ArmorPiece& piece, const PartSelection& selection)
{
    for (int i = 0; i < SkillSystemCount; ++i)
        points[static_cast<size_t>(i)]
            = saturatingAdd(points[static_cast<size_t>(i)], piece.skillPoints[static_cast<size_t>(i)]);
    for (int row : selection.slotChoice)
        addDecorationPoints(points, row);
}

} // namespace

void addDecorationPoints(SkillPoints& points, int decorationRow)
{
    const Decoration& decoration = decorationTable()[static_cast<size_t>(decorationRow)];
    // A decoration can affect up to two systems. NoSystem marks an unused entry and must not be
    // used as an index.
    if (decoration.system1 != NoSystem)
        points[static_cast<size_t>(decoration.system1)]
            = saturatingAdd(points[static_cast<size_t>(decoration.system1)], decoration.points1);
    if (decoration.system2 != NoSystem)
        points[static_cast<size_t>(decoration.system2)]
            = saturatingAdd(points[static_cast<size_t>(decoration.system2)], decoration.points2);
}

void computePartPoints(BuildState& build, const GameCatalogue& catalogue, PointRow source)
{
    SkillPoints& row = build.points(source);
    if (source == PointRow::Weapon) {
        row.fill(0);
        for (int choice : build.weaponSlotChoice)
            addDecorationPoints(row, choice);
        return;
    }
    // The body row depends on the waist and legs flags and the total on every other row, so both
    // wait for recomputeTotals.
    if (source == PointRow::Body || source == PointRow::Total)
        return;

    const BodyPart part = static_cast<BodyPart>(static_cast<int>(source));
    const ArmorPiece& piece = selectedPiece(build, catalogue, part);
    const bool marked = piece.isBodyRepeat();
    // The flag is written even when false, so swapping a marked piece for a plain one takes its
    // repeat away again.
    if (part == BodyPart::Waist)
        build.waistRepeats = marked;
    if (part == BodyPart::Legs)
        build.legsRepeats = marked;
    row.fill(0);
    if (!marked)
        addPiecePoints(row, piece, build.part(part));
}

void recomputeTotals(BuildState& build, const GameCatalogue& catalogue)
{
    // This overwrites the total column, which drops the bonuses added by an earlier call; without
    // it they would pile up on each recompute.
    sumStatTotals(build);

    // The body piece's own mark is not consulted: a marked body still counts.
    SkillPoints body {};
    addPiecePoints(body, selectedPiece(build, catalogue, BodyPart::Body), build.part(BodyPart::Body));
    const int multiplier = build.bodyMultiplier();
    // The body's decorations are multiplied too: 4 points from piece and decorations together
    // become 4 × 3 = 12 when both waist and legs are marked.
    for (int& points : body)
        points = saturatingMultiply(points, multiplier);
    build.points(PointRow::Body) = body;

    SkillPoints& total = build.points(PointRow::Total);
    total.fill(0);
    // Starts at 1 because row 0 is the total being built.
    for (int row = 1; row < PointRowCount; ++row)
        for (int i = 0; i < SkillSystemCount; ++i)
            total[static_cast<size_t>(i)] = saturatingAdd(total[static_cast<size_t>(i)],
                build.pointRows[static_cast<size_t>(row)][static_cast<size_t>(i)]);

    build.skillDetailLines.clear();
    build.activatedSkills.clear();
    for (int i = 0; i < SkillSystemCount; ++i) {
        const int points = total[static_cast<size_t>(i)];
        // Contributions that cancel out, such as +5 and -5, leave no line and activate nothing.
        if (points == 0)
            continue;
        build.skillDetailLines.push_back(
            text::formatBytes("%+3d  %-14s", points, catalogue.skillNames[static_cast<size_t>(i)].c_str()));
        if (std::optional<std::string> effect = lookUpEffect(i, points))
            build.activatedSkills.push_back(std::move(*effect));
    }
    if (build.waistRepeats || build.legsRepeats) {
        static const std::string format = text::cp932("%-10s  × %d");
        build.skillDetailLines.push_back(text::formatBytes(
            format.c_str(), catalogue.skillNames[BodyRepeatLabelIndex].c_str(), multiplier));
    }
    applyStatSkills(build, total);
}

} // namespace varn
