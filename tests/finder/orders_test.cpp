// The sets ordered by an element's resistance sum, against the brute-force reference on random
// catalogues: the count, the whole order with real defences and placements, and jumps by rank and
// by resistance.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "finder/finder.h"
#include "finder/listing/orders.h"
#include "finder_checks.h"
#include "reference_finder.h"
#include "support/catalogue_builder.h"
#include "support/dice.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::Dice;

constexpr int TargetSystems[] = { 31, 2, 7, 36, 39 };

// Draws zero to four pieces for each body part, so a part may get none. All draws come from the
// caller's dice, so the catalogue depends on its seed and the caller's later draws continue from
// where this stops.
std::vector<CatalogueRow> resistantCatalogue(Dice& dice)
{
    std::vector<CatalogueRow> rows;
    for (BodyPart part : AllParts)
        for (int pieces = dice.between(0, 4); pieces > 0; --pieces) {
            CatalogueRow row = CatalogueRow::piece(partNameUtf8(part), "p");
            for (int level = 0; level < LevelCount; ++level) {
                row.defence(level, dice.between(0, 30) + level);
                // Repeated entries weight the pick: 1 and 3 each fill two of the six places, 0 and
                // 2 one each.
                constexpr int SlotCounts[] = { 0, 1, 1, 2, 3, 3 };
                row.slots(level, dice.pick(SlotCounts));
            }
            for (int element = 0; element < ResistanceCount; ++element)
                if (dice.chance(60))
                    row.resistance(element, dice.between(-6, 6));
            // Both draws may land on the same system, and the points may be zero or negative, so
            // pieces can also take from the target.
            for (int k = dice.between(0, 2); k > 0; --k)
                row.skill(dice.pick(TargetSystems), dice.between(-1, 6));
            if (dice.chance(15))
                row.bodyRepeat();
            rows.push_back(row);
        }
    return rows;
}

