#pragma once

// The sets in another order than by defence: by an element's resistance sum, then by defence,
// then by rows as the finder breaks ties. A set's resistance to an element is a sum over its
// pieces, as its defence is, so one number per piece carries both: the resistance in the high
// digits, the defence in the low ones (keyedCatalogue). The ordinary search on a catalogue whose
// pieces have that number as their defence at the level counts the same sets (defence is no part of
// whether a set qualifies when no least defence is asked) and lists them in the new order; each set
// gets its real defence back as it is handed out. The count by prefixes takes such defences (they
// pass the count over sums' bound of 8000, which leaves it to the other count); a least defence
// cannot be asked together with this order, since the search's defence is then the key.

#include <cstdint>
#include <memory>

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

} // namespace varn::finder::VARN_FINDER_BUILD
