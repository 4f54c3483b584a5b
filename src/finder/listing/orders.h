#pragma once

// The sets in other orders than by defence.
//
// By resistance: by an element's resistance sum, then by defence,
// then by rows as the finder breaks ties. A set's resistance to an element is a sum over its
// pieces, as its defence is, so one number per piece carries both: the resistance in the high
// digits, the defence in the low ones (keyedCatalogue). The ordinary search on a catalogue whose
// pieces have that number as their defence at the level counts the same sets (defence is no part of
// whether a set qualifies when no least defence is asked) and lists them in the new order; each set
// gets its real defence back as it is handed out. The count by prefixes takes such defences (they
// pass the count over sums' bound of 8000, which leaves it to the other count); a least defence
// cannot be asked together with this order, since the search's defence is then the key.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "finder/finder.h"

#include "finder/support/width.h"

namespace varn::finder::VARN_FINDER_BUILD {

struct OrderKeys; // what the keys of one search pack and how to unpack them

class ResistanceOrderedSets {
public:
    class Stream {
    public:
        // The next set with its real defence, or false after the last.
        bool next(FoundSet& set);
        std::uint64_t skip(std::uint64_t count) { return keyed_.skip(count); }

    private:
        friend class ResistanceOrderedSets;
        Stream(SearchResult::Stream keyed, std::shared_ptr<const OrderKeys> keys);
        SearchResult::Stream keyed_;
        std::shared_ptr<const OrderKeys> keys_;
    };

    std::uint64_t count() const { return keyed_.count(); }
    bool stopped() const { return keyed_.stopped(); }
    Stream stream() const;
    // From the first set whose resistance sum is at most `resistance`.
    Stream streamFrom(std::int64_t resistance) const;
    // How many sets have a resistance sum of at least `resistance`.
    std::uint64_t countAtLeast(std::int64_t resistance, SearchControl control = {}) const;
    // The set's resistance sum in the order's element.
    std::int64_t resistanceOf(const FoundSet& set) const;
    // The same sets as an ordinary result, for a pager: its sets' defences are the keys that order
    // them, keyFor(r) the highest key of a set whose resistance sum is r, and realDefence a set's own.
    const SearchResult& keyed() const { return keyed_; }
    std::int64_t keyFor(std::int64_t resistance) const;
    std::int64_t realDefence(const FoundSet& set) const;

private:
    friend ResistanceOrderedSets findSetsByResistance(
        const GameCatalogue&, const SearchOptions&, int, SearchControl);
    std::shared_ptr<const OrderKeys> keys_;
    SearchResult keyed_;
};

// The sets of findSets(catalogue, options) ordered by resistance to `element` (0 fire .. 4 ice),
// highest first, then by defence and rows as usual. Throws std::invalid_argument as findSets
// does, when `options` asks a least defence, and when the catalogue's defences and resistances
// are spread too far for the keys to fit.
ResistanceOrderedSets findSetsByResistance(
    const GameCatalogue& catalogue, const SearchOptions& options, int element, SearchControl control = {});

// Orders by blocks of a key, highest key first: the free slots a set's shown placement leaves
// (most first), or the decorations it holds (fewest first; the key is MaxDecorations less them).
// Either key reaches k or more exactly when the set qualifies under a condition raised to k: a
// least of k free slots (the placement shown takes the fewest slots a qualifying one can), or a
// most of MaxDecorations - k decorations (the placement shown, with the fewest decorations shown,
// holds the fewest a qualifying one can). So the sets with a key of at least k are an ordinary
// search S(k), and those of key k, block k, are S(k) without S(k+1), counted as the difference.
// Each S(k) lists in the finder's order and carries the same placement as the search without the
// raised condition (a least or most that holds does not change which placement is cheapest), so a
// block is S(k)'s listing with the sets of higher blocks passed over.
// 1. findSetsByFreeSlots, findSetsByDecorations (block_order): the plain search (the count); the
//    first block by bisection over whether any set reaches so high a key (anySetWithin, which ends
//    at the first set it finds), from the highest that the plain search's first sets reach; then
//    its search, and when it has fewer sets than a page, the search of a block further down,
//    which holds the blocks above it too. A search of few enough sets is listed whole (the head).
// 2. Other counts |S(k)| as they are needed, each once (OrderBlocks::atLeast).
// 3. A stream walks a block's S(k) and stops when the block's count is handed out; then the next
//    block down, until the whole count is; it searches under the control it was made with, so a
//    stop ends a block's search too.
// 4. A rank: the block from the counts, in it the defence by bisection over both searches' counts
//    at a defence, and among the sets of that defence the position by bisection over their rows
//    (streamAt).
// Only a couple of searches' results are kept at a time (each holds its memos); a block whose
// search was let go is searched again when a stream reaches it.

// The highest key of either order.
inline constexpr int MostBlockKey = MaxFreeSlots > MaxDecorations ? MaxFreeSlots : MaxDecorations;

// The key of a set holding `decorations` in the order by decorations (and, as it is its own
// inverse, the decorations of a key).
constexpr int decorationKey(int decorations)
{
    return MaxDecorations - decorations;
}

class BlockOrderedSets;
struct BlockOrderTuning;
// What the blocks of an order are of.
enum class BlockKey { FreeSlots, Decorations };
namespace detail {
struct OrderBlocks; // the key, the counts of the searches, the results kept, how to search again
BlockOrderedSets orderInBlocks(const GameCatalogue& catalogue, const SearchOptions& options,
    const SearchControl& control, const BlockOrderTuning& tuning, BlockKey key);
}

// The order's tuned numbers (support/tuning.h holds the ones it runs with); a seam for tests, whose
// small catalogues would otherwise always be taken whole. None of them changes an answer.
struct BlockOrderTuning {
    std::uint64_t headSets; // a search of at most this many sets is listed whole
    std::size_t sampleSets; // the plain search's first sets that bound the first block
    std::uint64_t walkAtMost; // a skip of more is a jump by rank
    std::uint64_t pageSets; // a smaller first block has a search further down run at once
    std::size_t searchesKept; // results kept, 1 or more
    static BlockOrderTuning chosen();
};

class BlockOrderedSets {
public:
    class Stream {
    public:
        Stream(Stream&&) noexcept;
        Stream& operator=(Stream&&) noexcept;
        ~Stream();
        // The next set in the order; false after the last. May search a block anew (SearchFailed
        // as findSets throws it), under the control the stream was made with. False as well once
        // its stop is raised, before the set or within the search: the stream then stays where it
        // was, and a later call goes on from there.
        bool next(FoundSet& set);
        // Passes over up to `count` sets; returns how many, fewer only at the end or when stopped
        // (the stream then stands after the sets passed).
        std::uint64_t skip(std::uint64_t count);

