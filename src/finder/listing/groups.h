#pragma once

// Sets folded into groups of look-alikes: sets that differ only in pieces alike for the search.
//
// Two rows of a part are alike when they have the same points in every system the search tracks
// (the targets, and with no negative skills the systems it guards: trackedSystems), the same usable
// slots at the level and the same mark, and the same resistances in the elements a least
// resistance is asked for. Whether a set qualifies then depends only on the classes of its rows,
// save a least defence, which asks the sum of their defences. So a group is a tuple of classes,
// one per part, and:
// 1. foldSets keeps one row per class (the highest defence, the smallest row among equals) and
//    runs the ordinary search on those rows alone (allowedRows): its sets are the groups' best
//    sets, in the finder's order, and its exact count is the exact number of groups (with a least
//    defence a group qualifies when its best set reaches it).
// 2. FoldedSets::group counts a group's sets: the row tuples of its classes whose defence reaches
//    the least defence, the product of the classes' sizes when none is asked.
// 3. FoldedSets::groupOptions lists them: the ordinary search allowed only the classes' rows.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "finder/finder.h"

#include "finder/support/width.h"

namespace varn::finder::VARN_FINDER_BUILD {

// The allowed rows of each part in classes of rows alike for one search.
struct RowClasses {
    struct PartClasses {
        std::vector<int> classOfRow; // by working row; -1 for a row the search may not use
        std::vector<std::vector<int>> rows; // per class, its rows ascending
        std::vector<std::vector<std::int64_t>> defences; // per class, its rows' defences, highest first
        std::vector<int> representative; // per class: highest defence, smallest row among equals
    };
    std::array<PartClasses, PartCount> parts;
};

RowClasses classifyRows(const GameCatalogue& catalogue, const SearchOptions& options);

// One group as the listing shows it beside its best set.
struct SetGroup {
    std::uint64_t sets = 0; // the sets it stands for
    std::array<int, PartCount> pieces {}; // per part, how many rows can take that place
};

class FoldedSets {
public:
    FoldedSets() = default;
    // The groups' best sets in the finder's order; its count is the number of groups.
    const SearchResult& bestSets() const { return best_; }
    std::uint64_t groupCount() const { return best_.count(); }
    bool stopped() const { return best_.stopped(); }
    // The group whose best set `best` is (a set of bestSets()).
    SetGroup group(const FoundSet& best) const;
    // The options whose search lists exactly the sets of that group, in the finder's order.
    SearchOptions groupOptions(const FoundSet& best) const;

private:
    friend FoldedSets foldSets(const GameCatalogue&, const SearchOptions&, SearchControl);
    SearchOptions options_;
    std::shared_ptr<const RowClasses> classes_;
    SearchResult best_;
};

// Throws as findSets does.
FoldedSets foldSets(const GameCatalogue& catalogue, const SearchOptions& options, SearchControl control = {});

} // namespace varn::finder::VARN_FINDER_BUILD
