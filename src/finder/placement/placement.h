#pragma once

// Decorations for a set whose piece points are known: can some placement meet every target, and
// which placement does the finder show. Both are searches over the set's slot pools with memos, so
// one slotSearch belongs to one thread.

#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "finder/space/search_space.h"
#include "finder/support/flat_table.h"
#include "finder/support/shared_memo.h"
#include "finder/support/tuning.h"

#include "finder/support/width.h"

namespace varn::finder::VARN_FINDER_BUILD::detail {

// Slot sizes of head, body, arms, waist, legs (0 for a marked piece but the body), then the weapon.
using PoolSizes = std::array<int, PartCount + 1>;

struct Placement {
    std::array<const PoolFilling*, PartCount + 1> filling {}; // per pool; never null once placed
};

// What is known of a stock and what is missing in every target but the last, along the last: it is
// covered where the last misses at most `coveredUpTo`, and not where it misses at least
// `failingFrom`.
struct CoveredLine {
    std::int32_t coveredUpTo = INT32_MIN;
    std::int32_t failingFrom = INT32_MAX;
    static CoveredLine of(std::uint64_t word)
    {
        return { static_cast<std::int32_t>(static_cast<std::uint32_t>(word >> 32)),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(word)) };
    }
    std::uint64_t word() const
    {
        return std::uint64_t { static_cast<std::uint32_t>(coveredUpTo) } << 32
            | static_cast<std::uint32_t>(failingFrom);
    }
};

// What slot searches on several threads can share: the answers of stocks with small boxes (StockBox),
// by stock id and line, made when first asked while they take no more than MostBytes in all; and
// what the search over stocks with larger boxes found. A line's two bytes count the cells known
// to be covered from its low end and those known to fail from its high end; only ever raised.
class StockAnswers {
public:
    StockAnswers(const SearchSpace& space, size_t memoLimit);
    ~StockAnswers();
    StockAnswers(const StockAnswers&) = delete;
    StockAnswers& operator=(const StockAnswers&) = delete;

    static constexpr size_t MostBytes = size_t { 16 } << 20;
    // Mostly asked what it does not hold, and an answer costs little to work out again: a run of
    // two slots.
    using CoveredMemo = SharedMemo<PointWords + 1, std::uint64_t, 2>;
    // The lines of the stock's table, two bytes each, or nullptr when it has none (too many
    // lines, or no room).
    std::uint8_t* linesOf(int stockId);
    // By stock and what is missing, the last target left out: see CoveredLine.
    CoveredMemo& covered() { return covered_; }

private:
    const SearchSpace& space_;
    std::mutex mutex_; // for making a table
    std::vector<std::atomic<std::uint8_t*>> tables_;
    std::vector<std::unique_ptr<std::uint8_t[]>> owned_;
    size_t bytes_ = 0;
    CoveredMemo covered_; // by what is missing and the stock
};

class SlotSearch {
public:
    // `memoLimit` bounds each memo's entries; a full memo starts over. Slot searches given the same
    // `answers` share them (the slotSearch makes its own otherwise).
    explicit SlotSearch(const SearchSpace& space, size_t memoLimit = SlotSearchMemo,
        std::shared_ptr<StockAnswers> answers = nullptr);

    // Once `stop` is raised, canMeet answers false at once: a stopped search ends quickly.
    void watch(const std::atomic<bool>* stop) { stop_ = stop; }

    // Whether pieces giving `sum` (body already multiplied) can meet every target with some
    // placement in pools of plan `key` (see planKey); "meet" leaves at most the space's slack
    // missing over all targets, here and below.
    bool canMeet(const WidePoints& sum, int key);

    // The placement the finder shows for a set that canMeet: the least cost as the space weighs
    // placements (fewest slots, then fewest decorations, or the other way round); among those the
    // head takes the filling it prefers (the dearest, then the smallest rows), then the body
    // likewise, and so on to the weapon.
    Placement place(const WidePoints& sum, const PoolSizes& sizes, int multiplier);

private:
    using Residual = std::array<std::int32_t, MaxTracked>;

