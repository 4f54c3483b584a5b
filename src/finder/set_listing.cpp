#include "finder/set_listing.h"

#include <algorithm>

namespace varn::finder::detail {
namespace {

constexpr size_t WindowCapacity = size_t { 1 } << 16;

bool finderOrder(const std::array<std::uint8_t, PartCount>& a, std::int64_t defenceA,
    const std::array<std::uint8_t, PartCount>& b, std::int64_t defenceB)
{
    if (defenceA != defenceB)
        return defenceA > defenceB;
    return a < b;
}

} // namespace

ListingWalk::ListingWalk(std::shared_ptr<const SearchSpace> space, std::shared_ptr<const CountResult> counted)
    : space_(std::move(space))
    , counted_(std::move(counted))
    , rules_(*space_)
    , oracle_(*space_, 1 << 18)
    , bestLegs_(1 << 18)
    , legs_(1 << 18)
{
    legsByDefence_ = part(LegsDepth).rows;
    std::sort(legsByDefence_.begin(), legsByDefence_.end(), [](const PieceRow& a, const PieceRow& b) {
        return a.defence != b.defence ? a.defence < b.defence : a.row < b.row;
    });
    for (int depth = PartCount - 2; depth >= 0; --depth)
        leastAfter_[static_cast<size_t>(depth)]
            = leastAfter_[static_cast<size_t>(depth + 1)] + part(depth + 1).lowestDefence;
    floor_ = leastAfter_[0] + part(0).lowestDefence;

    // The walk starts at the best defence any found set has.
    high_ = NoDefence;
    for (const PieceRow& head : part(0).rows) {
        const std::int64_t best = counted_->headBest[static_cast<size_t>(head.pieceClass)];
        if (best != NoDefence)
            high_ = std::max(high_, head.defence + best);
    }
}

bool ListingWalk::next(FoundSet& set)
{
    for (;;) {
        if (emitted_ >= counted_->count || high_ == NoDefence)
            return false;
        if (taken_ < buffer_.size()) {
            emit(buffer_[taken_++], set);
            return true;
        }
        if (rowOrder_) {
            Hit hit;
            if (walkNext(hit)) {
                emit(hit, set);
                return true;
            }
            rowOrder_ = false;
            high_ = low_ - 1;
            continue;
        }
        if (!fillWindow())
            return false;
    }
}

bool ListingWalk::fillWindow()
{
    if (high_ < floor_)
        return false;
    buffer_.clear();
    taken_ = 0;
    for (;;) {
        const std::int64_t span = high_ - floor_ + 1;
        width_ = std::clamp<std::int64_t>(width_, 1, span);
        startWalk(high_ - width_ + 1, high_);
        Hit hit;
        bool full = false;
        while (walkNext(hit)) {
            buffer_.push_back(hit);
            if (buffer_.size() >= WindowCapacity) {
                full = true;
                break;
            }
        }
        if (!full)
            break;
        if (width_ == 1) {
            // One defence, walked in row order: what the buffer holds comes first, the walk goes on.
            rowOrder_ = true;
            return true;
        }
        buffer_.clear();
        width_ = std::max<std::int64_t>(1, width_ / 4);
    }
    std::sort(buffer_.begin(), buffer_.end(),
        [](const Hit& a, const Hit& b) { return finderOrder(a.rows, a.defence, b.rows, b.defence); });
    // Aim at a window that holds a good part of the buffer.
    if (buffer_.size() < WindowCapacity / 8)
        width_ = buffer_.empty() ? width_ * 4 : width_ * 2;
    else if (buffer_.size() > WindowCapacity / 2)
        width_ = std::max<std::int64_t>(1, width_ / 2);
    high_ = low_ - 1;
    return true;
}

void ListingWalk::startWalk(std::int64_t low, std::int64_t high)
{
    low_ = low;
    high_ = high;
    depth_ = 0;
    at_.fill(0);
}

bool ListingWalk::walkNext(Hit& hit)
{
    for (;;) {
        if (depth_ < 0)
            return false;
        if (depth_ == LegsDepth) {
            const Prefix& upToWaist = prefixes_[WaistDepth];
            while (at_[LegsDepth] < legsEnd_) {
                const PieceRow& legs = legsByDefence_[at_[LegsDepth]++];
                if (!rules_.meets(upToWaist, legs.pieceClass, oracle_))
                    continue;
                hit.defence = defenceTo_[WaistDepth] + legs.defence;
                for (int depth = HeadDepth; depth < LegsDepth; ++depth)
                    hit.rows[static_cast<size_t>(depth)]
                        = static_cast<std::uint8_t>(part(depth).rows[at_[static_cast<size_t>(depth)]].row);
                hit.rows[LegsDepth] = static_cast<std::uint8_t>(legs.row);
                return true;
            }
            depth_ = WaistDepth;
            ++at_[WaistDepth];
            continue;
        }
        if (!settleLevel(depth_)) {
            if (depth_ == HeadDepth) {
                depth_ = -1;
                return false;
            }
            --depth_;
            ++at_[static_cast<size_t>(depth_)];
            continue;
        }
        if (depth_ == WaistDepth) {
            const std::int64_t before = defenceTo_[WaistDepth];
            const auto first = std::lower_bound(legsByDefence_.begin(), legsByDefence_.end(), low_ - before,
                [](const PieceRow& row, std::int64_t defence) { return row.defence < defence; });
            const auto last = std::upper_bound(first, legsByDefence_.end(), high_ - before,
                [](std::int64_t defence, const PieceRow& row) { return defence < row.defence; });
            at_[LegsDepth] = static_cast<size_t>(first - legsByDefence_.begin());
            legsEnd_ = static_cast<size_t>(last - legsByDefence_.begin());
        } else {
            at_[static_cast<size_t>(depth_ + 1)] = 0;
        }
        ++depth_;
    }
}

bool ListingWalk::settleLevel(int depth)
{
    const std::vector<PieceRow>& rows = part(depth).rows;
    const std::int64_t before = depth == HeadDepth ? 0 : defenceTo_[static_cast<size_t>(depth - 1)];
    const Prefix parent = depth == HeadDepth ? Prefix {} : prefixes_[static_cast<size_t>(depth - 1)];
    size_t& at = at_[static_cast<size_t>(depth)];
    for (; at < rows.size(); ++at) {
        const PieceRow& row = rows[at];
        const std::int64_t defence = before + row.defence;
        if (defence + leastAfter_[static_cast<size_t>(depth)] > high_)
            continue;
        Prefix& prefix = prefixes_[static_cast<size_t>(depth)];
        if (!rules_.extend(parent, row.pieceClass, prefix))
            continue;
        const std::int64_t best = completionBound(depth, prefix);
        if (best == NoDefence || defence + best < low_)
            continue;
        defenceTo_[static_cast<size_t>(depth)] = defence;
        return true;
    }
    return false;
}

// The best defence the parts after the prefix can add to a set that meets every target; NoDefence
// when none can.
std::int64_t ListingWalk::completionBound(int depth, const Prefix& prefix)
{
    if (prefix.certain)
        return rules_.allAfter(depth).bestDefence;
    const CountResult& counted = *counted_;
    const size_t headClass = static_cast<size_t>(part(HeadDepth).rows[at_[HeadDepth]].pieceClass);
    switch (depth) {
    case HeadDepth:
        return counted.headBest[headClass];
    case BodyDepth: {
        const Completion& after = counted.pairs[headClass * static_cast<size_t>(counted.bodyClasses)
            + static_cast<size_t>(prefix.bodyClass)];
        return after.count > 0 ? after.bestDefence : NoDefence;
    }
    case ArmsDepth: {
        const Completion after = counted.afterArmsOf(rules_.key(prefix), prefix.bodyClass);
        return after.count > 0 ? after.bestDefence : NoDefence;
    }
    default: {
        const PrefixKey key = rules_.key(prefix);
        if (const std::int64_t* known = bestLegs_.find(key))
            return *known;
        const Completion after = rules_.legsCompletion(prefix, oracle_, legs_);
        const std::int64_t best = after.count > 0 ? after.bestDefence : NoDefence;
        bestLegs_.store(key, best);
        return best;
    }
    }
}

void ListingWalk::emit(const Hit& hit, FoundSet& set)
{
    ++emitted_;
    set.defence = hit.defence;
    std::array<const PieceClass*, PartCount> chosen {};
    PoolSizes sizes {};
    for (int p = 0; p < PartCount; ++p) {
        const size_t at = static_cast<size_t>(p);
        set.rows[at] = hit.rows[at];
        const PartSpace& space = part(p);
        chosen[at] = &space.classes[static_cast<size_t>(space.classOfRow[hit.rows[at]])];
        sizes[at] = chosen[at]->pool;
    }
    sizes[Weapon] = space_->weaponPool;
    const int multiplier = bodyMultiplier(*chosen[3], *chosen[4]);
    WidePoints sum {};
    for (size_t t = 0; t < MaxTargets; ++t)
        for (int p = 0; p < PartCount; ++p)
            sum[t] += std::int64_t { p == 1 ? multiplier : 1 } * chosen[static_cast<size_t>(p)]->points[t];
    const Placement placement = oracle_.place(sum, sizes, multiplier);
    for (size_t pool = 0; pool <= PartCount; ++pool) {
        const PoolFilling& filling = *placement.filling[pool];
        set.decorations[pool].assign(filling.rows.begin(), filling.rows.begin() + filling.count);
    }
}

} // namespace varn::finder::detail
