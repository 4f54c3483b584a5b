#include "window/ordered_answer.h"

#include <algorithm>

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

// The order's streams, started at a far rank or one behind and walked to a near one. A stream
// keeps the stop it was made with for the block searches of its next(), so one made under another
// flag is made again; a stopped stream stays where it stood.
class BlockPager final : public AnswerPager {
public:
    explicit BlockPager(std::shared_ptr<const finder::BlockOrderedSets> ordered)
        : ordered_(std::move(ordered))
    {
    }
    bool moveTo(std::uint64_t rank, bool& atEnd, const std::atomic<bool>& stop) override
    {
        if (rank >= ordered_->count()) {
            atEnd = true;
            return false;
        }
        if (!stream_ || streamStop_ != &stop || rank < position_ || rank - position_ > RankPager::WalkLimit) {
            // The first pages walk from the first set, with no search for the place of a rank.
            const std::uint64_t from = !stream_ && rank <= RankPager::WalkLimit ? 0 : rank;
            stream_.reset();
            finder::BlockOrderedSets::Stream there = from == 0
                ? ordered_->streamFrom(ordered_->firstKey(), stoppedBy(stop))
                : ordered_->streamAt(from, stoppedBy(stop));
            if (stop)
                return false;
            stream_.emplace(std::move(there));
            streamStop_ = &stop;
            position_ = from;
        }
        while (position_ < rank) {
            if (stop)
                return false;
            const std::uint64_t passed = stream_->skip(std::min(rank - position_, RankPager::SkipSlice));
            position_ += passed;
            if (stop)
                return false;
            if (passed == 0) {
                atEnd = true;
                return false;
            }
        }
        return true;
    }
    bool next(finder::FoundSet& set) override
    {
        if (!stream_ || !stream_->next(set))
            return false;
        ++position_;
        return true;
    }
    std::uint64_t position() const override { return position_; }
    std::optional<std::uint64_t> firstRankAtMost(std::int64_t key, const std::atomic<bool>& stop) override
    {
        // The sets of higher keys come first. The first count of a key is a search of its own;
        // later ones come from memory.
        if (key >= ordered_->firstKey())
            return 0;
        if (key < 0)
            return ordered_->count();
        const std::uint64_t rank = ordered_->countAtLeast(static_cast<int>(key) + 1, stoppedBy(stop));
        if (stop)
            return std::nullopt; // the count may be short
        // The rank is where a stream from the value starts: moving there next takes no search for
        // the place of a rank.
        finder::BlockOrderedSets::Stream from = ordered_->streamFrom(static_cast<int>(key), stoppedBy(stop));
        if (stop)
            return std::nullopt;
        stream_.reset();
        stream_.emplace(std::move(from));
        streamStop_ = &stop;
        position_ = rank;
        return rank;
    }

private:
    static finder::SearchControl stoppedBy(const std::atomic<bool>& stop)
    {
        finder::SearchControl control;
        control.stop = &stop;
        return control;
    }

    std::shared_ptr<const finder::BlockOrderedSets> ordered_;
    std::optional<finder::BlockOrderedSets::Stream> stream_;
    const std::atomic<bool>* streamStop_ = nullptr; // the flag stream_ was made with
    std::uint64_t position_ = 0; // rank of the set the stream gives next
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

OrderedAnswer::OrderedAnswer(std::shared_ptr<const finder::BlockOrderedSets> byBlocks)
    : order_(
        byBlocks->key() == finder::BlockKey::Decorations ? AnswerOrder::Decorations : AnswerOrder::FreeSlots)
    , byBlocks_(std::move(byBlocks))
{
}

std::uint64_t OrderedAnswer::count() const
{
    switch (order_) {
    case AnswerOrder::Resistance:
        return byResistance_->count();
    case AnswerOrder::FreeSlots:
    case AnswerOrder::Decorations:
        return byBlocks_->count();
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
    case AnswerOrder::FreeSlots:
    case AnswerOrder::Decorations:
        return std::make_unique<BlockPager>(byBlocks_);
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
    case AnswerOrder::FreeSlots:
    case AnswerOrder::Decorations:
        return byBlocks_->keyOf(set);
    case AnswerOrder::Defence:
        break;
    }
    return set.defence;
}

} // namespace varn
