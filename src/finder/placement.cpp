/*
 * Works out whether decorations can make up the points a set lacks, and which cheapest filling of
 * its slot pools does so. Both searches go through the pools in order and carry a residual, the
 * points still missing per target, where zero or less means met. canMeet asks for a yes or no
 * through meetsFrom. place first finds the least cost with cheapestFrom under a rising bound, then
 * goes through the pools again to pick fillings that add up to it. Memos keyed by pools and
 * residual keep both from repeating work.
 */
#include "finder/placement.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace varn::finder::detail {
namespace {

// Half of INT_MAX, so that adding a filling's cost to it doesn't overflow and the sum still loses
// against a real cost.
constexpr int Unplaceable = INT_MAX / 2;

} // namespace

PlacementOracle::PlacementOracle(const SearchSpace& space, size_t memoLimit)
    : space_(space)
    , meets_(memoLimit)
    , cheapest_(memoLimit)
    , placed_(memoLimit / 16)
{
}

// Positive means points still missing, negative a surplus that later pools may use up. With a need
// of 50 and a range of 0 to 80, a sum of 20 gives 30, and a sum of 120 is cut to 80 and gives -30.
// The clamping also lets sums that differ beyond the range share memo entries.
PlacementOracle::Residual PlacementOracle::residualOf(const WidePoints& sum) const
{
    Residual missing {};
    for (size_t t = 0; t < static_cast<size_t>(space_.targetCount); ++t) {
        const std::int64_t clamped = std::clamp<std::int64_t>(sum[t], space_.low[t], space_.high[t]);
        missing[t] = static_cast<std::int32_t>(space_.need[t] - clamped);
    }
    return missing;
}

WordKey<3> PlacementOracle::memoKey(int plan, int at, const Residual& missing) const
{
    // Residuals stay within a few hundred points of zero (sums are clamped), so 16 bits hold them.
    std::array<std::int16_t, MaxTargets> packed {};
    for (size_t t = 0; t < MaxTargets; ++t)
        packed[t] = static_cast<std::int16_t>(missing[t]);
    // The residuals must fit into the first two words, because the third is written over
    // afterwards. There at takes the low 8 bits: plan 5 at pool 2 gives 1282.
    WordKey<3> key {};
    std::memcpy(key.data(), packed.data(), sizeof packed);
    key[2] = static_cast<std::uint64_t>(plan) << 8 | static_cast<std::uint64_t>(at);
    return key;
}

bool PlacementOracle::canMeet(const WidePoints& sum, int key)
{
    // Once stopped, false doesn't mean that the targets are out of reach.
    if (stopped())
        return false;
    return meetsFrom(space_.plans[static_cast<size_t>(key)], key, 0, residualOf(sum));
}

// Tries the pools from `at` on, depth first. There is no test for running out of pools: the two
// early returns end the recursion, which relies on highestFrom being zero past the last pool.
bool PlacementOracle::meetsFrom(const PoolPlan& plan, int key, int at, const Residual& missing)
{
    const int targets = space_.targetCount;
    const Points& most = plan.highestFrom[static_cast<size_t>(at)];
    bool met = true;
    for (size_t t = 0; t < static_cast<size_t>(targets); ++t) {
        if (missing[t] > most[t])
            return false;
        met = met && missing[t] <= 0;
    }
    if (met)
        return true;
    WidePoints wide {};
    for (size_t t = 0; t < MaxTargets; ++t)
        wide[t] = missing[t];
    if (!space_.decorations.mayCover(wide, targets, plan.worthFrom[static_cast<size_t>(at)]))
        return false;

    // The key names what is left of the plan rather than the plan and position, so plans with the
    // same ending share their answers.
    const WordKey<3> memo = memoKey(plan.ending[static_cast<size_t>(at)], 0, missing);
    if (const bool* known = meets_.find(memo))
        return *known;
    const size_t size = static_cast<size_t>(plan.size[static_cast<size_t>(at)]);
    const int times = plan.multiplier[static_cast<size_t>(at)];
    const Points& least = plan.lowestFrom[static_cast<size_t>(at + 1)];
    bool result = false;
    for (const Points& filling : space_.decorations.front[size]) {
        // A filling that adds only to targets the later pools cannot spoil does no more than
        // leaving the pool empty, which is tried last.
        bool helps = false;
        for (size_t t = 0; t < static_cast<size_t>(targets) && !helps; ++t)
            helps = filling[t] > 0 && missing[t] > least[t];
        if (!helps)
            continue;
        Residual rest = missing;
        // Surplus beyond what the later pools can take away is of no use, so it is cut off and
        // more residuals become equal. Missing 10, a filling of 8 counted twice and a least of -5
        // give -6, kept as -5.
        for (size_t t = 0; t < static_cast<size_t>(targets); ++t)
            rest[t] = std::max(rest[t] - times * filling[t], least[t]);
        if (meetsFrom(plan, key, at + 1, rest)) {
            result = true;
            break;
        }
    }
    // Leaving the pool empty still moves on to the next one, with the surplus cut in the same way.
    if (!result) {
        Residual rest = missing;
        for (size_t t = 0; t < static_cast<size_t>(targets); ++t)
            rest[t] = std::max(rest[t], least[t]);
        result = meetsFrom(plan, key, at + 1, rest);
    }
    meets_.store(memo, result);
    return result;
}

