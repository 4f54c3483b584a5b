// Look-alike sets folded into groups, against the brute-force reference on random catalogues full
// of look-alikes: the number of groups, their order and best sets, each group's count and sizes,
// and the search that lists a group's sets.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "finder/finder.h"
#include "finder/listing/groups.h"
#include "finder_checks.h"
#include "reference_finder.h"
#include "support/catalogue_builder.h"
#include "support/dice.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::Dice;

// Systems with decorations (some lower another system with negative effects), and systems the
// pieces' penalties fall in.
constexpr int TargetSystems[] = { 31, 2, 7, 36, 39 };
constexpr int PenaltySystems[] = { 32, 65, 40, 6, 59 };

// Each part has a few kinds of piece and several copies of each, which differ in defence and now
// and then in a penalty, a resistance or a system no search here targets.
std::vector<CatalogueRow> lookAlikeCatalogue(Dice& dice)
{
    std::vector<CatalogueRow> rows;
    for (BodyPart part : AllParts) {
        const int kinds = dice.between(1, 3);
        for (int kind = 0; kind < kinds; ++kind) {
            CatalogueRow base = CatalogueRow::piece(partNameUtf8(part), "p");
            for (int level = 0; level < LevelCount; ++level) {
                constexpr int SlotCounts[] = { 0, 1, 1, 2, 3, 3 };
                base.slots(level, dice.pick(SlotCounts));
            }
            for (int k = dice.between(0, 2); k > 0; --k)
                base.skill(dice.pick(TargetSystems), dice.between(-1, 5));
            base.marks("*", "*", "*", dice.chance(85) ? "*" : "0");
            if (dice.chance(15))
                base.bodyRepeat();
            for (int copies = dice.between(1, 3); copies > 0; --copies) {
                CatalogueRow row = base;
                for (int level = 0; level < LevelCount; ++level)
                    row.defence(level, dice.between(0, 4) + level);
                if (dice.chance(30))
                    row.skill(dice.pick(PenaltySystems), dice.between(-8, -2));
                if (dice.chance(30))
                    row.skill(dice.between(66, 71), dice.between(-3, 3));
                if (dice.chance(40))
                    row.resistance(dice.between(0, ResistanceCount - 1), dice.chance(50) ? 2 : -2);
                rows.push_back(row);
            }
        }
    }
    return rows;
}

finder::SearchOptions lookAlikeOptions(Dice& dice, const GameCatalogue& catalogue)
{
    finder::SearchOptions options;
    for (int targets = dice.between(1, 2); static_cast<int>(options.targets.size()) < targets;) {
        const int system = dice.pick(TargetSystems);
        if (std::none_of(options.targets.begin(), options.targets.end(),
                [&](const finder::Target& target) { return target.system == system; }))
            options.targets.push_back({ system, dice.between(1, 9) });
    }
    options.gender = static_cast<GenderFilter>(dice.between(0, 2));
    options.level = dice.between(1, 7);
    options.weaponSlots = dice.between(0, 3);
    options.noNegativeSkills = dice.chance(50);
    for (size_t p = 0; p < PartCount; ++p)
        if (dice.chance(15)) {
            const int rows = filteredCount(catalogue.master[p], options.gender, options.fightingClass);
            options.allowedRows[p].assign(static_cast<size_t>(rows), true);
            options.allowedRows[p][static_cast<size_t>(dice.between(0, rows - 1))] = false;
        }
    if (dice.chance(40))
        options.minDefence = dice.between(1, 4 * (3 + options.level));
    if (dice.chance(20))
        options.minFreeSlots = dice.between(1, 6);
    for (std::optional<int>& least : options.minResistance)
        if (dice.chance(10))
            least = dice.between(-4, 2);
    return options;
}

std::string describe(const finder::SearchOptions& options)
{
    std::string text = "targets";
    for (const finder::Target& target : options.targets)
        text += " " + std::to_string(target.system) + ":" + std::to_string(target.points);
    text += " level " + std::to_string(options.level) + " weapon " + std::to_string(options.weaponSlots);
    if (options.noNegativeSkills)
        text += " no negative";
    if (options.minDefence > 0)
        text += " defence >= " + std::to_string(options.minDefence);
    if (options.minFreeSlots > 0)
        text += " free >= " + std::to_string(options.minFreeSlots);
    return text;
}

struct Tally {
    int withGroups = 0;
    int folding = 0; // searches with a group of more than one set
    int cutByDefence = 0; // a group with fewer sets than its classes' tuples
    int guarded = 0; // no negative skills tracking systems besides the targets
};

