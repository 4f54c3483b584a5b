#pragma once

// Checks shared by the finder's tests: listing a whole result, and checking a shown placement by
// building the set as the window would and running the normal evaluation.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "catalogue/decorations.h"
#include "evaluation/build_evaluation.h"
#include "finder/finder.h"
#include "support/catalogue_builder.h"

namespace varn::testing {

// Options for `targets` at level 1, where the small test catalogues keep their defence and slots.
inline finder::SearchOptions searchFor(std::vector<finder::Target> targets, int weaponSlots = 0)
{
    finder::SearchOptions options;
    options.targets = std::move(targets);
    options.level = 1;
    options.weaponSlots = weaponSlots;
    return options;
}

inline CatalogueRow piece(BodyPart part, const char* name, int defence, int slots = 0)
{
    return CatalogueRow::piece(partNameUtf8(part), name).defence(0, defence).slots(0, slots);
}

inline std::vector<finder::FoundSet> listAll(const finder::SearchResult& result)
{
    std::vector<finder::FoundSet> sets;
    finder::SearchResult::Stream stream = result.stream();
    finder::FoundSet set;
    while (stream.next(set))
        sets.push_back(set);
    return sets;
}

struct PlacementCost {
    int slots = 0;
    int decorations = 0;
};

// The slots and decorations a placement (per piece, then the weapon) takes.
inline PlacementCost costOf(const std::array<std::vector<int>, PartCount + 1>& placement)
{
    PlacementCost cost;
    for (const std::vector<int>& pool : placement) {
        cost.decorations += static_cast<int>(pool.size());
        for (int row : pool)
            cost.slots += decorationTable()[static_cast<size_t>(row)].slotSize;
    }
    return cost;
}

// Checks that the set's placement fits real slots and, evaluated as the window evaluates a loaded
// set, meets every target; returns what it costs. `working` holds the working catalogues of the
// search's filters.
inline PlacementCost expectBuildable(
    const GameCatalogue& working, const finder::SearchOptions& options, const finder::FoundSet& set)
{
    PlacementCost cost;
    const DecorationTable& table = decorationTable();
    for (size_t pool = 0; pool <= PartCount; ++pool) {
        const std::vector<int>& rows = set.decorations[pool];
        EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end())) << "pool " << pool;
        int slots = 0;
        for (int row : rows) {
            EXPECT_GE(row, 1);
            EXPECT_LT(row, DecorationCount);
            slots += table[static_cast<size_t>(row)].slotSize;
        }
        int room = options.weaponSlots;
        if (pool < PartCount) {
            const ArmorPiece& piece = working.working[pool].records[static_cast<size_t>(set.rows[pool])];
            room = std::clamp(piece.slotCount[static_cast<size_t>(options.level - 1)], 0, 3);
            if (piece.isBodyRepeat() && pool != static_cast<size_t>(partSlot(BodyPart::Body))) {
                EXPECT_TRUE(rows.empty()) << "a marked piece holds decorations, pool " << pool;
            }
        }
        EXPECT_LE(slots, room) << "pool " << pool;
        cost.slots += slots;
        cost.decorations += static_cast<int>(rows.size());
    }

    const StoredSet stored = finder::toStoredSet(options, set);
    BuildState build;
    build.parts = stored.parts;
    build.weaponSlotChoice = stored.weaponSlotChoice;
    evaluateBuild(build, working);
    std::int64_t defence = 0;
    for (size_t p = 0; p < PartCount; ++p)
        defence += build.statGrid[static_cast<size_t>(statCell(DefenceRow, static_cast<int>(p)))];
    EXPECT_EQ(defence, set.defence);
    for (const finder::Target& target : options.targets)
        EXPECT_GE(build.points(PointRow::Total)[static_cast<size_t>(target.system)], target.points)
            << "system " << target.system;
    return cost;
}

} // namespace varn::testing
