/*
 * Hands out the found sets one per call, working down through adjoining windows of total defence
 * until the counted number has been given. In each window a depth-first walk picks one row per
 * part, prunes with bounds that depend on the classes already picked, and collects hits that are
 * sorted before they are served. The walk's position and window bounds live in members so that it
 * can stop at a hit and resume later; low_ and high_ must therefore stay put until it ends.
 * Decorations are placed only for a set being handed out; the walk itself just asks whether the
 * targets can be met.
 */
#include "finder/set_listing.h"

#include <algorithm>

namespace varn::finder::detail {
namespace {

constexpr size_t WindowCapacity = size_t { 1 } << 16;
constexpr size_t RememberedBounds = size_t { 1 } << 22;
// Marks a bound not yet worked out, distinct from NoDefence, which is a remembered answer of
// "none".
constexpr std::int64_t Unknown = NoDefence + 1;
constexpr int Legs = 4;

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
    , oracle_(*space_, 1 << 18)
{
    // Sorting by defence lets walkNext cut out the legs that fit a window by binary search; the
    // row tie-break keeps legs of equal defence in row order, which a one-defence window relies
    // on.
    legsByDefence_ = part(Legs).rows;
    std::sort(legsByDefence_.begin(), legsByDefence_.end(), [](const PieceRow& a, const PieceRow& b) {
        return a.defence != b.defence ? a.defence < b.defence : a.row < b.row;
    });
    // Suffix sums from the back, the last entry staying 0. Lowest defences of 10, 12, 11, 9, 8
    // give 40, 28, 17, 8, 0 and a floor_ of 50.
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
        // Stopping at the count avoids searching the remaining lower windows for sets that do not
        // exist. high_ is still NoDefence when no head has a completion.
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
            // Here low_ equals high_, so the next window starts one defence lower.
            high_ = low_ - 1;
            continue;
        }
        if (!fillWindow())
            return false;
    }
}

