// The finder against a brute-force reference on many random small catalogues: the count, the whole
// listing in order, and every shown placement built and evaluated as the window would.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "catalogue/decorations.h"
#include "finder/finder.h"
#include "finder_checks.h"
#include "reference_finder.h"
#include "support/catalogue_builder.h"
#include "support/dice.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::Dice;

// Systems whose decorations come in every size, with negative and positive second points among them.
constexpr int TargetSystems[] = { 31, 32, 7, 38, 1, 65, 2, 36 };

std::vector<CatalogueRow> randomCatalogue(Dice& dice)
{
    std::vector<CatalogueRow> rows;
    for (BodyPart part : AllParts) {
        const int pieces = dice.between(0, 4);
        for (int i = 0; i < pieces; ++i) {
            CatalogueRow row = CatalogueRow::piece(partNameUtf8(part), "p");
            for (int level = 0; level < LevelCount; ++level) {
                row.defence(level, dice.between(0, 6) + level);
                // Mostly 0..3, now and then a count outside the usable range.
                constexpr int SlotCounts[] = { 0, 0, 1, 1, 2, 2, 3, 3, 4, -1 };
                row.slots(level, dice.pick(SlotCounts));
            }
            const int skills = dice.between(0, 3);
            for (int k = 0; k < skills; ++k)
                row.skill(
                    dice.chance(80) ? dice.pick(TargetSystems) : dice.between(0, 71), dice.between(-4, 6));
            row.marks(dice.chance(80) ? "*" : "0", dice.chance(80) ? "*" : "0", dice.chance(80) ? "*" : "0",
                dice.chance(80) ? "*" : "0");
            if (dice.chance(20))
                row.bodyRepeat();
            rows.push_back(row);
        }
    }
    return rows;
}

// How many targets a random search asks for, and how many points each.
struct TargetMix {
    int fewest = 1;
    int most = 3;
    int usualPoints = 8; // 70 % of the targets ask 1 to this many points
    int rarePoints = 20; // the others up to this many
};

finder::SearchOptions randomOptions(Dice& dice, const GameCatalogue& catalogue, const TargetMix& mix)
{
    finder::SearchOptions options;
    const int targets = dice.between(mix.fewest, mix.most);
    while (static_cast<int>(options.targets.size()) < targets) {
        const int system = dice.pick(TargetSystems);
        bool taken = false;
        for (const finder::Target& target : options.targets)
            taken = taken || target.system == system;
        if (!taken)
            options.targets.push_back({ system,
                dice.chance(70) ? dice.between(1, mix.usualPoints)
                                : dice.between(mix.usualPoints + 1, mix.rarePoints) });
    }
    options.gender = static_cast<GenderFilter>(dice.between(0, 2));
    options.fightingClass = static_cast<ClassFilter>(dice.between(0, 2));
    options.level = dice.between(1, 7);
    options.weaponSlots = dice.between(0, 3);
    for (size_t p = 0; p < PartCount; ++p) {
        const int rows = filteredCount(catalogue.master[p], options.gender, options.fightingClass);
        if (dice.chance(15)) {
            options.allowedRows[p].assign(static_cast<size_t>(rows), false); // fixed to one row
            options.allowedRows[p][static_cast<size_t>(dice.between(0, rows - 1))] = true;
        } else if (dice.chance(15)) {
            options.allowedRows[p].assign(static_cast<size_t>(rows), true); // a row excluded
            options.allowedRows[p][static_cast<size_t>(dice.between(0, rows - 1))] = false;
        }
    }
    return options;
}

std::string describe(const finder::SearchOptions& options)
{
    std::string text = "targets";
    for (const finder::Target& target : options.targets)
        text += " " + std::to_string(target.system) + ":" + std::to_string(target.points);
    return text + " gender " + std::to_string(options.gender) + " class "
        + std::to_string(options.fightingClass) + " level " + std::to_string(options.level) + " weapon "
        + std::to_string(options.weaponSlots);
}

