#pragma once

// One answer in the order the result table shows it, behind one face for the table's pages: its
// count, a pager that brings a stream of its sets to any rank and finds the rank of a key's value,
// and each set's key. No toolkit.
// - By defence, the finder's own order: RankPager (window/rank_pager.h) over the result, which
//   reaches a far rank from counts per defence value.
// - By a resistance sum: the same pager over the order's keyed sets, whose defences are the keys
//   (finder/listing/orders.h); each set gets its real defence back as it is handed out.
// - By free slots or by decorations: the order's own streams, which start at any rank, and its
//   exact counts per block (finder/listing/orders.h); no ordinary result holds it. Its key is
//   the block's: the free slots, or decorationKey of the decorations.
// The answer is shared between the window's thread and the table's worker; a pager is made on the
// worker and used there alone.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "finder/finder.h"
#include "finder/listing/orders.h"

namespace varn {

enum class AnswerOrder { Defence, Resistance, FreeSlots, Decorations };

// A stream of one answer's sets that goes to any rank. Every call gives up between two sets once
// `stop` is raised; next() heeds the flag of the moveTo or firstRankAtMost before it, which must
// outlive its use.
class AnswerPager {
public:
    virtual ~AnswerPager() = default;
    // Brings the stream to `rank`; false when stopped or past the end (then `atEnd`).
    virtual bool moveTo(std::uint64_t rank, bool& atEnd, const std::atomic<bool>& stop) = 0;
    // The set at the stream's rank with its real defence, moving on by one; false at the end, or
    // when stopped (the rank then stays).
    virtual bool next(finder::FoundSet& set) = 0;
    virtual std::uint64_t position() const = 0;
    // The rank of the first set whose key is at most `key` (the count when none is); nothing
    // when stopped.
    virtual std::optional<std::uint64_t> firstRankAtMost(std::int64_t key, const std::atomic<bool>& stop) = 0;
};

class OrderedAnswer {
public:
    // No sets.
    OrderedAnswer() = default;
    // An ordinary result is in the finder's order, by defence.
    OrderedAnswer(finder::SearchResult byDefence);
    explicit OrderedAnswer(std::shared_ptr<const finder::ResistanceOrderedSets> byResistance);
    explicit OrderedAnswer(std::shared_ptr<const finder::BlockOrderedSets> byBlocks);

    AnswerOrder order() const { return order_; }
    std::uint64_t count() const;
    // A pager from the first set, for one thread.
    std::unique_ptr<AnswerPager> pager() const;
    // What orders `set` (as a pager hands it out): its defence, its resistance sum, or its block's
    // key.
    std::int64_t keyOf(const finder::FoundSet& set) const;
    // The order by resistance, or nullptr for another order.
    const std::shared_ptr<const finder::ResistanceOrderedSets>& byResistance() const { return byResistance_; }
    // The order by free slots or by decorations, or nullptr for another order.
    const std::shared_ptr<const finder::BlockOrderedSets>& byBlocks() const { return byBlocks_; }

private:
    AnswerOrder order_ = AnswerOrder::Defence;
    finder::SearchResult byDefence_;
    std::shared_ptr<const finder::ResistanceOrderedSets> byResistance_;
    std::shared_ptr<const finder::BlockOrderedSets> byBlocks_;
};

} // namespace varn
