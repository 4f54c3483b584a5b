#pragma once

// Paging through one answer by rank: the stream of its sets brought to any rank, near ones by
// walking and far ones, or ones behind, by counts per defence value (window/result_ranks.h), and
// the rank of the first set at or below a defence. Used from one thread at a time; every call
// gives up between two sets once `stop` is raised. No toolkit.

#include <atomic>
#include <cstdint>
#include <optional>

#include "finder/finder.h"
#include "window/ordered_answer.h"
#include "window/result_ranks.h"

namespace varn {

class RankPager final : public AnswerPager {
public:
    // A rank this far ahead of the stream is walked to; further, or behind, it is located by counts.
    static constexpr std::uint64_t WalkLimit = 2000;
    // Sets passed over between two looks at the stop flag: most go a prefix at a time, so a slice
    // takes a few milliseconds, up to about a hundred where they go one by one.
    static constexpr std::uint64_t SkipSlice = 65536;

    explicit RankPager(finder::SearchResult result);
    // The locator's counts refer back to the pager.
    RankPager(const RankPager&) = delete;
    RankPager& operator=(const RankPager&) = delete;

    // Brings the stream to `rank`; false when stopped or past the end (then `atEnd`).
    bool moveTo(std::uint64_t rank, bool& atEnd, const std::atomic<bool>& stop) override;
    // The set at the stream's rank, moving on by one; false at the end.
    bool next(finder::FoundSet& set) override;
    std::uint64_t position() const override { return position_; }
    // The rank of the first set whose defence is at most `defence` (the count when none is);
    // nothing when stopped.
    std::optional<std::uint64_t> firstRankAtMost(
        std::int64_t defence, const std::atomic<bool>& stop) override;
    const finder::SearchResult& result() const { return result_; }

private:
    RankLocator& locator();

    finder::SearchResult result_;
    finder::SearchResult::Stream stream_;
    std::uint64_t position_ = 0; // rank of the set the stream gives next
    std::optional<RankLocator> locator_;
    const std::atomic<bool>* stop_ = nullptr; // of the call under way, for the locator's counts
};

} // namespace varn
