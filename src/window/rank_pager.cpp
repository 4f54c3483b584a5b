/*
 * Keeps one stream over the result together with the rank it stands at, and moves it by skipping
 * ahead or by restarting it at a defence value. The locator that finds such a value is built at
 * first need and kept for later calls.
 */
#include "window/rank_pager.h"

#include <algorithm>

namespace varn {

RankPager::RankPager(finder::SearchResult result)
    : result_(std::move(result))
    , stream_(result_.stream())
{
}

RankLocator& RankPager::locator()
{
    if (!locator_) {
        // The highest defence is read from a separate stream, so stream_ and position_ stay in
        // step.
        finder::SearchResult::Stream first = result_.stream();
        finder::FoundSet top;
        const std::int64_t highest = first.next(top) ? top.defence : 0;
        locator_.emplace(
            result_.count(), highest, [this](std::int64_t defence) -> std::optional<std::uint64_t> {
                // stop_ is read when the count runs, so each public call that uses the locator
                // sets it first.
                const std::uint64_t counted = result_.countAtLeast(defence, { stop_, {} });
                return *stop_ ? std::nullopt : std::optional(counted);
            });
    }
    return *locator_;
}

bool RankPager::moveTo(std::uint64_t rank, bool& atEnd, const std::atomic<bool>& stop)
{
    stop_ = &stop;
    // From position 500, rank 2500 is walked to and 2501 is located. Testing for a rank behind
    // first keeps the unsigned difference from wrapping.
    if (rank < position_ || rank - position_ > WalkLimit) {
        const std::optional<RankPlace> place = locator().locate(rank);
        if (!place)
            return false;
        stream_ = result_.streamFrom(place->defence);
        // The new stream starts at the first set of that defence, place->skip sets before the
        // rank; the loop below passes over those.
        position_ = rank - place->skip;
    }
    // Passed over without placing them, in slices so that a stop is seen soon.
    while (position_ < rank) {
        if (stop)
            return false;
        const std::uint64_t passed = stream_.skip(std::min(rank - position_, SkipSlice));
        if (passed == 0) {
            atEnd = true;
            return false;
        }
        position_ += passed;
    }
    return true;
}

bool RankPager::next(finder::FoundSet& set)
{
    if (!stream_.next(set))
        return false;
    ++position_;
    return true;
}

std::optional<std::uint64_t> RankPager::firstRankAtMost(std::int64_t defence, const std::atomic<bool>& stop)
{
    stop_ = &stop;
    return locator().firstRankAtMost(defence);
}

} // namespace varn