// Returns true even when the window held nothing; next() then simply asks for another. False means
// that high_ has passed below the least possible total.
bool ListingWalk::fillWindow()
{
    if (high_ < floor_)
        return false;
    buffer_.clear();
    taken_ = 0;
    for (;;) {
        const std::int64_t span = high_ - floor_ + 1;
        // Keeps the window from reaching below floor_: with high_ 500 and floor_ 490, a width of
        // 16 becomes 11 and low_ is 490.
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
        // The hits kept so far are the first in row order, not the best in defence, so they cannot
        // be served. The walk restarts from the same high_ with a quarter of the width, 40
        // becoming 10.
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
    // Safe to move only now that the walk has ended. The next window adjoins this one, so no
    // defence is skipped or listed twice.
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

// Each at_ entry is the row being tried at its level. Reaching the end of a level steps back and
// advances the one above; depth_ becomes -1 once the heads run out, and later calls keep returning
// false.
bool ListingWalk::walkNext(Hit& hit)
{
    for (;;) {
        if (depth_ < 0)
            return false;
        if (depth_ == Legs) {
            while (at_[Legs] < legsEnd_) {
                // The index moves on before the test, so the next call resumes after this hit.
                const PieceRow& legs = legsByDefence_[at_[Legs]++];
                if (!leafMeets(legs.pieceClass))
                    continue;
                hit.defence = defenceTo_[Legs - 1] + legs.defence;
                for (int depth = 0; depth < Legs; ++depth)
                    hit.rows[static_cast<size_t>(depth)]
                        = static_cast<std::uint8_t>(part(depth).rows[at_[static_cast<size_t>(depth)]].row);
                hit.rows[Legs] = static_cast<std::uint8_t>(legs.row);
                return true;
            }
            depth_ = Legs - 1;
            ++at_[Legs - 1];
            continue;
        }
        if (!settleLevel(depth_)) {
            if (depth_ == 0) {
                depth_ = -1;
                return false;
            }
            --depth_;
            ++at_[static_cast<size_t>(depth_)];
            continue;
        }
        if (depth_ == Legs - 1) {
            const std::int64_t before = defenceTo_[Legs - 1];
            // With low_ 480, high_ 500 and 400 from the four earlier parts, only legs of defence
            // 80 to 100 remain, both ends included.
            const auto first = std::lower_bound(legsByDefence_.begin(), legsByDefence_.end(), low_ - before,
                [](const PieceRow& row, std::int64_t defence) { return row.defence < defence; });
            const auto last = std::upper_bound(first, legsByDefence_.end(), high_ - before,
                [](std::int64_t defence, const PieceRow& row) { return defence < row.defence; });
            at_[Legs] = static_cast<size_t>(first - legsByDefence_.begin());
            legsEnd_ = static_cast<size_t>(last - legsByDefence_.begin());
            // Body points are left out because their multiplier depends on the legs as well as the
            // waist.
            for (size_t t = 0; t < MaxTargets; ++t)
                beforeLegs_[t]
                    = std::int64_t { classAt(0).points[t] } + classAt(2).points[t] + classAt(3).points[t];
        } else {
            // An earlier visit left this index further along, so the level must start over under
            // its new prefix.
            at_[static_cast<size_t>(depth_ + 1)] = 0;
        }
        ++depth_;
    }
}

// Moves the level's index to the first row, from where it stands, that can still land in the
// window. The index stays on that row; the caller advances it when coming back.
bool ListingWalk::settleLevel(int depth)
{
    const std::vector<PieceRow>& rows = part(depth).rows;
    const std::int64_t before = depth == 0 ? 0 : defenceTo_[static_cast<size_t>(depth - 1)];
    size_t& at = at_[static_cast<size_t>(depth)];
    for (; at < rows.size(); ++at) {
        const PieceRow& row = rows[at];
        const std::int64_t defence = before + row.defence;
        // Too high even with the least of everything after: 200 before, 100 here and at least 150
        // to come exceed a high_ of 440. Later rows may have less defence, so the scan goes on.
        if (defence + leastAfter_[static_cast<size_t>(depth)] > high_)
            continue;
        const std::int64_t best = completionBound(depth, row.pieceClass);
        // NoDefence is tested by itself because it is a marker and must not enter the sum.
        if (best == NoDefence || defence + best < low_)
            continue;
        defenceTo_[static_cast<size_t>(depth)] = defence;
        classes_[static_cast<size_t>(depth)] = row.pieceClass;
        return true;
    }
    return false;
}

// The best defence the parts after `depth` can add to a set that can still meet every target,
// given the classes chosen so far and `pieceClass` at `depth`; NoDefence when none can.
std::int64_t ListingWalk::completionBound(int depth, int pieceClass)
{
    const CountResult& counted = *counted_;
    switch (depth) {
    case 0:
        return counted.headBest[static_cast<size_t>(pieceClass)];
    case 1: {
        // Pairs lie row by row per head class: head 2, body 7 and 30 body classes give index 67.
        const size_t pair = static_cast<size_t>(classes_[0] * counted.bodyClasses + pieceClass);
        if (counted.pairCount[pair] == 0)
            return NoDefence;
        return counted.pairBest[pair];
    }
    case 2:
        return bestWaistLegs(pieceClass);
    default:
        // For the waist this bound looks at defence alone; leafMeets settles whether the targets
        // can be met.
        return part(Legs).highestDefence;
    }
}

std::int64_t ListingWalk::bestWaistLegs(int armsClass)
{
    const int armsClasses = static_cast<int>(part(2).classes.size());
    const WordKey<1> key { static_cast<std::uint64_t>(classes_[0]) << 32
        | static_cast<std::uint64_t>(classes_[1]) };
    bool inserted = false;
    // Both are cleared together, since the table holds offsets into the vector. With 300 arms
    // classes, 13981 pairs fit before everything is forgotten. Clearing must precede the lookup,
    // or the new entry would be lost.
    if (bestWaistLegs_.size() + static_cast<size_t>(armsClasses) > RememberedBounds) {
        bestWaistLegsAt_.clear();
        bestWaistLegs_.clear();
    }
    std::uint32_t& base = bestWaistLegsAt_.findOrInsert(key, inserted);
    if (inserted) {
        base = static_cast<std::uint32_t>(bestWaistLegs_.size());
        bestWaistLegs_.resize(bestWaistLegs_.size() + static_cast<size_t>(armsClasses), Unknown);
    }
    std::int64_t& best = bestWaistLegs_[base + static_cast<size_t>(armsClass)];
    if (best != Unknown)
        return best;

    const PieceClass& head = classAt(0);
    const PieceClass& body = classAt(1);
    const PieceClass& arms = part(2).classes[static_cast<size_t>(armsClass)];
    std::int64_t found = NoDefence;
    for (const SumGroup& group : counted_->waistLegs) {
        WidePoints base3 {};
        for (size_t t = 0; t < MaxTargets; ++t)
            base3[t] = std::int64_t { head.points[t] } + arms.points[t]
                + std::int64_t { group.multiplier } * body.points[t];
        // A (waist, legs) group's pools are sorted with the unused 0 first.
        const int plan
            = planKey({ head.pool, body.pool, arms.pool, group.pools[1], group.pools[2], space_->weaponPool },
                group.multiplier);
        // The best so far is handed to each group's search and replaced by its result. The points
        // are summed into a fresh copy for each question, so one trial does not leak into the
        // next.
        found = group.tree.bestDefence(
            [&](const Points& rest) {
                WidePoints sum = base3;
                for (size_t t = 0; t < MaxTargets; ++t)
                    sum[t] += rest[t];
                return oracle_.canMeet(sum, plan);
            },
            found);
    }
    // NoDefence is stored too, so a hopeless combination is not searched again.
    best = found;
    return found;
}

// The exact test for a complete set, where the multiplier is finally known: 5 points before the
// legs, 4 from the legs and a body of 3 counted twice make 15.
bool ListingWalk::leafMeets(int legsClass)
{
    const PieceClass& body = classAt(1);
    const PieceClass& waist = classAt(3);
    const PieceClass& legs = part(Legs).classes[static_cast<size_t>(legsClass)];
    const int multiplier = bodyMultiplier(waist, legs);
    WidePoints sum = beforeLegs_;
    for (size_t t = 0; t < MaxTargets; ++t)
        sum[t] += legs.points[t] + std::int64_t { multiplier } * body.points[t];
    const int plan
        = planKey({ classAt(0).pool, body.pool, classAt(2).pool, waist.pool, legs.pool, space_->weaponPool },
            multiplier);
    return oracle_.canMeet(sum, plan);
}

// Classes are looked up again from the hit's rows because classes_ describes where the walk stands
// now, which for a buffered hit is usually elsewhere.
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
    // Runs one past the parts to take in the weapon's pool. Assigning replaces whatever a reused
    // `set` held, and only the first `count` rows of a filling are in use.
    for (size_t pool = 0; pool <= PartCount; ++pool) {
        const PoolFilling& filling = *placement.filling[pool];
        set.decorations[pool].assign(filling.rows.begin(), filling.rows.begin() + filling.count);
    }
}

} // namespace varn::finder::detail