TEST(ResistanceOrderAgainstReference, CountOrderDefencesPlacementsAndJumpsAgree)
{
    int withSets = 0;
    int reordered = 0; // searches whose order differs from the order by defence
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        Dice dice(seed);
        const auto catalogue = testing::loadedCatalogue(resistantCatalogue(dice));
        finder::SearchOptions options;
        options.targets = { { dice.pick(TargetSystems), dice.between(1, 8) } };
        options.level = dice.between(1, 7);
        options.weaponSlots = dice.between(0, 3);
        options.noNegativeSkills = dice.chance(30);
        // The bound is drawn before the index, because C++17 evaluates the right side of an
        // assignment first. Swapping the two draws would change what every later draw of that seed
        // gives.
        if (dice.chance(30))
            options.minResistance[static_cast<size_t>(dice.between(0, 4))] = dice.between(-8, 4);
        if (dice.chance(20))
            options.minFreeSlots = dice.between(1, 5);
        const int element = dice.between(0, ResistanceCount - 1);
        SCOPED_TRACE("seed " + std::to_string(seed) + " element " + std::to_string(element));

        testing::ReferenceFinder reference(*catalogue, options);
        std::vector<testing::ReferenceSet> expected = reference.find(); // by defence, then rows
        // The rows index the reference's working records for each part, not the catalogue, so the
        // sum must be read through the same reference that produced the set.
        auto resistanceOf = [&](const std::array<int, PartCount>& rows) {
            std::int64_t sum = 0;
            for (size_t p = 0; p < PartCount; ++p)
                sum += reference.working()
                           .working[p]
                           .records[static_cast<size_t>(rows[p])]
                           .resistance[static_cast<size_t>(element)];
            return sum;
        };
        const std::vector<testing::ReferenceSet> byDefence = expected;
        // The sort must be stable: sets with equal resistance sums keep their order by defence,
        // then rows, and the position-by-position comparison below relies on that.
        std::stable_sort(expected.begin(), expected.end(),
            [&](const testing::ReferenceSet& x, const testing::ReferenceSet& y) {
                return resistanceOf(x.rows) > resistanceOf(y.rows);
            });
        // The three-iterator form is sound because byDefence is a copy of the same length. An
        // empty result compares equal and counts as not reordered.
        reordered += std::equal(expected.begin(), expected.end(), byDefence.begin(),
                         [](const auto& x, const auto& y) { return x.rows == y.rows; })
            ? 0
            : 1;

        const finder::ResistanceOrderedSets ordered
            = finder::findSetsByResistance(*catalogue, options, element);
        EXPECT_EQ(ordered.count(), expected.size());
        std::vector<finder::FoundSet> found;
        finder::ResistanceOrderedSets::Stream stream = ordered.stream();
        for (finder::FoundSet set; stream.next(set);)
            found.push_back(set);
        // This must stop the test on a mismatch, since the loop below indexes both vectors by the
        // same position.
        ASSERT_EQ(found.size(), expected.size());
        for (size_t i = 0; i < found.size(); ++i) {
            SCOPED_TRACE("set " + std::to_string(i));
            EXPECT_EQ(found[i].rows, expected[i].rows);
            EXPECT_EQ(found[i].defence, expected[i].defence);
            EXPECT_EQ(ordered.resistanceOf(found[i]), resistanceOf(expected[i].rows));
            const testing::PlacementCost cost
                = testing::expectBuildable(reference.working(), options, found[i]);
            EXPECT_EQ(cost.slots, expected[i].slots);
            EXPECT_EQ(cost.decorations, expected[i].decorations);
        }
        // Jumps: by rank, and to the first set at or below each resistance sum.
        if (!found.empty()) {
            // The rank stays below the number of sets, so the skip must cover it in full and leave
            // at least one set to read.
            const size_t rank = static_cast<size_t>(dice.between(0, static_cast<int>(found.size()) - 1));
            finder::ResistanceOrderedSets::Stream skipping = ordered.stream();
            EXPECT_EQ(skipping.skip(rank), rank);
            finder::FoundSet set;
            ASSERT_TRUE(skipping.next(set));
            EXPECT_EQ(set.rows, found[rank].rows);
        }
        // Five pieces of -6 to 6 sum to between -30 and 30, so the first step, -31, lies below
        // every set and tests a jump past the end.
        for (std::int64_t resistance = -31; resistance <= 31; resistance += 3) {
            // The sets run from high to low, so those before the first match have at least one
            // more than the asked sum. With sums 9, 6, 6, 2 and 6 asked, the match is at index 1,
            // countAtLeast(7) is 1 and the stream opens on the first 6.
            const auto first = std::find_if(found.begin(), found.end(),
                [&](const finder::FoundSet& set) { return ordered.resistanceOf(set) <= resistance; });
            EXPECT_EQ(ordered.countAtLeast(resistance + 1), static_cast<std::uint64_t>(first - found.begin()))
                << resistance;
            finder::ResistanceOrderedSets::Stream from = ordered.streamFrom(resistance);
            finder::FoundSet set;
            ASSERT_EQ(from.next(set), first != found.end()) << resistance;
            if (first != found.end()) {
                EXPECT_EQ(set.rows, first->rows) << resistance;
            }
        }
        withSets += expected.empty() ? 0 : 1;
        // Stops at the first failing seed, which also skips the tallies below.
        if (::testing::Test::HasFailure())
            return;
    }
    // Guards against a hollow pass: enough of the 200 seeds must yield sets, and enough must order
    // them differently than defence does.
    EXPECT_GT(withSets, 80);
    EXPECT_GT(reordered, 50);
}

TEST(ResistanceOrder, ALeastDefenceIsRefusedRatherThanMisread)
{
    const auto catalogue
        = testing::loadedCatalogue({ testing::piece(BodyPart::Head, "a", 5, 1).skill(31, 2) });
    finder::SearchOptions options;
    options.targets = { { 31, 2 } };
    options.level = 1;
    options.minDefence = 3;
    // The call itself must throw, before any count or stream is asked for.
    EXPECT_THROW(finder::findSetsByResistance(*catalogue, options, 0), std::invalid_argument);
}

} // namespace
} // namespace varn
