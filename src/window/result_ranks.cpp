/*
 * Finds where a rank lies by searching over defence values with a counting callback, and maps
 * ranks to an int-sized scroll range. RankLocator brackets the wanted defence, then bisects, and
 * both of its lookups go through one cache of counts. RankScroll fixes its last top row and
 * maximum when built and computes everything else from those two.
 */
#include "window/result_ranks.h"

#include <algorithm>
#include <limits>

namespace varn {
namespace {

// Products of a rank and a scroll value need more than 64 bits.
__extension__ using Wide = unsigned __int128;

} // namespace

RankLocator::RankLocator(std::uint64_t total, std::int64_t highest, CountAtLeast count)
    : total_(total)
    , highest_(highest)
    , count_(std::move(count))
{
    known_[highest_ + 1] = 0;
}

// A stopped count is not stored, so the same value is asked again next time.
std::optional<std::uint64_t> RankLocator::countAtLeast(std::int64_t defence)
{
    if (defence > highest_)
        return 0;
    if (auto known = known_.find(defence); known != known_.end())
        return known->second;
    ++asked_;
    const std::optional<std::uint64_t> counted = count_(defence);
    if (counted)
        known_[defence] = *counted;
    return counted;
}

std::optional<RankPlace> RankLocator::locate(std::uint64_t rank)
{
    if (rank >= total_)
        return std::nullopt;
    // Defences are rarely below zero: try from there, then widen downwards by doubling steps.
    std::int64_t high = highest_; // count(highest + 1) = 0 <= rank
    // Probes run 0, -1, -3, -7 and so on, each failed one lowering `high` to just below it.
    std::int64_t low = std::min<std::int64_t>(0, highest_);
    std::int64_t step = 1;
    for (;;) {
        const std::optional<std::uint64_t> counted = countAtLeast(low);
        if (!counted)
            return std::nullopt;
        if (*counted > rank)
            break;
        high = low - 1;
        if (low <= std::numeric_limits<std::int64_t>::min() / 4)
            return std::nullopt; // a count that never reaches the total: nothing to find
        low -= step;
        step *= 2;
    }
    // count(low) > rank, and count(high + 1) <= rank unless high == highest: find the highest such.
    while (low < high) {
        // Rounded up, so that `low = middle` always makes progress when the two are adjacent.
        const std::int64_t middle = low + (high - low + 1) / 2;
        const std::optional<std::uint64_t> counted = countAtLeast(middle);
        if (!counted)
            return std::nullopt;
        if (*counted > rank)
            low = middle;
        else
            high = middle - 1;
    }
    const std::optional<std::uint64_t> above = countAtLeast(low + 1);
    if (!above)
        return std::nullopt;
    return RankPlace { low, rank - *above };
}

std::optional<std::uint64_t> RankLocator::firstRankAtMost(std::int64_t defence)
{
    // Also keeps `defence + 1` below from overflowing.
    if (defence >= highest_)
        return 0;
    return countAtLeast(defence + 1);
}

RankScroll::RankScroll(std::uint64_t total, int visible)
{
    const std::uint64_t shown = static_cast<std::uint64_t>(std::max(visible, 1));
    lastTop_ = total > shown ? total - shown : 0;
    maximum_ = static_cast<int>(std::min<std::uint64_t>(lastTop_, std::numeric_limits<int>::max()));
}

std::uint64_t RankScroll::topAt(int value) const
{
    value = std::clamp(value, 0, maximum_);
    if (maximum_ == 0)
        return 0;
    return static_cast<std::uint64_t>(
        static_cast<Wide>(lastTop_) * static_cast<unsigned>(value) / static_cast<unsigned>(maximum_));
}

// The division rounds down and can land one value short, which the first loop makes up. With
// lastTop_ 4294967295 and maximum_ 2147483647, top 2 divides to 0, yet topAt(1) is 2, so the
// answer is 1.
int RankScroll::valueOf(std::uint64_t top) const
{
    top = std::min(top, lastTop_);
    if (lastTop_ == 0)
        return 0;
    // The largest value v with topAt(v) <= top.
    const auto value = static_cast<Wide>(top) * static_cast<unsigned>(maximum_) / lastTop_;
    int v = static_cast<int>(value);
    while (v < maximum_ && topAt(v + 1) <= top)
        ++v;
    while (v > 0 && topAt(v) > top)
        --v;
    return v;
}

std::uint64_t RankScroll::moved(std::uint64_t top, std::int64_t rows) const
{
    if (rows < 0) {
        // Negating after adding 1 keeps the lowest int64 value from overflowing.
        const auto back = static_cast<std::uint64_t>(-(rows + 1)) + 1;
        return top > back ? std::min(top - back, lastTop_) : 0;
    }
    const auto ahead = static_cast<std::uint64_t>(rows);
    // Compares the distance left instead of `top + ahead`, which could wrap round.
    return lastTop_ - std::min(top, lastTop_) <= ahead ? lastTop_ : top + ahead;
}

} // namespace varn