void compareGroupsWithReference(std::uint64_t first, std::uint64_t last, Tally& tally)
{
    for (std::uint64_t seed = first; seed <= last; ++seed) {
        Dice dice(seed);
        const auto catalogue = testing::loadedCatalogue(lookAlikeCatalogue(dice));
        const finder::SearchOptions options = lookAlikeOptions(dice, *catalogue);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + describe(options));

        const std::vector<int> systems = finder::trackedSystems(*catalogue, options);
        testing::ReferenceFinder reference(*catalogue, options);
        std::string fault;
        const std::vector<testing::ReferenceGroup> expected = reference.groups(systems, fault);
        EXPECT_EQ(fault, "") << "a group's sets qualify apart";

        const finder::FoldedSets folded = finder::foldSets(*catalogue, options);
        EXPECT_FALSE(folded.stopped());
        EXPECT_EQ(folded.groupCount(), expected.size());
        const std::vector<finder::FoundSet> best = testing::listAll(folded.bestSets());
        ASSERT_EQ(best.size(), expected.size());
        std::uint64_t sets = 0;
        for (size_t i = 0; i < best.size(); ++i) {
            SCOPED_TRACE("group " + std::to_string(i));
            EXPECT_EQ(best[i].rows, expected[i].best.rows);
            EXPECT_EQ(best[i].defence, expected[i].best.defence);
            const finder::SetGroup group = folded.group(best[i]);
            EXPECT_EQ(group.sets, expected[i].sets);
            EXPECT_EQ(group.pieces, expected[i].pieces);
            sets += group.sets;
            std::uint64_t tuples = 1;
            for (int pieces : group.pieces)
                tuples *= static_cast<std::uint64_t>(pieces);
            tally.folding += group.sets > 1 ? 1 : 0;
            tally.cutByDefence += group.sets < tuples ? 1 : 0;
            // Opening the group lists its sets, the best first (the first few groups and the last).
            if (i >= 3 && i + 1 != best.size())
                continue;
            const finder::SearchResult members = finder::findSets(*catalogue, folded.groupOptions(best[i]));
            EXPECT_EQ(members.count(), group.sets);
            const std::vector<finder::FoundSet> listed = testing::listAll(members);
            ASSERT_FALSE(listed.empty());
            EXPECT_EQ(listed.front().rows, best[i].rows);
            EXPECT_EQ(listed.front().decorations, best[i].decorations);
        }
        EXPECT_EQ(sets, finder::findSets(*catalogue, options).count());
        tally.withGroups += expected.empty() ? 0 : 1;
        tally.guarded += systems.size() > options.targets.size() ? 1 : 0;
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST(GroupsAgainstReference, CountOrderBestSetsAndSizesAgreeOnLookAlikeCatalogues)
{
    Tally tally;
    compareGroupsWithReference(1, 150, tally);
    // Not trivial: groups fold many sets, a least defence cuts some, guards split classes.
    EXPECT_GT(tally.withGroups, 80);
    EXPECT_GT(tally.folding, 200);
    EXPECT_GT(tally.cutByDefence, 10);
    EXPECT_GT(tally.guarded, 20);
}

// Rows alike for one search are told apart by another: a guarded system's penalty splits them only
// with no negative skills, a resistance only where a least one is asked.
TEST(Groups, WhatMakesRowsAlikeFollowsTheSearch)
{
    std::vector<CatalogueRow> rows;
    for (BodyPart part : AllParts)
        rows.push_back(testing::piece(part, "a", 5, 1).skill(31, 2));
    // Two more heads like the first for the targets; one drags 32 down, one resists fire.
    rows.push_back(testing::piece(BodyPart::Head, "b", 5, 1).skill(31, 2).skill(32, -8));
    rows.push_back(testing::piece(BodyPart::Head, "c", 4, 1).skill(31, 2).resistance(0, 3));
    const auto catalogue = testing::loadedCatalogue(rows);
    // Columns: no negative skills, a least fire resistance; heads a class holds with the first.
    struct Case {
        bool noNegative;
        bool fire;
        int alike; // heads in the best group (no piece, row 0, is a class of its own)
    };
    for (const Case& c : { Case { false, false, 3 }, Case { true, false, 2 }, Case { false, true, 2 },
             Case { true, true, 1 } }) {
        SCOPED_TRACE(std::to_string(c.noNegative) + " " + std::to_string(c.fire));
        finder::SearchOptions options;
        options.targets = { { 31, 10 } };
        options.level = 1;
        options.noNegativeSkills = c.noNegative;
        if (c.fire)
            options.minResistance[0] = -10;
        const finder::FoldedSets folded = finder::foldSets(*catalogue, options);
        finder::SearchResult::Stream stream = folded.bestSets().stream();
        finder::FoundSet best;
        ASSERT_TRUE(stream.next(best));
        EXPECT_EQ(best.rows[0], 1); // the highest defence, the first row among equals
        EXPECT_EQ(folded.group(best).pieces[0], c.alike);
        EXPECT_EQ(folded.group(best).sets, static_cast<std::uint64_t>(c.alike));
    }
}

} // namespace
} // namespace varn
