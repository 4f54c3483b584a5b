/*
 * Grows a set one part at a time from the head to the legs, dropping a start that no later choice
 * can save and telling which legs finish one that survives. The constructor works out, once, what
 * the parts after each depth can add; the other methods only read those tables. extend adds a
 * piece, tests bounds and clamps sums, so that starts with the same future get the same key. The
 * body's points stay out of the prefix's sum until the legs are known, because a marked waist or
 * legs piece counts the body again. The legs methods then add it with its multiplier and put the
 * exact question to the placement oracle.
 */
#include "finder/prefix.h"

#include <algorithm>
#include <cstring>

namespace varn::finder::detail {
namespace {

// Slot counts per target are sums of shares (doubles); comparisons with them keep this slack.
constexpr double SlotMargin = 1e-6;

} // namespace

// The piece's points plus what its own slot pool could hold, as one number on the scale of
// poolWorth, so that pieces and decorations can be added up in one bound.
double PrefixRules::worthOf(const PieceClass& piece) const
{
    return space_.decorations.worth(piece.points, space_.targetCount)
        + space_.decorations.poolWorth[static_cast<size_t>(piece.pool)];
}

// Depths are filled from the legs backwards, since each entry is built from the one after it. The
// group, part and body tables that follow do not depend on those entries.
PrefixRules::PrefixRules(const SearchSpace& space)
    : space_(space)
{
    // After the legs nothing is left to choose: one way to finish, adding no defence. The count
    // must be 1, as the products below start from it.
    allAfter_[LegsDepth] = Completion { 1, 0 };
    for (int depth = WaistDepth; depth >= HeadDepth; --depth) {
        const PartSpace& next = part(depth + 1);
        const size_t at = static_cast<size_t>(depth);
        restLowest_[at] = restLowest_[at + 1];
        restHighest_[at] = restHighest_[at + 1];
        // The body is left out of the point ranges because it may count up to three times; extend
        // adds its range separately. Its rows and defence still enter the completions below.
        if (depth + 1 != BodyDepth)
            for (size_t t = 0; t < MaxTargets; ++t) {
                restLowest_[at][t] += next.lowestPoints[t];
                restHighest_[at][t] += next.highestPoints[t];
            }
        // Every row of the next part goes with every completion after it: 5 legs rows and 4 waist
        // rows give 20 completions after the arms.
        allAfter_[at].count = allAfter_[at + 1].count * next.rows.size();
        allAfter_[at].bestDefence = allAfter_[at + 1].bestDefence + next.highestDefence;
    }
    const std::vector<PieceClass>& legs = part(LegsDepth).classes;
    for (size_t c = 0; c < legs.size(); ++c) {
        const PieceClass& piece = legs[c];
        // Legs classes that share pool, mark and resistances lead to the same plan, multiplier and
        // resistance check, so one test of those serves the whole group and only the points differ
        // inside it.
        auto group = std::find_if(legsGroups_.begin(), legsGroups_.end(), [&](const LegsGroup& g) {
            return g.pool == piece.pool && g.repeatsBody == piece.repeatsBody
                && g.resistance == piece.resistance;
        });
        if (group == legsGroups_.end())
            group = legsGroups_.insert(legsGroups_.end(),
                LegsGroup { piece.pool, piece.repeatsBody, piece.resistance, piece.points, piece.points, {},
                    0, NoDefence });
        group->classes.push_back(static_cast<int>(c));
        group->rows += piece.size;
        group->bestDefence = std::max(group->bestDefence, piece.bestDefence);
        for (size_t t = 0; t < MaxTargets; ++t) {
            // Taken per target, so the lowest and highest points may belong to no single class:
            // points (2, 0) and (0, 3) give a lowest of (0, 0) and a highest of (2, 3).
            group->lowest[t] = std::min(group->lowest[t], piece.points[t]);
            group->highest[t] = std::max(group->highest[t], piece.points[t]);
        }
    }
    for (int depth = HeadDepth; depth <= LegsDepth; ++depth)
        for (const PieceClass& piece : part(depth).classes) {
            // A repeating piece is worth one more body, which depends on the body chosen, so it is
            // only flagged here and priced in worthToCome.
            if (piece.repeatsBody)
                hasRepeater_[static_cast<size_t>(depth)] = true;
            else
                partWorth_[static_cast<size_t>(depth)]
                    = std::max(partWorth_[static_cast<size_t>(depth)], worthOf(piece));
        }
    const PartSpace& body = part(BodyDepth);
    for (const PieceClass& piece : body.classes) {
        bodyWorth_.push_back(worthOf(piece));
        anyBodyWorth_ = std::max(anyBodyWorth_, bodyWorth_.back());
    }
    for (size_t t = 0; t < MaxTargets; ++t) {
        const std::int64_t low = body.lowestPoints[t];
        const std::int64_t high = body.highestPoints[t];
        // The multiplier that gives the extreme depends on the sign: with up to 3 times, a low of
        // 4 stays 4, but a low of -2 becomes -6. The high end works the other way round.
        anyBodyLowest_[t] = std::min(low, MostBodyMultiplier * low);
        anyBodyHighest_[t] = std::max(high, MostBodyMultiplier * high);
    }
}

// Writes the longer prefix to `to` and returns false when no completion can meet the needs; `to`
// is then only partly filled and must not be used. The tests are bounds, so true does not promise
// that a completion exists, unless allCompletionsMeet is set.
bool PrefixRules::extend(const Prefix& from, int pieceClass, Prefix& to) const
{
    const int depth = from.depth + 1;
    const PieceClass& piece = part(depth).classes[static_cast<size_t>(pieceClass)];
    to = from;
    to.depth = depth;
    if (depth == BodyDepth) {
        // Only the class is kept: how often the body's points and pool count is settled by the
        // waist and legs.
        to.bodyClass = pieceClass;
    } else if (piece.pool > 0) {
        ++to.poolsOfSize[static_cast<size_t>(piece.pool)];
    }
    if (depth == WaistDepth)
        to.waistRepeats = piece.repeatsBody;
    // From here on sums and resistances are no longer updated, only depth, body class, pools and
    // the waist mark. Code that gets such a prefix has to look at the flag before it trusts the
    // sums.
    if (from.allCompletionsMeet)
        return true;

    // Resistances: out when the most the rest adds falls short, clamped where the least does.
    int resistancesCapped = 0;
    for (size_t c = 0; c < static_cast<size_t>(space_.resistanceCount); ++c) {
        const size_t at = static_cast<size_t>(depth);
        const std::int32_t sum = from.resistance[c] + piece.resistance[c];
        if (sum + space_.resistanceRestHigh[at][c] < space_.resistanceNeed[c])
            return false;
        // At or above the cap even the weakest remaining parts reach the need. With a need of 20
        // and a rest of at least 3, the cap is 17, and sums of 17 and 25 are both kept as 17.
        const std::int32_t cap = space_.resistanceNeed[c] - space_.resistanceRestLow[at][c];
        to.resistance[c] = std::min(sum, cap);
        resistancesCapped += sum >= cap ? 1 : 0;
    }

    // What the body adds, as far as it is known: any class with any multiplier before the body is
    // chosen, then its class with the multipliers the waist and legs still allow.
    const int fewestTimes
        = depth == WaistDepth ? bodyMultiplier(to.waistRepeats, false) : bodyMultiplier(false, false);
    const int mostTimes = depth == WaistDepth ? bodyMultiplier(to.waistRepeats, true) : MostBodyMultiplier;
    WidePoints bodyLowest = anyBodyLowest_;
    WidePoints bodyHighest = anyBodyHighest_;
    if (to.bodyClass >= 0) {
        const Points& body = part(BodyDepth).classes[static_cast<size_t>(to.bodyClass)].points;
        for (size_t t = 0; t < MaxTargets; ++t) {
            // Both ends are tried because body points can be negative: -2 counted 1 to 3 times
            // ranges from -6 to -2.
            bodyLowest[t] = std::min<std::int64_t>(
                std::int64_t { fewestTimes } * body[t], std::int64_t { mostTimes } * body[t]);
            bodyHighest[t] = std::max<std::int64_t>(
                std::int64_t { fewestTimes } * body[t], std::int64_t { mostTimes } * body[t]);
        }
    }
    // The most decorations can still add, and what they can be worth: the pools known so far, the
    // largest pools for the parts to come, the body's counted as often as it may count.
    const DecorationChoice& decorations = space_.decorations;
    const int bodyPool
        = to.bodyClass >= 0 ? part(BodyDepth).classes[static_cast<size_t>(to.bodyClass)].pool : MaxPool;
    // A body still to come is taken off here because its pool is counted below with mostTimes;
    // otherwise it would count once too often.
    const int partsToCome = LegsDepth - depth - (depth < BodyDepth ? 1 : 0);
    double worth = partsToCome * decorations.poolWorth[MaxPool]
        + decorations.poolWorth[static_cast<size_t>(space_.weaponPool)]
        + mostTimes * decorations.poolWorth[static_cast<size_t>(bodyPool)];
    int slots = partsToCome * MaxPool + space_.weaponPool + mostTimes * bodyPool;
    WidePoints decorated {};
    for (size_t t = 0; t < MaxTargets; ++t)
        decorated[t] = std::int64_t { partsToCome } * decorations.highest[MaxPool][t]
            + decorations.highest[static_cast<size_t>(space_.weaponPool)][t]
            + std::int64_t { mostTimes } * decorations.highest[static_cast<size_t>(bodyPool)][t];
    // These are the pools of the pieces chosen so far, the new one included. The body's and the
    // weapon's pools are not among them and were added above.
    for (int size = 1; size <= MaxPool; ++size) {
        const int pools = to.poolsOfSize[static_cast<size_t>(size)];
        worth += pools * decorations.poolWorth[static_cast<size_t>(size)];
        slots += pools * size;
        for (size_t t = 0; t < MaxTargets; ++t)
            decorated[t] += std::int64_t { pools } * decorations.highest[static_cast<size_t>(size)][t];
    }

    const size_t at = static_cast<size_t>(depth);
    WidePoints missing {};
    int capped = 0;
    std::int64_t beyond = 0; // what even the best pieces and decorations leave missing
    for (size_t t = 0; t < static_cast<size_t>(space_.targetCount); ++t) {
        std::int64_t sum = from.sum[t];
        if (depth != BodyDepth)
            sum += piece.points[t];
        // Assumes the best points of every later part in each target at once, which perhaps no
        // single choice gives. The bound can therefore keep a hopeless prefix but not lose a good
        // one.
        missing[t] = space_.need[t] - (sum + restHighest_[at][t] + bodyHighest[t]);
        // The slack is shared by all targets, so shortfalls add up: with a slack of 1, two targets
        // each 1 short are out. A surplus counts as 0 and cannot pay for another target.
        beyond += std::max<std::int64_t>(missing[t] - decorated[t], 0);
        if (beyond > space_.slack)
            return false;
        // At this sum the weakest rest still ends at `high`, where every placement meets the
        // target. With high 12, a rest of at least -1 and a body of at least 3, the cap is 10. A
        // sum once clamped stays at the cap in later steps, since each piece adds at least its
        // part's lowest and the body's lowest only rises as more is known.
        const std::int64_t cap = space_.high[t] - restLowest_[at][t] - bodyLowest[t];
        if (sum >= cap) {
            sum = cap;
            ++capped;
        }
        to.sum[t] = static_cast<std::int32_t>(sum);
    }
    // The margin keeps rounding in the summed slot shares from dropping a set that fits exactly.
    if (!decorations.mayCover(missing, space_.targetCount, worth)
        || decorations.slotsToCover(missing, space_.targetCount) > slots + SlotMargin)
        return false;

    // The value bound: what is still missing, in slots, against what the pieces to come and the
    // slots known so far can be worth at most. It knows that one piece rarely adds to every target,
    // which the bounds per target above cannot.
    Points stillMissing {};
    for (size_t t = 0; t < static_cast<size_t>(space_.targetCount); ++t) {
        const std::int64_t sum = std::int64_t { from.sum[t] } + (depth != BodyDepth ? piece.points[t] : 0);
        // Points over the need count as 0, so a surplus in one target does not lower the total
        // worth asked for.
        stillMissing[t]
            = static_cast<std::int32_t>(std::clamp<std::int64_t>(space_.need[t] - sum, 0, PointBound));
    }
    const double bodyWorth
        = to.bodyClass >= 0 ? bodyWorth_[static_cast<size_t>(to.bodyClass)] : anyBodyWorth_;
    // The body is not in the sum at any depth, so its whole worth stands on the other side. The
    // small constant absorbs rounding where both sides are equal.
    if (decorations.worth(stillMissing, space_.targetCount)
        > worthToCome(to, bodyWorth) + decorations.slackWorth() + 1e-9)
        return false;
    // Free slots ask for a cheap enough placement, which points at the clamp do not promise.
    to.allCompletionsMeet = capped == space_.targetCount && resistancesCapped == space_.resistanceCount
        && space_.minFreeSlots == 0;
    return true;
}

// The most the body, the parts after the prefix and the slots known so far can be worth.
double PrefixRules::worthToCome(const Prefix& prefix, double bodyWorth) const
{
    const DecorationChoice& decorations = space_.decorations;
    // The body's worth already holds its pool, and poolsOfSize leaves that pool out, so it is not
    // counted twice. Before the waist is chosen its mark is false and the body counts once here;
    // possible repeats come in through the loop over later parts.
    double worth = decorations.poolWorth[static_cast<size_t>(space_.weaponPool)]
        + bodyWorth * bodyMultiplier(prefix.waistRepeats, false);
    for (int size = 1; size <= MaxPool; ++size)
        worth += prefix.poolsOfSize[static_cast<size_t>(size)]
            * decorations.poolWorth[static_cast<size_t>(size)];
    for (int depth = prefix.depth + 1; depth <= LegsDepth; ++depth) {
        if (depth == BodyDepth)
            continue;
        double best = partWorth_[static_cast<size_t>(depth)];
        // A part with a marked piece can give either its best ordinary piece or another body, not
        // both, hence the larger of the two.
        if (hasRepeater_[static_cast<size_t>(depth)])
            best = std::max(best, bodyWorth);
        worth += best;
    }
    return worth;
}

bool PrefixRules::reachesResistances(
    const Prefix& upToWaist, const std::array<std::int32_t, ResistanceCount>& legs) const
{
    // Clamped sums give the same answer as full ones: the clamp at the waist leaves enough for
    // even the weakest legs to reach the need.
    for (size_t c = 0; c < static_cast<size_t>(space_.resistanceCount); ++c)
        if (upToWaist.resistance[c] + legs[c] < space_.resistanceNeed[c])
            return false;
    return true;
}

// Packs what decides a prefix's future: points, depth, body class, pools, waist mark and
// resistances. Defence is not part of it.
PrefixKey PrefixRules::key(const Prefix& prefix) const
{
    // Classes are at most the rows, and pools of one size at most the parts.
    static_assert(CatalogueCapacity < (1 << 9), "a body class + 1 fits in 9 bits");
    static_assert(PartCount < (1 << 4), "a count of pools fits in 4 bits");
    PrefixKey key {};
    packPoints(prefix.sum, key.data());
    // Depth and body class are stored plus one, so that -1, for nothing chosen yet, becomes 0 and
    // not a pattern that floods the higher bits.
    std::uint64_t word = static_cast<std::uint64_t>(prefix.depth + 1);
    word = word << 20 | static_cast<std::uint64_t>(prefix.bodyClass + 1);
    for (int size = 1; size <= MaxPool; ++size)
        word = word << 4 | static_cast<std::uint64_t>(prefix.poolsOfSize[static_cast<size_t>(size)]);
    // From the low end: the waist mark in one bit, three pool counts of four bits with size 3
    // lowest, 20 bits for the body class, then the depth. Depth 2 with body class 6 and no pools
    // or mark gives 3 << 33 | 7 << 13.
    key[2] = word << 1 | (prefix.waistRepeats ? 1 : 0);
    // Each resistance sum lies within the spread of what the parts after the prefix add.
    if (prefix.depth >= 0)
        for (size_t c = 0; c < static_cast<size_t>(space_.resistanceCount); ++c) {
            const size_t at = static_cast<size_t>(prefix.depth);
            // The lowest sum that extend lets through at this depth. With a need of 20 and a rest
            // adding 3 to 9, sums run from 11 to 17 and are stored as 0 to 6. The spread has to
            // stay below 4096, or it would run into the next resistance's 12 bits.
            const std::int64_t lowest = space_.resistanceNeed[c] - space_.resistanceRestHigh[at][c];
            key[3] |= static_cast<std::uint64_t>(prefix.resistance[c] - lowest) << (12 * c);
        }
    return key;
}

// Adds the body for the first time, as often as it counts: a sum of 5, legs of 1 and a body of 3
// with multiplier 2 give 12. The prefix must have a body class.
WidePoints PrefixRules::legsSum(const Prefix& upToWaist, const Points& legs, int multiplier) const
{
    const Points& body = part(BodyDepth).classes[static_cast<size_t>(upToWaist.bodyClass)].points;
    WidePoints sum {};
    for (size_t t = 0; t < MaxTargets; ++t)
        sum[t] = std::int64_t { upToWaist.sum[t] } + legs[t] + std::int64_t { multiplier } * body[t];
    return sum;
}

int PrefixRules::legsPlan(const Prefix& upToWaist, int legsPool, int multiplier) const
{
    // Works on a copy, as the same prefix is tried with many legs. The weapon's pool joins only
    // here, because the prefix's counts leave it out.
    std::array<int, MaxPool + 1> pools = upToWaist.poolsOfSize;
    ++pools[static_cast<size_t>(legsPool)];
    ++pools[static_cast<size_t>(space_.weaponPool)];
    return planKey(pools, part(BodyDepth).classes[static_cast<size_t>(upToWaist.bodyClass)].pool, multiplier);
}

bool PrefixRules::meets(const Prefix& upToWaist, int legsClass, PlacementOracle& oracle) const
{
    // Must come first: a prefix with this flag may carry sums that stopped being updated before
    // the waist.
    if (upToWaist.allCompletionsMeet)
        return true;
    const PieceClass& legs = part(LegsDepth).classes[static_cast<size_t>(legsClass)];
    if (!reachesResistances(upToWaist, legs.resistance))
        return false;
    const int multiplier = bodyMultiplier(upToWaist.waistRepeats, legs.repeatsBody);
    return oracle.canMeet(
        legsSum(upToWaist, legs.points, multiplier), legsPlan(upToWaist, legs.pool, multiplier));
}

// Replaces the contents of `classes`. The result runs group by group, ascending inside a group, so
// it is not sorted as a whole.
void PrefixRules::meetingLegs(
    const Prefix& upToWaist, PlacementOracle& oracle, std::vector<int>& classes) const
{
    classes.clear();
    const PieceClass& body = part(BodyDepth).classes[static_cast<size_t>(upToWaist.bodyClass)];
    for (const LegsGroup& group : legsGroups_) {
        if (!reachesResistances(upToWaist, group.resistance))
            continue;
        const int multiplier = bodyMultiplier(upToWaist.waistRepeats, group.repeatsBody);
        const int plan = legsPlan(upToWaist, group.pool, multiplier);
        const PoolPlan& pools = space_.plans[static_cast<size_t>(plan)];
        WidePoints before {};
        WidePoints missing {};
        std::int64_t beyond = 0; // what even the group's best points and decorations leave missing
        for (size_t t = 0; t < static_cast<size_t>(space_.targetCount); ++t) {
            before[t] = std::int64_t { upToWaist.sum[t] } + std::int64_t { multiplier } * body.points[t];
            missing[t] = space_.need[t] - before[t] - group.highest[t];
            beyond += std::max<std::int64_t>(missing[t] - pools.highestFrom[0][t], 0);
        }
        // Cheap bounds with the group's best points and all the plan's pools, so that the oracle,
        // which has to search, is asked only about groups that might do.
        if (beyond > space_.slack
            || !space_.decorations.mayCover(missing, space_.targetCount, pools.worthFrom[0])
            || space_.decorations.slotsToCover(missing, space_.targetCount) > pools.slotsFrom[0] + SlotMargin)
            continue;
        auto canMeet = [&](const Points& legs) {
            WidePoints sum = before;
            for (size_t t = 0; t < MaxTargets; ++t)
                sum[t] += legs[t];
            return oracle.canMeet(sum, plan);
        };
        // If the least points in every target are enough, each class is, as it gives at least as
        // many. A no decides nothing, since the least points may belong to no class, and then each
        // class is asked alone. A single class skips this, as it would ask the same question
        // twice.
        const bool all = group.classes.size() > 1 && canMeet(group.lowest);
        for (int c : group.classes)
            if (all || canMeet(part(LegsDepth).classes[static_cast<size_t>(c)].points))
                classes.push_back(c);
    }
}

// Counts the legs rows that finish the prefix and finds their best defence. The memo must be used
// with one PrefixRules only, since its keys hold plan keys and positions in legsGroups_.
Completion PrefixRules::legsCompletion(const Prefix& upToWaist, PlacementOracle& oracle, LegsMemo& memo) const
{
    if (upToWaist.allCompletionsMeet)
        return allAfter(WaistDepth);
    const PieceClass& body = part(BodyDepth).classes[static_cast<size_t>(upToWaist.bodyClass)];
    Completion completion;
    for (size_t g = 0; g < legsGroups_.size(); ++g) {
        const LegsGroup& group = legsGroups_[g];
        // Has to stay ahead of the memo: the prefix's resistances are not in the memo's key, so a
        // stored answer says nothing about them.
        if (!reachesResistances(upToWaist, group.resistance))
            continue;
        const int multiplier = bodyMultiplier(upToWaist.waistRepeats, group.repeatsBody);
        const int plan = legsPlan(upToWaist, group.pool, multiplier);
        const PoolPlan& pools = space_.plans[static_cast<size_t>(plan)];

        // The points before the legs, clamped where every class of the group meets the target
        // whatever the placement; the group is out when even its best points cannot do.
        Points before {};
        WidePoints missing {};
        std::int64_t beyond = 0;
        for (size_t t = 0; t < static_cast<size_t>(space_.targetCount); ++t) {
            const std::int64_t sum
                = std::int64_t { upToWaist.sum[t] } + std::int64_t { multiplier } * body.points[t];
            missing[t] = space_.need[t] - sum - group.highest[t];
            beyond += std::max<std::int64_t>(missing[t] - pools.highestFrom[0][t], 0);
            // With high 12 and a group lowest of 3, sums of 9 and 15 are both kept as 9, since any
            // legs of the group then end at 12 or more. Different starts thus share one memo
            // entry.
            before[t]
                = static_cast<std::int32_t>(std::min<std::int64_t>(sum, space_.high[t] - group.lowest[t]));
        }
        if (beyond > space_.slack
            || !space_.decorations.mayCover(missing, space_.targetCount, pools.worthFrom[0])
            || space_.decorations.slotsToCover(missing, space_.targetCount) > pools.slotsFrom[0] + SlotMargin)
            continue;

        static_assert(2 * (MaxPool + 1) <= (1 << 8), "a legs group (pool, mark) fits in 8 bits");
        WordKey<3> key {};
        packPoints(before, key.data());
        key[2] = static_cast<std::uint64_t>(plan) << 8 | g;
        Completion found;
        if (const Completion* known = memo.find(key)) {
            found = *known;
        } else {
            auto canMeet = [&](const Points& legs) {
                WidePoints sum {};
                for (size_t t = 0; t < MaxTargets; ++t)
                    sum[t] = std::int64_t { before[t] } + legs[t];
                return oracle.canMeet(sum, plan);
            };
            // When the group's least points in every target do, every class of the group does.
            if (group.classes.size() > 1 && canMeet(group.lowest)) {
                // Rows are counted, not classes, because each row is a set of its own.
                found = Completion { group.rows, group.bestDefence };
            } else {
                for (int c : group.classes) {
                    const PieceClass& legs = part(LegsDepth).classes[static_cast<size_t>(c)];
                    if (canMeet(legs.points)) {
                        found.count += legs.size;
                        found.bestDefence = std::max(found.bestDefence, legs.bestDefence);
                    }
                }
            }
            // A group where no class meets is stored too, with its zero count, so that failing
            // starts are not searched again.
            memo.store(key, found);
        }
        completion.count += found.count;
        completion.bestDefence = std::max(completion.bestDefence, found.bestDefence);
    }
    return completion;
}

} // namespace varn::finder::detail
