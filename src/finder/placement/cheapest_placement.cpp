// The placement the finder shows: the least cost over the set's stock, then piece by piece the
// filling each piece prefers that leaves the rest that cost.

#include "finder/placement/placement.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>

namespace varn::finder::VARN_FINDER_BUILD::detail {
namespace {

constexpr int Unplaceable = INT_MAX / 2;

// The pools in their order, for the placement shown, which depends on which piece holds what: each
// pool's size a digit in base MaxPool + 1, the body multiplier on top.
int orderedPoolsKey(const PoolSizes& sizes, int multiplier)
{
    int key = multiplier - 1;
    for (int size : sizes)
        key = key * (MaxPool + 1) + size;
    return key;
}

// What the plan's pools cost with every slot holding a decoration of its own: no placement costs
// more.
int mostCost(const PoolPlan& plan, const PlacementWeights& weights)
{
    int most = 0;
    for (int at = 0; at < plan.poolCount; ++at)
        most += weights.of(plan.size[static_cast<size_t>(at)], plan.size[static_cast<size_t>(at)]);
    return most;
}

} // namespace

Placement SlotSearch::place(const WidePoints& sum, const PoolSizes& sizes, int multiplier)
{
    Residual missing = residualOf(sum);
    const WordKey<PointWords + 1> memo = memoKey(orderedPoolsKey(sizes, multiplier), 0, missing);
    if (const Placement* known = placed_.find(memo))
        return *known;

    Placement placement;
    for (int p = 0; p <= PartCount; ++p)
        placement.filling[static_cast<size_t>(p)] = &space_.decorations.fillings[0].front();
    // The least cost, found with a bound that rises one slot at a time from what no placement can
    // beat: cheap placements are found without looking at dear ones.
    const PoolPlan& all = space_.plans[static_cast<size_t>(planKey(sizes, multiplier))];
    // Placements that put decorations before slots may take more slots than the fewest, so they
    // keep to the free slots asked for themselves (the body's pool counts its slots once).
    int budget = SlotStock::NoBudget;
    if (space_.weights.decorationsFirst() && space_.minFreeSlots > 0) {
        budget = -space_.minFreeSlots;
        for (int size : sizes)
            budget += size;
    }
    int best = space_.slack == 0 ? cheapestIn(sizes, multiplier, missing, Unplaceable, budget)
                                 : greedyCost(all, missing);
    if (space_.slack == 0) {
        // The search over the stock finds the least cost at once.
    } else if (best < Unplaceable) {
        // A placement found greedily bounds the search, which then only looks for cheaper ones.
        best = std::min(best, cheapestFrom(all, 0, missing, best));
    } else {
        // One search under a bound every placement meets, tightened by each placement it finds: a
        // closest set far from its targets often fills every slot, which a bound raised a slot at a
        // time reaches only after searching everything below each step anew.
        const int most = mostCost(all, space_.weights);
        best = cheapestFrom(all, 0, missing, most + 1);
        if (best > most)
            best = Unplaceable;
    }
    // Then piece by piece in the finder's order, the first filling it prefers that the pools still
    // open can complete at the least cost.
    PoolSizes open = sizes;
    for (int p = 0; p <= PartCount && best < Unplaceable; ++p) {
        const size_t pool = static_cast<size_t>(p);
        const size_t size = static_cast<size_t>(sizes[pool]);
        if (size == 0)
            continue;
        const int times = p == partSlot(BodyPart::Body) ? multiplier : 1;
        open[pool] = 0;
        const PoolPlan& rest = space_.plans[static_cast<size_t>(planKey(open, multiplier))];
        for (int index : space_.decorations.preferred[size]) {
            const PoolFilling& filling = space_.decorations.fillings[size][static_cast<size_t>(index)];
            if (filling.cost() > best || (budget != SlotStock::NoBudget && filling.slots > budget))
                continue;
            Residual left = missing;
            for (size_t t = 0; t < static_cast<size_t>(space_.targetCount); ++t)
                left[t] = std::max(left[t] - times * filling.points[t], rest.lowestFrom[0][t]);
            const int leftBudget = budget == SlotStock::NoBudget ? budget : budget - filling.slots;
            const int after = cheapestIn(open, multiplier, left, best - filling.cost() + 1, leftBudget);
            if (filling.cost() + after == best) {
                placement.filling[pool] = &filling;
                missing = left;
                best = after;
                budget = leftBudget;
                break;
            }
        }
    }
    placed_.store(memo, placement);
    return placement;
}

int SlotSearch::cheapestIn(
    const PoolSizes& sizes, int multiplier, const Residual& missing, int bound, int budget)
{
    if (space_.slack > 0)
        return cheapestFrom(space_.plans[static_cast<size_t>(planKey(sizes, multiplier))], 0, missing, bound);
    std::array<int, MaxPool + 1> poolsOfSize {};
    for (size_t p = 0; p < sizes.size(); ++p)
        if (p != static_cast<size_t>(partSlot(BodyPart::Body)))
            ++poolsOfSize[static_cast<size_t>(sizes[p])];
    // Where slots weigh most the least cost holds the fewest slots, which is all free slots ask:
    // that needs no budget here.
    SlotStock stock
        = stockOf(poolsOfSize, sizes[static_cast<size_t>(partSlot(BodyPart::Body))], multiplier, 0);
    stock.budget = budget;
    return stockCheapest(missing, stock, bound);
}

int SlotSearch::stockLeastCost(const Residual& missing, const SlotStock& stock) const
{
    const DecorationChoice& decorations = space_.decorations;
    const DecorationChoice::Covering least = decorations.leastCovering(missing, space_.targetCount);
    const double worth
        = std::max(0.0, decorations.worth(missing, space_.targetCount) - decorations.slackWorth());
    double slots = std::max(worth / decorations.targetsPerSlot, least.slots);
    double count = least.decorations;
    if (slots <= WorthTie)
        return 0;
    if (!(slots <= MostBodyMultiplier * MaxPool * (PartCount + 1)))
        return Unplaceable;
    if (stock.bodyRoom > 0 && stock.bodyTimes > 1) {
        // The body's slots, and the decorations in them (no more than its slots), count more often.
        const double bodySlots = stock.bodyRoom;
        const int times = stock.bodyTimes;
        slots = std::max(slots / times, slots - (times - 1) * bodySlots);
        count = std::max(count / times, count - (times - 1) * bodySlots);
    }
    return space_.weights.of(std::max(static_cast<int>(std::ceil(slots - WorthMargin)), 1),
        std::max(static_cast<int>(std::ceil(count - WorthMargin)), 1));
}

int SlotSearch::stockCheapest(Residual missing, const SlotStock& stock, int bound)
{
    const int first = firstMissingInStock(missing, stock);
    if (first == OutOfStockReach)
        return Unplaceable;
    if (first < 0)
        return 0;
    const int least = stockLeastCost(missing, stock);
    if (least >= bound)
        return least;

    WordKey<PointWords + 1> memo = memoKey(0, 0, missing);
    memo[PointWords] = stock.word();
    // A copy: the memo may start over while the rest is searched.
    std::optional<Cheapest> known;
    if (const Cheapest* found = stockCheapest_.find(memo))
        known = *found;
    if (known && (known->exact || known->cost >= bound))
        return known->cost;
    int best = bound;
    cheapestCover(static_cast<size_t>(first), 0, INT_MAX, 0, missing, stock, best);
    const bool found = best < bound;
    // A bound only when nothing cheaper than `bound` was found; a later, larger bound may do better.
    if (!known || found || best > known->cost)
        stockCheapest_.store(memo, Cheapest { best, found });
    return best;
}

void SlotSearch::cheapestCover(size_t target, size_t from, int smallest, int spent, const Residual& missing,
    const SlotStock& stock, int& best)
{
    const size_t items = space_.stock.adding[target].size() * stockWays(stock);
    for (size_t item = from; item < items; ++item) {
        const std::optional<StockStep> step = stockStep(target, item, smallest, missing, stock);
        if (!step)
            continue;
        const int cost = spent + space_.weights.of(step->size, 1);
        if (cost >= best)
            continue;
        if (step->rest[target] > 0) {
            cheapestCover(target, item, step->least, cost, step->rest, step->left, best);
        } else if (step->rest[target] + step->least > 0) {
            const int after = stockCheapest(step->rest, step->left, best - cost);
            if (cost + after < best)
                best = cost + after;
        }
    }
}

// The cost of a placement made pool by pool with the filling that makes up the most of what is
// missing for its cost; Unplaceable when that leaves something missing.
int SlotSearch::greedyCost(const PoolPlan& plan, Residual missing) const
{
    const DecorationChoice& decorations = space_.decorations;
    int cost = 0;
    for (int at = 0; at < plan.poolCount; ++at) {
        const size_t slot = static_cast<size_t>(at);
        const int times = plan.multiplier[slot];
        const PoolFilling* chosen = nullptr;
        double bestValue = 0;
        for (const PoolFilling& filling : decorations.fillings[static_cast<size_t>(plan.size[slot])]) {
            if (filling.count == 0)
                continue;
            double value = 0;
            for (size_t t = 0; t < static_cast<size_t>(space_.targetCount); ++t) {
                const int made = times * filling.points[t];
                if (made > 0 && missing[t] > 0)
                    value += std::min(made, missing[t]) * decorations.slotsPerPoint[t];
                else if (made < 0)
                    value += made * decorations.slotsPerPoint[t];
            }
            value /= filling.cost();
            if (value > bestValue) {
                bestValue = value;
                chosen = &filling;
            }
        }
        if (!chosen)
            continue;
        cost += chosen->cost();
        for (size_t t = 0; t < static_cast<size_t>(space_.targetCount); ++t)
            missing[t] -= times * chosen->points[t];
    }
    return shortfallOf(missing, space_.targetCount, space_.hardFrom) > space_.slack ? Unplaceable : cost;
}

// No placement in the pools from `at` on that makes up `missing` costs less. It takes at least as
// many slots as the targets' whole slots add up to, and as their worth asks when every slot serves
// `targetsPerSlot` of it, and at least as many decorations as theirs add up to; a body slot and a body
// decoration count as often as the multiplier (the body's pool comes first in a plan).
int SlotSearch::leastCost(const PoolPlan& plan, int at, const Residual& missing) const
{
    const DecorationChoice::Covering least = space_.decorations.leastCovering(missing, space_.targetCount);
    const double worth = std::max(
        0.0, space_.decorations.worth(missing, space_.targetCount) - space_.decorations.slackWorth());
    double slots = std::max(worth / space_.decorations.targetsPerSlot, least.slots);
    double count = least.decorations;
    if (slots <= WorthTie)
        return 0;
    if (!(slots <= MostBodyMultiplier * MaxPool * (PartCount + 1)))
        return Unplaceable; // more than all pools hold, the body's three times
    if (at == 0 && plan.poolCount > 0 && plan.multiplier[0] > 1) {
        // The body's slots, and the decorations in them (no more than its slots), count more often.
        const double bodySlots = plan.size[0];
        const int times = plan.multiplier[0];
        slots = std::max(slots / times, slots - (times - 1) * bodySlots);
        count = std::max(count / times, count - (times - 1) * bodySlots);
    }
    return space_.weights.of(std::max(static_cast<int>(std::ceil(slots - WorthMargin)), 1),
        std::max(static_cast<int>(std::ceil(count - WorthMargin)), 1));
}

// The least cost of a placement in the pools from `at` on that makes up `missing`, when it is below
// `bound`; otherwise some cost at or above `bound` that no placement beats. Plans that end alike
// share what is known about their ends, whichever pieces the pools belong to.
int SlotSearch::cheapestFrom(const PoolPlan& plan, int at, const Residual& missing, int bound, int least)
{
    const int targets = space_.targetCount;
    const size_t slot = static_cast<size_t>(at);
    if (space_.decorations.mostAddedLeavesTooMuch(missing, plan.highestFrom[slot], targets))
        return Unplaceable;
    if (shortfallOf(missing, targets, space_.hardFrom) <= space_.slack)
        return 0;
    if (!addedTogether_.empty() && jointlyLeavesTooMuch(plan, at, missing))
        return Unplaceable;
    if (least < 0)
        least = leastCost(plan, at, missing);
    if (least >= bound)
        return least;

    const WordKey<PointWords + 1> memo = memoKey(plan.poolsFromKey[slot], 0, missing);
    // A copy: the memo may grow or start over while the pools after this one are searched.
    std::optional<Cheapest> known;
    if (const Cheapest* found = cheapest_.find(memo))
        known = *found;
    if (known && (known->exact || known->cost >= bound))
        return known->cost;
    // What is missing at or below this stays met whatever the later pools take away (<= 0).
    const Points& safeMissing = plan.lowestFrom[slot + 1];
    const int times = plan.multiplier[slot];
    int best = bound;
    bool found = false;
    for (const PoolFilling& filling : space_.decorations.fillings[static_cast<size_t>(plan.size[slot])]) {
        if (filling.cost() >= best)
            break;
        // A filling that adds only to targets already safe from the later pools is never worth its cost.
        bool helps = filling.count == 0;
        for (size_t t = 0; t < static_cast<size_t>(targets) && !helps; ++t)
            helps = filling.points[t] > 0 && missing[t] > safeMissing[t];
        if (!helps)
            continue;
        Residual rest = missing;
        for (size_t t = 0; t < static_cast<size_t>(targets); ++t)
            rest[t] = std::max(rest[t] - times * filling.points[t], safeMissing[t]);
        if (!addedTogether_.empty() && jointlyLeavesTooMuch(plan, at + 1, rest))
            continue;
        const int restLeast = leastCost(plan, at + 1, rest);
        if (filling.cost() + restLeast >= best)
            continue;
        const int after = cheapestFrom(plan, at + 1, rest, best - filling.cost(), restLeast);
        if (filling.cost() + after < best) {
            best = filling.cost() + after;
            found = true;
        }
    }
    // A bound only when nothing cheaper than `bound` was found; a later, larger bound may do better.
    if (!known || found || best > known->cost)
        cheapest_.store(memo, Cheapest { best, found });
    return best;
}

} // namespace varn::finder::VARN_FINDER_BUILD::detail