// Compares the finder with the reference on the catalogues of seeds `first` to `last`; counts in
// `withSets` the searches that have sets.
void compareWithReference(std::uint64_t first, std::uint64_t last, const TargetMix& mix, int& withSets)
{
    for (std::uint64_t seed = first; seed <= last; ++seed) {
        Dice dice(seed);
        const auto catalogue = testing::loadedCatalogue(randomCatalogue(dice));
        const finder::SearchOptions options = randomOptions(dice, *catalogue, mix);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + describe(options));

        testing::ReferenceFinder reference(*catalogue, options);
        const std::vector<testing::ReferenceSet> expected = reference.find();
        const finder::SearchResult result = finder::findSets(*catalogue, options);
        EXPECT_FALSE(result.stopped());
        EXPECT_EQ(result.count(), expected.size());
        const std::vector<finder::FoundSet> found = testing::listAll(result);
        ASSERT_EQ(found.size(), expected.size());
        for (size_t i = 0; i < found.size(); ++i) {
            SCOPED_TRACE("set " + std::to_string(i));
            EXPECT_EQ(found[i].rows, expected[i].rows);
            EXPECT_EQ(found[i].defence, expected[i].defence);
            const testing::PlacementCost cost
                = testing::expectBuildable(reference.working(), options, found[i]);
            EXPECT_EQ(cost.slots, expected[i].slots);
            EXPECT_EQ(cost.decorations, expected[i].decorations);
        }
        withSets += expected.empty() ? 0 : 1;
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST(FinderAgainstReference, CountOrderAndPlacementsAgreeOnRandomCatalogues)
{
    int withSets = 0;
    compareWithReference(1, 250, TargetMix {}, withSets);
    // The cases must not all be trivial: many have sets, many have none.
    EXPECT_GT(withSets, 60);
    EXPECT_LT(withSets, 200);
}

// Many targets at once: where the bounds that cut the decoration search short have the least
// slack, and where one decoration serving two targets or spoiling another matters most. (Seeds
// whose brute force stays quick in a debug build; placement_test.cpp goes up to eight targets.)
TEST(FinderAgainstReference, CountOrderAndPlacementsAgreeWithManyTargets)
{
    int withSets = 0;
    compareWithReference(1015, 1063, TargetMix { 4, 6, 3, 7 }, withSets);
    EXPECT_GT(withSets, 12);
    EXPECT_LT(withSets, 48);
}

// The closest sets against the reference: the least shortfall, the count and the whole listing of
// the tuples that keep it, and each shown placement keeping exactly that shortfall at the
// reference's least cost. Searches with sets must answer them unchanged.
void compareClosestWithReference(std::uint64_t first, std::uint64_t last, const TargetMix& mix, int& short_)
{
    for (std::uint64_t seed = first; seed <= last; ++seed) {
        Dice dice(seed);
        const auto catalogue = testing::loadedCatalogue(randomCatalogue(dice));
        finder::SearchOptions options = randomOptions(dice, *catalogue, mix);
        if (dice.chance(5)) // now and then no row of a part allowed: no set at all
            options.allowedRows[static_cast<size_t>(dice.between(0, 4))].assign(1, false);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + describe(options));

        testing::ReferenceFinder reference(*catalogue, options);
        std::vector<testing::ReferenceSet> expected;
        const int least = reference.closest(expected);
        const finder::ClosestSets closest = finder::findClosestSets(*catalogue, options);
        ASSERT_EQ(closest.shortfall, least);
        EXPECT_FALSE(closest.sets.stopped());
        EXPECT_EQ(closest.sets.count(), expected.size());
        const std::vector<finder::FoundSet> found = testing::listAll(closest.sets);
        ASSERT_EQ(found.size(), expected.size());
        finder::SetDescriber describer(*catalogue, options);
        for (size_t i = 0; i < found.size(); ++i) {
            SCOPED_TRACE("set " + std::to_string(i));
            EXPECT_EQ(found[i].rows, expected[i].rows);
            EXPECT_EQ(found[i].defence, expected[i].defence);
            const finder::SetDescription description = describer.describe(found[i]);
            int total = 0;
            for (int lacking : description.shortfall)
                total += lacking;
            EXPECT_EQ(total, least);
            int slots = 0;
            int decorations = 0;
            for (const std::vector<int>& pool : found[i].decorations) {
                decorations += static_cast<int>(pool.size());
                for (int row : pool)
                    slots += decorationTable()[static_cast<size_t>(row)].slotSize;
            }
            EXPECT_EQ(slots, expected[i].slots);
            EXPECT_EQ(decorations, expected[i].decorations);
        }
        short_ += least > 0 ? 1 : 0;
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST(ClosestSetsAgainstReference, LeastShortfallCountOrderAndPlacementsAgree)
{
    int withShortfall = 0;
    compareClosestWithReference(2001, 2200, TargetMix { 1, 4, 10, 25 }, withShortfall);
    EXPECT_GT(withShortfall, 60);
    EXPECT_LT(withShortfall, 190);
}

TEST(ClosestSetsAgainstReference, AgreeWithManyTargets)
{
    int withShortfall = 0;
    compareClosestWithReference(3001, 3025, TargetMix { 4, 6, 4, 9 }, withShortfall);
    EXPECT_GT(withShortfall, 6);
}

// Every other system's most points against the reference, which tries every tuple with every
// placement of the decorations that touch a target or the system.
TEST(ExtraSkillsAgainstReference, EverySystemsMostPointsAgree)
{
    int withSets = 0;
    for (std::uint64_t seed = 4001; seed <= 4060; ++seed) {
        Dice dice(seed);
        const auto catalogue = testing::loadedCatalogue(randomCatalogue(dice));
        const finder::SearchOptions options = randomOptions(dice, *catalogue, TargetMix { 1, 3, 6, 12 });
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + describe(options));

        testing::ReferenceFinder reference(*catalogue, options);
        const finder::ExtraSkills extra = finder::findExtraSkills(*catalogue, options);
        EXPECT_FALSE(extra.stopped);
        EXPECT_EQ(extra.count, reference.find().size());
        for (int system = 0; system < SkillSystemCount; ++system) {
            const bool isTarget = std::any_of(options.targets.begin(), options.targets.end(),
                [&](const finder::Target& target) { return target.system == system; });
            const std::optional<int> most = isTarget ? std::nullopt : reference.mostPoints(system);
            EXPECT_EQ(extra.most[static_cast<size_t>(system)], most.value_or(finder::ExtraSkills::Unknown))
                << "system " << system;
        }
        withSets += extra.count > 0 ? 1 : 0;
        if (::testing::Test::HasFailure())
            return;
    }
    EXPECT_GT(withSets, 15);
}

} // namespace
} // namespace varn
