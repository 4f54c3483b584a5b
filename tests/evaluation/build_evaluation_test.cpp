/*
 * Checks evaluateBuild, which fills in a build's derived values from the chosen pieces, levels and
 * decorations. One test drives the window's handlers through random choices and, after each step,
 * copies only the choices into a fresh BuildState, evaluates it and compares it with the state the
 * window built up. The other needs no window: it gives a piece more decorations than it has slots
 * and checks the points by hand.
 */
#include "evaluation/build_evaluation.h"

#include <gtest/gtest.h>

#include <random>

#include "catalogue/decorations.h"
#include "support/catalogue_builder.h"
#include "support/dialog_harness.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::DialogHarness;

// Slot choices are compared along with the derived values because evaluateBuild may change them:
// it clears decorations that have no slot.
void expectSameDerivedValues(const BuildState& actual, const BuildState& expected)
{
    for (size_t p = 0; p < PartCount; ++p)
        EXPECT_EQ(actual.parts[p].slotChoice, expected.parts[p].slotChoice) << p;
    EXPECT_EQ(actual.pointRows, expected.pointRows);
    EXPECT_EQ(actual.waistRepeats, expected.waistRepeats);
    EXPECT_EQ(actual.legsRepeats, expected.legsRepeats);
    EXPECT_EQ(actual.statGrid, expected.statGrid);
    EXPECT_EQ(actual.skillDetailLines, expected.skillDetailLines);
    EXPECT_EQ(actual.activatedSkills, expected.activatedSkills);
}

// The whole-set evaluation is what the finder and the set loader rely on: it must agree with the
// window's step-by-step handlers for any order of choices, marked pieces and dropped slots included.
TEST(EvaluateBuild, AgreesWithTheStepByStepHandlers)
{
    std::vector<CatalogueRow> rows;
    const char* parts[] = { "頭", "胴", "腕", "腰", "脚" };
    for (int p = 0; p < PartCount; ++p) {
        for (int i = 0; i < 4; ++i) {
            CatalogueRow row = CatalogueRow::piece(parts[p], "piece");
            // The slot count changes with level and can fall: the piece with i = 3 has 3 slots at
            // levels 0 to 2, none at 3 to 5 and 1 at 6, so a level change can take away a filled
            // slot.
            for (int level = 0; level < LevelCount; ++level)
                row.defence(level, 10 * p + i + level).slots(level, (i + level / 3) % 4);
            row.resistance(i % 5, i - 2).skill(31, 3 + i).skill(32, 4 * i - 5).skill(7 + p, -2);
            if (i == 3)
                row.bodyRepeat();
            rows.push_back(row);
        }
    }
    DialogHarness h(rows);
    // The fixed seed makes a failing step repeat; mt19937 and a plain remainder give the same
    // choices with every standard library, which uniform_int_distribution does not promise.
    std::mt19937 random(7);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 300; ++step) {
        const BodyPart part = AllParts[static_cast<size_t>(pick(PartCount))];
        switch (pick(4)) {
        case 0:
            // 1 to 4 are the part's rows, 0 is no piece.
            h.choosePiece(part, pick(5));
            break;
        case 1:
            h.chooseLevel(part, pick(LevelCount));
            break;
        case 2:
            // With the first slot's box disabled the step changes nothing, but the states are
            // still compared.
            if (h.controls.isEnabled(ids::SlotCombo[static_cast<size_t>(partSlot(part))][0]))
                h.chooseSlot(part, 0, pick(DecorationCount));
            break;
        default:
            h.chooseWeaponSlot(pick(SlotsPerPiece), pick(DecorationCount));
            break;
        }
        BuildState fresh;
        fresh.parts = h.dialog.build().parts;
        fresh.weaponSlotChoice = h.dialog.build().weaponSlotChoice;
        evaluateBuild(fresh, *h.catalogue);
        SCOPED_TRACE(step);
        expectSameDerivedValues(fresh, h.dialog.build());
        // Later steps build on the same window state, so one mismatch would be reported again and
        // again.
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST(EvaluateBuild, DropsDecorationsOfSlotsThePieceDoesNotOffer)
{
    auto catalogue
        = testing::loadedCatalogue({ CatalogueRow::piece("胴", "one-slot").slots(2, 1).skill(31, 2) });
    BuildState build;
    // Level index 2 offers one slot, yet all three hold decoration 1.
    build.part(BodyPart::Body) = PartSelection { 1, 2, { 1, 1, 1 } };
    evaluateBuild(build, *catalogue);
    EXPECT_EQ(build.part(BodyPart::Body).slotChoice, (std::array<int, 3> { 1, 0, 0 }));
    // Counting all three would give 2 + 3 = 5 here and -3 for system 32.
    EXPECT_EQ(build.points(PointRow::Total)[31], 3); // the piece's 2 and one 腕力珠
    EXPECT_EQ(build.points(PointRow::Total)[32], -1);
}

} // namespace
} // namespace varn
