#pragma once

// What the set finder window and the command-line tool share between the conditions a player sets
// and the answer shown: the search options for the conditions, the search policy (the sets, or
// the closest ones and how far each target gets when none qualifies), the words for a failed
// search, and an early first page that the window can show before the whole answer is counted.
// No toolkit; the window's runner (window/finder_search_runner.h) runs these off its thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "finder/finder.h"
#include "finder/listing/groups.h"
#include "finder/listing/orders.h"
#include "window/set_finder_choices.h"

namespace varn {

// The options for `conditions` without the rows each part may use.
finder::SearchOptions searchOptionsOf(const FinderConditions& conditions);

// The options for `conditions` with the rows their piece rules allow, or the lines (UTF-8) that
// say why the rules cannot be met; the search must not run then.
struct PreparedSearch {
    std::optional<finder::SearchOptions> options;
    std::vector<std::string> problems;
};
PreparedSearch prepareSearch(const GameCatalogue& catalogue, const FinderConditions& conditions);

// What to ask when no set meets the targets.
struct SearchPolicy {
    bool closest = true; // list the closest sets instead
    bool reach = true; // and for each target, the most points it reaches while the others stay
};

// Other readings of an answer, asked when sets meet the targets, each a search of its own.
struct AnswerReading {
    bool fold = false; // the sets folded into groups of look-alikes (finder/listing/groups.h)
    std::optional<int> resistanceOrder; // the sets by this element's resistance sum (0 fire..4 ice)
    // The sets by blocks of their placement: the free slots it leaves (most first), or the
    // decorations it holds (fewest first, each set with the placement holding the fewest).
    std::optional<finder::BlockKey> blockOrder;
};

// The sets found; when none meets the targets under `closest`, the closest sets with their
// shortfall (see finder::ClosestSets) and, under `reach`, per target the most points it reaches
// (see finder::maxReachablePoints; cut short when stopped).
// The readings asked (AnswerReading) fill `groups`, `byResistance` and `byBlocks`, unless no
// set meets the targets, a least defence leaves the resistance order out (its keys would misread
// it), or the search was stopped. An order by blocks is searches of its own as long as several
// counts: `ordering(total, fraction)` tells how far they are, the answer's `total` sets being
// counted.
struct SearchAnswer {
    finder::SearchResult result;
    int shortfall = 0;
    std::vector<int> reachable;
    std::shared_ptr<const finder::FoldedSets> groups;
    std::shared_ptr<const finder::ResistanceOrderedSets> byResistance;
    std::shared_ptr<const finder::BlockOrderedSets> byBlocks;
};

// `reaching(done, of)` is told before each target's reach is asked and once they are all done.
SearchAnswer searchAnswer(const GameCatalogue& catalogue, const finder::SearchOptions& options,
    const SearchPolicy& policy, const finder::SearchControl& control,
    const std::function<void(size_t done, size_t of)>& reaching = {}, const AnswerReading& reading = {},
    const std::function<void(std::uint64_t total, double fraction)>& ordering = {});

// Why a search could not go on, in UTF-8 for the player.
std::string searchFailureText(const finder::SearchFailed& failure);

// The sets of highest defence, found before the whole answer is counted: a search of its own with
// a least defence far above the asked one, lowered until at least `rows` sets meet it. Its sets
// are the whole answer's first ones, in the same order and with the same placements, since the
// answer is ordered by defence and a least defence only drops sets below it. Nothing when even
// the lowest probe worth making finds too few (the whole answer then comes about as soon) or when
// stopped. With no negative skills asked, the first sets come from the same search allowing them
// (finder/listing/first_sets.h), and the probes only where those hold too few. `control` gives
// the threads; its progress is not told.
std::optional<finder::SearchResult> earlyFirstPage(const GameCatalogue& catalogue,
    const finder::SearchOptions& options, std::uint64_t rows, const finder::SearchControl& control);

// The highest defence any set under `options` can have (pieces at its level), an upper bound.
std::int64_t highestPossibleDefence(const GameCatalogue& catalogue, const finder::SearchOptions& options);

} // namespace varn
