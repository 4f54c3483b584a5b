#pragma once

// The listing: found sets in order (defence highest first, then rows smallest first) with bounded
// memory. Rows are walked head, body, arms, waist, legs inside a window of total defences, skipping
// every prefix whose best feasible completion (known from the count, or asked of the (waist, legs)
// trees) cannot reach the window; a window's sets are sorted and handed out, and its width adapts
// so that a window holds a bounded number of sets. A single defence with more sets than that is
// walked in row order, which is already the finder's order there.

#include <cstdint>
#include <memory>
#include <vector>

#include "finder/flat_table.h"
#include "finder/placement.h"
#include "finder/set_count.h"

namespace varn::finder::detail {

class ListingWalk {
public:
    ListingWalk(std::shared_ptr<const SearchSpace> space, std::shared_ptr<const CountResult> counted);

    bool next(FoundSet& set);

private:
    struct Hit {
        std::int64_t defence = 0;
        std::array<std::uint8_t, PartCount> rows {};
    };

    bool fillWindow();
    void startWalk(std::int64_t low, std::int64_t high);
    bool walkNext(Hit& hit);
    bool settleLevel(int depth);
    std::int64_t completionBound(int depth, int pieceClass);
    std::int64_t bestWaistLegs(int armsClass);
    bool leafMeets(int legsClass);
    void emit(const Hit& hit, FoundSet& set);
    const PartSpace& part(int depth) const { return space_->parts[static_cast<size_t>(depth)]; }
    const PieceClass& classAt(int depth) const
    {
        return part(depth).classes[static_cast<size_t>(classes_[static_cast<size_t>(depth)])];
    }

    std::shared_ptr<const SearchSpace> space_;
    std::shared_ptr<const CountResult> counted_;
    PlacementOracle oracle_;
    std::vector<PieceRow> legsByDefence_; // sorted by defence, then row
    std::array<std::int64_t, PartCount> leastAfter_ {}; // least defence of the parts after a depth
    std::int64_t floor_ = 0; // least total defence of any set
    std::uint64_t emitted_ = 0;

    // The window and the walk inside it.
    std::int64_t high_ = 0;
    std::int64_t low_ = 0;
    std::int64_t width_ = 1;
    std::vector<Hit> buffer_;
    size_t taken_ = 0;
    bool rowOrder_ = false; // the window holds one defence only and is walked in the finder's order
    int depth_ = -1;
    std::array<size_t, PartCount> at_ {};
    std::array<int, PartCount> classes_ {};
    std::array<std::int64_t, PartCount> defenceTo_ {};
    size_t legsEnd_ = 0;
    WidePoints beforeLegs_ {}; // head + arms + waist points

    // Best (waist, legs) defence per arms class for the current (head, body) class pair, kept for
    // recently seen pairs.
    FlatTable<1, std::uint32_t> bestWaistLegsAt_;
    std::vector<std::int64_t> bestWaistLegs_;
};

} // namespace varn::finder::detail
