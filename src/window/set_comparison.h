#pragma once

// The 比較 window's logic, without any toolkit: up to four pinned sets, and the table that shows
// them side by side, one column a set, one row a value (pieces with levels and decorations,
// defence and the five resistances, every activated skill, free slots, what the set still costs
// and the materials still to make), each row marked where the sets differ.
//
// A pin keeps the set as a set file does (filters, rows, levels, decorations) and the weapon's
// slots, so it means the same after any new search; the table is worked out from the catalogue's
// masters each time, under each set's own filters.

#include <optional>
#include <string>
#include <vector>

#include "evaluation/slot_rules.h"
#include "storage/set_file.h"
#include "window/owned_pieces.h"

namespace varn {

struct PinnedSet {
    StoredSet set;
    int weaponSlots = WeaponSlotCount; // the weapon's slots the set was planned for
    std::string origin; // UTF-8, where it came from: "検索 3 位", "メインウィンドウ"
};

class SetPins {
public:
    static constexpr size_t Most = 4;
    // Pins the set, or says in UTF-8 why not: four are pinned, or this very set is.
    std::optional<std::string> pin(PinnedSet set);
    void unpin(size_t index);
    const std::vector<PinnedSet>& sets() const { return sets_; }

private:
    std::vector<PinnedSet> sets_;
};

struct ComparisonRow {
    enum class Kind { Piece, Decorations, Stat, Skill, FreeSlots, Cost, Material };
    Kind kind = Kind::Piece;
    std::string label; // UTF-8
    std::vector<std::string> cells; // UTF-8, one per set
    bool differs = false; // two sets or more, and not every cell the same
};

struct Comparison {
    std::vector<std::string> headings; // UTF-8, one per set: "1 検索 3 位"
    std::vector<ComparisonRow> rows;
};

// The sets side by side. `scratch` holds the catalogue's masters; its working catalogues are
// derived anew for each set's filters. A set the catalogue cannot take shows why in its column.
Comparison compareSets(const std::vector<PinnedSet>& sets, GameCatalogue& scratch, const OwnedLevels& owned);

} // namespace varn
