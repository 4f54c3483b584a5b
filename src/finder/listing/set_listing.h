#pragma once

// The listing: found sets in order (defence highest first, then rows smallest first) with bounded
// memory. Rows are walked head, body, arms, waist, legs inside a window of total defences, skipping
// every prefix whose best completion that meets the targets (known from the count, or worked out
// for the waist) cannot reach the window; a window's sets are sorted and handed out, and its width
// adapts so that a window holds a bounded number of sets. A single defence with more sets than that
// is walked in row order, which is already the finder's order there.

#include <cstdint>
#include <memory>
#include <vector>

#include "finder/count/defence_count.h"
#include "finder/count/legs_rules.h"
#include "finder/count/prefix.h"
#include "finder/count/set_count.h"
#include "finder/placement/placement.h"
#include "finder/support/flat_table.h"

#include "finder/support/width.h"

namespace varn::finder::VARN_FINDER_BUILD::detail {

// How much a walk holds at once: sets in a window of defence, and entries in each of its memos
// before the memo starts over. Tests make both small to reach the paths large searches take.
struct ListingLimits {
    size_t windowCapacity = ListingWindowSets;
    size_t memoLimit = ListingSlotSearchMemo / KeyWidthScale;
    bool placements = true; // false: the sets' rows and defences only, no decoration placed
};

class ListingWalk {
public:
    // Sets with a defence of at most `from` and at least the search's least defence; `total` of
    // them at most, where known, so that the walk ends without looking for more.
    // `defences`, the search's, lets walks share the tables by which they pass over sets.
    ListingWalk(std::shared_ptr<const SearchSpace> space, std::shared_ptr<const CountResult> counted,
        std::int64_t from, std::uint64_t total, ListingLimits limits = {},
        std::shared_ptr<DefenceCache> defences = nullptr);

    bool next(FoundSet& set);
    // Passes over up to `count` sets without working out their placements; how many it passed.
    std::uint64_t skip(std::uint64_t count);

private:
    static_assert(CatalogueCapacity <= 256 && PartCount * 8 <= 64, "a set's rows fit a byte each in a word");
    // A set the walk found in the window: its defence and its rows (placed only when handed out).
    struct WindowSet {
        std::int64_t defence = 0;
        std::uint64_t rows = 0; // head..legs rows a byte each, head highest: ordered as the rows are
        std::uint8_t row(int depth) const
        {
            return static_cast<std::uint8_t>(rows >> (8 * (LegsDepth - depth)));
        }
    };

    bool fillWindow();
    void startWalk(std::int64_t low, std::int64_t high);
    bool walkNext(WindowSet& found);
    // From the row chosen at depth_, on to the next part's rows.
    void descend();
    // No row left at depth_: on with the next row of the part before (depth_ is -1 past the heads).
    void backUp();
    std::uint64_t passOverInRowOrder(std::uint64_t most);
    // Whether the walk may pass over sets by their number.
    bool countsByDefence();
    // Sets under the prefix chosen up to `depth` whose parts after it add exactly `defence`.
    std::uint64_t setsUnder(int depth, std::int64_t defence);
    // Moves the walk at `depth` to its next row whose set can still reach the window; false when
    // no row is left.
    bool seekRowReachingWindow(int depth);
    std::int64_t completionBound(int depth, int pieceClass, const Prefix& prefix);
    void emit(const WindowSet& found, FoundSet& set);
    const PartSpace& part(int depth) const { return space_->parts[static_cast<size_t>(depth)]; }

    std::shared_ptr<const SearchSpace> space_;
    std::shared_ptr<const CountResult> counted_;
    size_t windowCapacity_;
    bool placements_;
    PrefixRules rules_;
    SlotSearch slotSearch_;
    std::vector<PieceRow> legsByDefence_; // sorted by defence, then row
    std::array<std::int64_t, PartCount> leastAfter_ {}; // least defence of the parts after a depth
    std::int64_t floor_ = 0; // least total defence of any set
    std::uint64_t emitted_ = 0;
    std::uint64_t total_ = 0;

    // The window and the walk inside it.
    std::int64_t high_ = 0;
    std::int64_t low_ = 0;
    std::int64_t width_ = 1;
    std::vector<WindowSet> buffer_;
    size_t taken_ = 0;
    bool rowOrder_ = false; // the window holds one defence only and is walked in the finder's order
    int depth_ = -1;
    std::array<size_t, PartCount> at_ {};
    // A prefix the walk has chosen: up to the head as it is; from the body on as the kinds of sets
    // the count follows apart (SetKinds), so that what the count knows of them serves the walk. A
    // kind may have no completion.
    struct ChosenPrefix {
        Prefix open;
        std::array<Prefix, SetKinds.size()> kinds;
        std::array<bool, SetKinds.size()> alive {};
    };
    std::array<ChosenPrefix, PartCount> prefixes_ {};
    std::array<std::int64_t, PartCount> defenceTo_ {};
    size_t legsEnd_ = 0;

    // What the walk knows of each class of a part under the prefix before it: the prefix extended by
    // the class and its best completion (or, for the legs, whether the set meets the targets). Rows of a
    // class share it, and so do windows, while the prefix before stays: its version says which it is.
    struct ClassExtension {
        std::uint64_t version = 0;
        std::int64_t bestAfter = NoDefence; // best defence a completion adds; NoDefence when none meets
        ChosenPrefix prefix;
    };
    std::array<std::vector<ClassExtension>, PartCount> extensions_;
    std::array<std::uint64_t, PartCount> version_ {}; // of the prefix before each depth
    std::array<std::uint64_t, PartCount> chosenUnder_ {}; // the version a depth's class was chosen in
    std::array<int, PartCount> chosenClass_ {};
    std::uint64_t versions_ = 1;
    const ClassExtension& extensionOf(int depth, int pieceClass);

    BoundedMemo<PrefixWords, std::int64_t> bestLegs_; // by prefix up to the waist
    BoundedMemo<PrefixWords, std::int64_t> bestArms_; // by prefix up to the arms the count no longer knows
    std::shared_ptr<DefenceCache> defences_; // made when the walk first passes over sets, unless given
};

} // namespace varn::finder::VARN_FINDER_BUILD::detail
