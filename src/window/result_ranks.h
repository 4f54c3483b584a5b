#pragma once

// Reaching any rank of a long ordered answer without walking the sets before it, and showing a
// window of it under a scroll bar whose range is a plain int. Toolkit-free, so the window's
// travelling through huge answers is tested alone.
//
// The answer is ordered by defence, highest first, and for every defence value d the number of
// sets with defence >= d can be counted. Rank k (0-based) lies at the highest d whose count
// exceeds k, after the count(d + 1) sets of higher defence.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace varn {

struct RankPlace {
    std::int64_t defence = 0; // the set at the rank has this defence
    std::uint64_t skip = 0; // sets of this defence that come before it
};

class RankLocator {
public:
    // The number of sets with defence >= d, or nothing when the count was stopped.
    using CountAtLeast = std::function<std::optional<std::uint64_t>(std::int64_t)>;

    // `total` sets, the first of which has defence `highest`.
    RankLocator(std::uint64_t total, std::int64_t highest, CountAtLeast count);

    // Where rank `rank` lies; nothing when it is past the end or a count was stopped.
    std::optional<RankPlace> locate(std::uint64_t rank);
    // The rank of the first set whose defence is at most `defence` (total when there is none);
    // nothing when a count was stopped.
    std::optional<std::uint64_t> firstRankAtMost(std::int64_t defence);
    // Counts asked of the finder so far; repeated values come from memory.
    int countsAsked() const { return asked_; }

private:
    std::optional<std::uint64_t> countAtLeast(std::int64_t defence);

    std::uint64_t total_;
    std::int64_t highest_;
    CountAtLeast count_;
    std::map<std::int64_t, std::uint64_t> known_;
    int asked_ = 0;
};

// The rank of the top row of a view that shows `visible` rows of `total`, as the value of a
// scroll bar running 0..maximum(). Where there are more positions than an int holds, values
// spread evenly over the ranks, so the first and last value still reach the first and last row.
class RankScroll {
public:
    RankScroll(std::uint64_t total, int visible);
    std::uint64_t lastTop() const { return lastTop_; }
    int maximum() const { return maximum_; }
    std::uint64_t topAt(int value) const;
    // The value whose top is nearest at or before `top`.
    int valueOf(std::uint64_t top) const;
    // A top row moved by `rows` (either way), kept within 0..lastTop().
    std::uint64_t moved(std::uint64_t top, std::int64_t rows) const;

private:
    std::uint64_t lastTop_ = 0;
    int maximum_ = 0;
};

} // namespace varn
