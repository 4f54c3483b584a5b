#include "finder/placement.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace varn::finder::detail {
namespace {

constexpr int Unplaceable = INT_MAX / 2;

} // namespace

PlacementOracle::PlacementOracle(const SearchSpace& space, size_t memoLimit)
    : space_(space)
    , meets_(memoLimit)
    , cheapest_(memoLimit)
{
}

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
    WordKey<3> key {};
    std::memcpy(key.data(), packed.data(), sizeof packed);
    key[2] = static_cast<std::uint64_t>(plan) << 8 | static_cast<std::uint64_t>(at);
    return key;
}

bool PlacementOracle::canMeet(const WidePoints& sum, int key)
{
    if (stopped())
        return false;
    return meetsFrom(space_.plans[static_cast<size_t>(key)], key, 0, residualOf(sum));
}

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

    const WordKey<3> memo = memoKey(key, at, missing);
    if (const bool* known = meets_.find(memo))
        return *known;
    const size_t size = static_cast<size_t>(plan.size[static_cast<size_t>(at)]);
    const int times = plan.multiplier[static_cast<size_t>(at)];
    const Points& least = plan.lowestFrom[static_cast<size_t>(at + 1)];
    bool result = false;
    for (const Points& filling : space_.decorations.front[size]) {
        Residual rest = missing;
        for (size_t t = 0; t < static_cast<size_t>(targets); ++t)
            rest[t] = std::max(rest[t] - times * filling[t], least[t]);
        if (meetsFrom(plan, key, at + 1, rest)) {
            result = true;
            break;
        }
    }
    meets_.store(memo, result);
    return result;
}

Placement PlacementOracle::place(const WidePoints& sum, const PoolSizes& sizes, int multiplier)
{
    OrderedPools pools;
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
    }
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
    for (int p = 0; p <= PartCount; ++p)
        placement.filling[static_cast<size_t>(p)] = &space_.decorations.fillings[0].front();
    Residual missing = residualOf(sum);
    for (int at = 0; at < pools.count; ++at) {
        const int best = cheapestFrom(pools, id, at, missing);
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
            const int after = cheapestFrom(pools, id, at + 1, rest);
            if (after != Unplaceable && filling.cost() + after == best) {
                placement.filling[static_cast<size_t>(pools.pool[slot])] = &filling;
                missing = rest;
                break;
            }
        }
    }
    return placement;
}

int PlacementOracle::cheapestFrom(const OrderedPools& pools, int id, int at, const Residual& missing)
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

    const WordKey<3> memo = memoKey(id, at, missing);
    if (const int* known = cheapest_.find(memo))
        return *known;
    const size_t slot = static_cast<size_t>(at);
    const Points& least = pools.lowestFrom[slot + 1];
    int best = Unplaceable;
    for (const PoolFilling& filling : space_.decorations.fillings[static_cast<size_t>(pools.size[slot])]) {
        if (filling.cost() >= best)
            break;
        Residual rest = missing;
        for (size_t t = 0; t < static_cast<size_t>(targets); ++t)
            rest[t] = std::max(rest[t] - pools.multiplier[slot] * filling.points[t], least[t]);
        const int after = cheapestFrom(pools, id, at + 1, rest);
        if (after != Unplaceable)
            best = std::min(best, filling.cost() + after);
    }
    cheapest_.store(memo, best);
    return best;
}

} // namespace varn::finder::detail