    Residual residualOf(const WidePoints& sum) const;
    // canMeet without a slack, the cap on decorations left out.
    bool stockCanMeet(const WidePoints& sum, const PoolPlan& plan);
    bool meetsFrom(const PoolPlan& plan, int key, int at, const Residual& missing);
    // Whether what the targets still short miss together, less the most the pools from `at` on
    // can add to them together, is more than the slack (only where a slack is allowed).
    bool jointlyLeavesTooMuch(const PoolPlan& plan, int at, const Residual& missing);
    // The most one filling of a pool of `size` slots adds to the targets of `targets` (bit t for
    // target t) together, at least 0 (the pool left empty).
    int mostAddedTogether(size_t targets, int size);
    // Whether decorations the stock takes make up `missing` in every target (slot_stock.h): the
    // first target still missing points is made up by one of the least multisets of its jewels
    // that do (any placement that meets holds one), then the rest from what is left.
    bool stockCovers(Residual missing, const SlotStock& stock);
    // `missing` with each target that the stock can at most take away from left that far over its
    // need (all sums past it are alike); the first target still missing points, -1 for none, or
    // OutOfStockReach when one misses more than the stock can add.
    static constexpr int OutOfStockReach = -2;
    int firstMissingInStock(Residual& missing, const SlotStock& stock) const;
    // One jewel adding to `target` taken, in list order: item i is jewel i / ways into the stock
    // (i even) or, where the body counts more than once (ways 2), into the body's pool. What the
    // stock and `missing` keep after it, and the least any jewel taken so far (`smallest` before)
    // added to the target; nothing where the jewel does not fit.
    struct StockStep {
        int size = 0;
        SlotStock left;
        Residual rest {};
        int least = 0;
    };
    static size_t stockWays(const SlotStock& stock) { return stock.bodyTimes > 1 ? 2 : 1; }
    std::optional<StockStep> stockStep(
        size_t target, size_t item, int smallest, const Residual& missing, const SlotStock& stock) const;
    // The multisets of the jewels adding to `target`, each into the stock or the repeated body's
    // pool, in list order from `from` on, added to what `missing` and `stock` hold; `smallest` is
    // the least any jewel taken so far added to the target.
    bool coverTarget(
        size_t target, size_t from, int smallest, const Residual& missing, const SlotStock& stock);
    // The least cost of decorations the stock takes that make up `missing` in every target, when it
    // is below `bound`; otherwise some cost at or above `bound` that no placement beats. The same
    // search as stockCovers, each least multiset of the first target's jewels in turn: the
    // cheapest placement holds one of them too.
    int stockCheapest(Residual missing, const SlotStock& stock, int bound);
    // What no placement in the stock that makes up `missing` costs less than (leastCost's bounds).
    int stockLeastCost(const Residual& missing, const SlotStock& stock) const;
    // The multisets of coverTarget, each priced with what the rest costs; `best` falls to the least
    // total below it.
    void cheapestCover(size_t target, size_t from, int smallest, int spent, const Residual& missing,
        const SlotStock& stock, int& best);
    // The least cost in the pools `sizes` left open, below `bound` (as cheapestFrom and stockCheapest),
    // filling at most `budget` slots (SlotStock::NoBudget: any; the stock path alone keeps to it).
    int cheapestIn(const PoolSizes& sizes, int multiplier, const Residual& missing, int bound,
        int budget = SlotStock::NoBudget);
    // `least` is leastCost(plan, at, missing) where the caller has it already, else -1.
    int cheapestFrom(const PoolPlan& plan, int at, const Residual& missing, int bound, int least = -1);
    int leastCost(const PoolPlan& plan, int at, const Residual& missing) const;
    int greedyCost(const PoolPlan& plan, Residual missing) const;
    WordKey<PointWords + 1> memoKey(int plan, int at, const Residual& missing) const;
    bool stopped() const { return stop_ && stop_->load(std::memory_order_relaxed); }

    const SearchSpace& space_;
    const std::atomic<bool>* stop_ = nullptr;
    BoundedMemo<PointWords + 1, bool> meets_;
    struct Cheapest {
        int cost = 0; // the least cost when exact, else a cost no placement beats
        bool exact = false;
    };
    BoundedMemo<PointWords + 1, Cheapest> cheapest_;
    BoundedMemo<PointWords + 1, Placement> placed_; // by pools and what the pieces leave missing
    BoundedMemo<PointWords + 1, Cheapest> stockCheapest_; // by what is missing and the stock
    std::shared_ptr<StockAnswers> answers_;
    // mostAddedTogether by set of targets and pool size, worked out when first asked (-1 until
    // then); empty where no slack is allowed.
    std::vector<std::array<int, MaxPool + 1>> addedTogether_;
};

} // namespace varn::finder::VARN_FINDER_BUILD::detail