Placement PlacementOracle::place(const WidePoints& sum, const PoolSizes& sizes, int multiplier)
{
    OrderedPools pools;
    // The id is a number in base 4 with a digit for each pool, so sizes must be 0 to 3. With
    // multiplier 1, the sizes 2, 0, 3 lead to 2, 8 and 35. Empty pools count here though they are
    // left out of the search.
    int id = multiplier - 1;
    for (int p = 0; p <= PartCount; ++p) {
        const int size = sizes[static_cast<size_t>(p)];
        id = id * 4 + size;
        if (size == 0)
            continue;
        const size_t at = static_cast<size_t>(pools.count++);
        pools.pool[at] = p;
        pools.size[at] = size;
        pools.multiplier[at] = p == partSlot(BodyPart::Body) ? multiplier : 1;
        if (p == partSlot(BodyPart::Body)) {
            pools.bodyAt = static_cast<int>(at);
            pools.bodyMultiplier = multiplier;
        }
    }
    // Goes from the back, as each entry builds on the one after it. The lowest is held at zero or
    // less, because a pool can be left empty rather than spoil a target.
    for (int i = pools.count - 1; i >= 0; --i) {
        const size_t at = static_cast<size_t>(i);
        const size_t size = static_cast<size_t>(pools.size[at]);
        for (size_t t = 0; t < MaxTargets; ++t) {
            pools.highestFrom[at][t]
                = pools.highestFrom[at + 1][t] + pools.multiplier[at] * space_.decorations.highest[size][t];
            pools.lowestFrom[at][t] = pools.lowestFrom[at + 1][t]
                + pools.multiplier[at] * std::min(0, space_.decorations.lowest[size][t]);
        }
    }
    Placement placement;
    // Pools that the search doesn't fill keep this valid pointer. Placements point into the tables
    // of space_ and hold no copies.
    for (int p = 0; p <= PartCount; ++p)
        placement.filling[static_cast<size_t>(p)] = &space_.decorations.fillings[0].front();
    Residual missing = residualOf(sum);
    const WordKey<3> memo = memoKey(id, 0, missing);
    if (const Placement* known = placed_.find(memo))
        return *known;
    // The least cost, found with a bound that rises one slot at a time from what no placement can
    // beat: cheap placements are found without looking at dear ones.
    int best = leastCost(pools, 0, slotsNeeded(missing));
    // A cost counts 32 for a slot and 1 for a decoration, so the bound grows by a slot at a time.
    // A result below the bound is exact; one at or above it says just that the bound was too low.
    for (int bound = best + 1;; bound += 32) {
        best = cheapestFrom(pools, id, 0, missing, bound);
        if (best < bound || best >= Unplaceable)
            break;
    }
    // The search gives a cost but no fillings, so they are found again here, pool by pool. The
    // first in preferred order that still reaches the least cost wins, which settles ties.
    for (int at = 0; at < pools.count && best < Unplaceable; ++at) {
        const size_t slot = static_cast<size_t>(at);
        const Points& least = pools.lowestFrom[slot + 1];
        const size_t size = static_cast<size_t>(pools.size[slot]);
        for (int index : space_.decorations.preferred[size]) {
            const PoolFilling& filling = space_.decorations.fillings[size][static_cast<size_t>(index)];
            if (filling.cost() > best)
                continue;
            Residual rest = missing;
            for (size_t t = 0; t < static_cast<size_t>(space_.targetCount); ++t)
                rest[t] = std::max(rest[t] - pools.multiplier[slot] * filling.points[t], least[t]);
            // The 1 is needed for an exact answer when the costs match: with best 98 and a filling
            // of 33 the bound is 66, and a rest of 65 lies below it and gives 98.
            const int after = cheapestFrom(pools, id, at + 1, rest, best - filling.cost() + 1);
            if (filling.cost() + after == best) {
                placement.filling[static_cast<size_t>(pools.pool[slot])] = &filling;
                missing = rest;
                best = after;
                break;
            }
        }
    }
    placed_.store(memo, placement);
    return placement;
}

