#include "window/ordered_answer.h"

#include "window/rank_pager.h"

namespace varn {
namespace {

// The keyed sets paged by their keys; a key of a resistance sum is the highest such a sum can have.
class ResistancePager final : public AnswerPager {
public:
    explicit ResistancePager(std::shared_ptr<const finder::ResistanceOrderedSets> ordered)
        : ordered_(std::move(ordered))
        , keyed_(ordered_->keyed())
    {
    }
    bool moveTo(std::uint64_t rank, bool& atEnd, const std::atomic<bool>& stop) override
    {
        return keyed_.moveTo(rank, atEnd, stop);
    }
    bool next(finder::FoundSet& set) override
    {
        if (!keyed_.next(set))
            return false;
        set.defence = ordered_->realDefence(set);
        return true;
    }
    std::uint64_t position() const override { return keyed_.position(); }
    std::optional<std::uint64_t> firstRankAtMost(
        std::int64_t resistance, const std::atomic<bool>& stop) override
    {
        return keyed_.firstRankAtMost(ordered_->keyFor(resistance), stop);
    }

private:
    std::shared_ptr<const finder::ResistanceOrderedSets> ordered_;
    RankPager keyed_;
};

} // namespace

OrderedAnswer::OrderedAnswer(finder::SearchResult byDefence)
    : byDefence_(std::move(byDefence))
{
}

OrderedAnswer::OrderedAnswer(std::shared_ptr<const finder::ResistanceOrderedSets> byResistance)
    : order_(AnswerOrder::Resistance)
    , byResistance_(std::move(byResistance))
{
}

std::uint64_t OrderedAnswer::count() const
{
    switch (order_) {
    case AnswerOrder::Resistance:
        return byResistance_->count();
    case AnswerOrder::Defence:
        break;
    }
    return byDefence_.count();
}

std::unique_ptr<AnswerPager> OrderedAnswer::pager() const
{
    switch (order_) {
    case AnswerOrder::Resistance:
        return std::make_unique<ResistancePager>(byResistance_);
    case AnswerOrder::Defence:
        break;
    }
    return std::make_unique<RankPager>(byDefence_);
}

std::int64_t OrderedAnswer::keyOf(const finder::FoundSet& set) const
{
    switch (order_) {
    case AnswerOrder::Resistance:
        return byResistance_->resistanceOf(set);
    case AnswerOrder::Defence:
        break;
    }
    return set.defence;
}

} // namespace varn