    private:
        friend class BlockOrderedSets;
        Stream(std::shared_ptr<detail::OrderBlocks> blocks, const SearchControl& control);
        // Walks block `block` from its first set, whose rank is `rank`.
        void openBlock(int block, std::uint64_t rank);
        std::shared_ptr<detail::OrderBlocks> blocks_;
        int block_ = -1; // the block walked; below the least when the stream is done
        std::uint64_t rank_ = 0; // of the next set handed out
        std::uint64_t blockEnd_ = 0; // the rank after the block's last set
        SearchResult within_; // S(block_)
        std::optional<SearchResult::Stream> walk_;
        SearchControl later_; // for the searches it runs: its maker's, without the progress
    };

    BlockOrderedSets();
    BlockKey key() const; // what the blocks are of
    std::uint64_t count() const; // the whole answer's count (= findSets(...).count())
    // True when a search was stopped: the count may then be too small, and the streams list nothing.
    bool stopped() const;
    // The streams keep `control` for the block searches their next() and skip() run later (its
    // stop must outlive them); its progress serves the call alone.
    Stream stream() const; // from the first set
    // From the first set whose key is at most `key`; may run a search, as countAtLeast does (an
    // empty stream when `control` stops it).
    Stream streamFrom(int key, SearchControl control = {}) const;
    // From the set at `rank` (an empty stream past the end, or when `control` stops it).
    Stream streamAt(std::uint64_t rank, SearchControl control = {}) const;
    // Sets whose key is at least `key` (exact); a search of its own the first time it is asked
    // (not on the GUI thread, then), unless the answer was small enough to be taken whole. 0 when
    // `control` stops that search; nothing of a stopped search is kept, so a later call searches
    // again.
    std::uint64_t countAtLeast(int key, SearchControl control = {}) const;
    // The set's key: the free slots its shown placement leaves over the pieces and the weapon (a
    // marked head, arms, waist or legs piece has none), or decorationKey of the decorations it
    // holds.
    int keyOf(const FoundSet& set) const;
    int firstKey() const; // the first set's; 0 when there is no set

private:
    friend BlockOrderedSets detail::orderInBlocks(
        const GameCatalogue&, const SearchOptions&, const SearchControl&, const BlockOrderTuning&, BlockKey);
    std::shared_ptr<detail::OrderBlocks> blocks_;
};

// The sets of findSets(catalogue, options) ordered by the free slots their shown placement leaves
// (pieces and weapon; most first), then in the finder's order. Keeps a copy of the catalogue for
// the searches it runs later. Throws as findSets does.
BlockOrderedSets findSetsByFreeSlots(
    const GameCatalogue& catalogue, const SearchOptions& options, SearchControl control = {});
BlockOrderedSets findSetsByFreeSlots(const GameCatalogue& catalogue, const SearchOptions& options,
    SearchControl control, const BlockOrderTuning& tuning);

// The sets of findSets(catalogue, options) ordered by the decorations of their shown placement,
// fewest first, then in the finder's order; each set is shown with the placement holding the
// fewest decorations (then the fewest slots), whatever `options` ask to show. Keeps a copy of the
// catalogue; throws as findSets does.
BlockOrderedSets findSetsByDecorations(
    const GameCatalogue& catalogue, const SearchOptions& options, SearchControl control = {});
BlockOrderedSets findSetsByDecorations(const GameCatalogue& catalogue, const SearchOptions& options,
    SearchControl control, const BlockOrderTuning& tuning);

// findSetsByFreeSlots or findSetsByDecorations, by `key`.
BlockOrderedSets findSetsInBlocks(
    const GameCatalogue& catalogue, const SearchOptions& options, BlockKey key, SearchControl control = {});

} // namespace varn::finder::VARN_FINDER_BUILD