// No placement in the pools from `at` on that makes up `missing` costs less: every slot serves at
// most `sharing` targets' worth, counted as often as its pool's multiplier.
double PlacementOracle::slotsNeeded(const Residual& missing) const
{
    double needed = 0;
    for (size_t t = 0; t < static_cast<size_t>(space_.targetCount); ++t)
        if (missing[t] > 0)
            needed += missing[t] * space_.decorations.slotsPerPoint[t];
    return needed;
}

// A lower bound, so it must not come out too high, or cheapestFrom would drop the best placement.
int PlacementOracle::leastCost(const OrderedPools& pools, int at, double needed) const
{
    if (needed <= 1e-9)
        return 0;
    // Body slots count as often as the multiplier, so they are spent first.
    const double sharing = space_.decorations.sharing;
    double slots = 0;
    if (pools.bodyAt >= at) {
        // With 5 needed, 2 body slots counted twice and a sharing of 1, the body serves 4 and one
        // more slot the rest: 3 slots, a cost of 97.
        const double bodySlots = pools.size[static_cast<size_t>(pools.bodyAt)];
        const double bodyServes = bodySlots * pools.bodyMultiplier * sharing;
        slots = needed <= bodyServes ? needed / (pools.bodyMultiplier * sharing)
                                     : bodySlots + (needed - bodyServes) / sharing;
    } else {
        slots = needed / sharing;
    }
    // The small amount taken off keeps a rounding error just above a whole number from adding a
    // slot.
    return std::max(static_cast<int>(std::ceil(slots - 1e-9)), 1) * 32 + 1; // and one decoration at least
}

// The least cost of a placement in the pools from `at` on that makes up `missing`, when it is below
// `bound`; otherwise some cost at or above `bound` that no placement beats.
int PlacementOracle::cheapestFrom(
    const OrderedPools& pools, int id, int at, const Residual& missing, int bound)
{
    const int targets = space_.targetCount;
    const Points& most = pools.highestFrom[static_cast<size_t>(at)];
    bool met = true;
    for (size_t t = 0; t < static_cast<size_t>(targets); ++t) {
        if (missing[t] > most[t])
            return Unplaceable;
        met = met && missing[t] <= 0;
    }
    if (met)
        return 0;
    const int least = leastCost(pools, at, slotsNeeded(missing));
    if (least >= bound)
        return least;

    const WordKey<3> memo = memoKey(id, at, missing);
    const Cheapest* known = cheapest_.find(memo);
    // An exact cost holds for whatever bound is asked. One that is not exact is a lower bound,
    // useful if it already reaches the bound asked for now.
    if (known && (known->exact || known->cost >= bound))
        return known->cost;
    const size_t slot = static_cast<size_t>(at);
    const Points& spoil = pools.lowestFrom[slot + 1];
    int best = bound;
    bool found = false;
    for (const PoolFilling& filling : space_.decorations.fillings[static_cast<size_t>(pools.size[slot])]) {
        // Stopping here needs the fillings in rising order of cost.
        if (filling.cost() >= best)
            break;
        // A filling that adds only to targets the later pools cannot spoil is never worth its cost.
        bool helps = filling.count == 0;
        for (size_t t = 0; t < static_cast<size_t>(targets) && !helps; ++t)
            helps = filling.points[t] > 0 && missing[t] > spoil[t];
        if (!helps)
            continue;
        Residual rest = missing;
        double needed = 0;
        for (size_t t = 0; t < static_cast<size_t>(targets); ++t) {
            rest[t] = std::max(rest[t] - pools.multiplier[slot] * filling.points[t], spoil[t]);
            if (rest[t] > 0)
                needed += rest[t] * space_.decorations.slotsPerPoint[t];
        }
        // Drops the filling before the recursion if even the estimate for the later pools can't
        // beat the best so far.
        if (filling.cost() + leastCost(pools, at + 1, needed) >= best)
            continue;
        const int after = cheapestFrom(pools, id, at + 1, rest, best - filling.cost());
        if (filling.cost() + after < best) {
            best = filling.cost() + after;
            found = true;
        }
    }
    // If nothing was found, best is still the bound and is stored as not exact. A stored 98 then
    // answers a later call with bound 90, but one with bound 130 searches again.
    cheapest_.store(memo, Cheapest { best, found });
    return best;
}

} // namespace varn::finder::detail
