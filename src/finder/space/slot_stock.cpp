/*
 * Reduces a set's slot pools to a few totals, and tabulates beforehand the most that decorations
 * fitting such totals could change. stockOf turns pool counts into a SlotStock, which word packs
 * into an integer. makeStockRules refuses jewels with too many points, ranks those that raise each
 * target, then fills tables placed by StockRules::index. Each table is maximised by itself, so
 * entries for two targets may rest on different jewels and need not be reachable together.
 */
#include "finder/space/slot_stock.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "finder/space/search_space.h"

namespace varn::finder::VARN_FINDER_BUILD::detail {

std::uint64_t SlotStock::word() const
{
    // Slots need no test of their own: they reach at most MostSlots, one below NoBudget.
    static_assert(
        MostPools < (1 << 3) && NoBudget < (1 << 5) && MaxPool < (1 << 2) && MostBodyMultiplier < (1 << 2),
        "a stock's fields fit their bits");
    // From the low bit up the fields take 3, 3, 5, 2 and 2 bits. The budget comes last because it
    // can be negative: its sign bits then fill only the top of the word and leave the other fields
    // intact.
    return static_cast<std::uint64_t>(threes) | static_cast<std::uint64_t>(large) << 3
        | static_cast<std::uint64_t>(slots) << 6 | static_cast<std::uint64_t>(bodyRoom) << 11
        | static_cast<std::uint64_t>(bodyTimes) << 13 | static_cast<std::uint64_t>(budget) << 15;
}

SlotStock stockOf(
    const std::array<int, MaxPool + 1>& poolsOfSize, int bodySize, int bodyTimes, int minFreeSlots)
{
    std::array<int, MaxPool + 1> pools = poolsOfSize;
    SlotStock stock;
    // A repeated body pool without slots keeps the defaults, so it yields the same word as no body
    // pool.
    if (bodyTimes > 1 && bodySize > 0) {
        stock.bodyRoom = bodySize;
        stock.bodyTimes = bodyTimes;
    } else if (bodySize > 0) {
        ++pools[static_cast<size_t>(bodySize)]; // counting once, the body's pool is like any other
    }
    // Pools counted 1, 2 and 1 for sizes 1, 2 and 3 give threes 1, large 3 and slots 1 + 4 + 3 =
    // 8; asking for 3 free slots then leaves a budget of 5.
    stock.threes = pools[3];
    stock.large = pools[2] + pools[3];
    stock.slots = pools[1] + 2 * pools[2] + 3 * pools[3];
    if (minFreeSlots > 0)
        stock.budget = stock.slots + stock.bodyRoom - minFreeSlots; // below 0: no placement will do
    return stock;
}

namespace {

// The most of `value` (per jewel, >= 0 where it counts) that jewels a stock takes can bring,
// choosing the best jewel of each size: how many threes and twos, the rest of the slots ones.
template <typename Value>
Value bestInStock(int threes, int large, int slots, const std::array<Value, MaxPool + 1>& bestOfSize)
{
    Value best {};
    // A three also uses up one of `large`, hence `large - three` below. With threes 1, large 2,
    // slots 5 and bests of 2, 5 and 9 for sizes 1 to 3, one three and one two win with 14, against
    // 12 for two twos and a one.
    for (int three = 0; three <= std::min(threes, large) && 3 * three <= slots; ++three)
        for (int two = 0; two <= large - three && 3 * three + 2 * two <= slots; ++two) {
            const int ones = slots - 3 * three - 2 * two;
            best = std::max(best, three * bestOfSize[3] + two * bestOfSize[2] + ones * bestOfSize[1]);
        }
    return best;
}

} // namespace

StockRules makeStockRules(std::vector<StockJewel> jewels, const DecorationChoice& decorations, int targets)
{
    static_assert(MostSlots * MostBodyMultiplier * MaxTargetPoints <= INT16_MAX,
        "what a stock's decorations add or take away fits the tables' 16 bits");
    StockRules rules;
    rules.jewels = std::move(jewels);
    // This check must precede the tables, whose casts to 16 bits rely on the limit.
    for (const StockJewel& jewel : rules.jewels)
        for (size_t t = 0; t < static_cast<size_t>(targets); ++t)
            if (jewel.points[t] > MaxTargetPoints || jewel.points[t] < -MaxTargetPoints)
                throw std::logic_error("decoration row " + std::to_string(jewel.row) + " gives "
                    + std::to_string(jewel.points[t]) + " points; the search takes at most "
                    + std::to_string(MaxTargetPoints) + " either way");
    const size_t tracked = static_cast<size_t>(targets);
    for (size_t t = 0; t < tracked; ++t) {
        // Holds indices into rules.jewels, so that vector must keep its order from here on.
        std::vector<int>& adding = rules.adding[t];
        for (size_t j = 0; j < rules.jewels.size(); ++j)
            if (rules.jewels[j].points[t] > 0)
                adding.push_back(static_cast<int>(j));
        std::stable_sort(adding.begin(), adding.end(), [&](int a, int b) {
            const StockJewel& x = rules.jewels[static_cast<size_t>(a)];
            const StockJewel& y = rules.jewels[static_cast<size_t>(b)];
            // More points come first, and on a tie the smaller jewel; full ties keep the jewels'
            // order.
            return x.points[t] != y.points[t] ? x.points[t] > y.points[t] : x.size < y.size;
        });
    }

    std::array<std::array<int, MaxPool + 1>, MaxTracked> added {};
    std::array<std::array<int, MaxPool + 1>, MaxTracked> taken {};
    std::array<double, MaxPool + 1> worth {};
    for (const StockJewel& jewel : rules.jewels) {
        const size_t size = static_cast<size_t>(jewel.size);
        for (size_t t = 0; t < tracked; ++t) {
            added[t][size] = std::max(added[t][size], jewel.points[t]);
            // Losses are kept as positive amounts: -2 points count as 2, while a gain leaves the 0
            // in place.
            taken[t][size] = std::max(taken[t][size], -jewel.points[t]);
        }
        worth[size] = std::max(worth[size], decorations.worth(jewel.points, targets));
    }
    for (size_t t = 0; t < tracked; ++t) {
        rules.mostAdded[t].assign(StockRules::Stocks, 0);
        rules.mostTaken[t].assign(StockRules::Stocks, 0);
    }
    rules.mostWorth.assign(StockRules::Stocks, 0.0);
    for (int threes = 0; threes < StockRules::Threes; ++threes)
        for (int large = 0; large < StockRules::Larges; ++large)
            for (int slots = 0; slots < StockRules::Slots; ++slots) {
                // Body room and budget stay at their defaults, so the entries cover ordinary pools
                // only, without any demand for free slots.
                SlotStock stock;
                stock.threes = threes;
                stock.large = large;
                stock.slots = slots;
                const size_t at = StockRules::index(stock);
                for (size_t t = 0; t < tracked; ++t) {
                    rules.mostAdded[t][at]
                        = static_cast<std::int16_t>(bestInStock(threes, large, slots, added[t]));
                    rules.mostTaken[t][at]
                        = static_cast<std::int16_t>(bestInStock(threes, large, slots, taken[t]));
                }
                rules.mostWorth[at] = bestInStock(threes, large, slots, worth);
            }
    return rules;
}

} // namespace varn::finder::VARN_FINDER_BUILD::detail
