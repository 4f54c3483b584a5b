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

} // namespace

StockAnswers::StockAnswers(const SearchSpace& space, size_t memoLimit)
    : space_(space)
    , tables_(space.stocks.size())
    , owned_(space.stocks.size())
    , covered_(memoLimit)
{
}

StockAnswers::~StockAnswers() = default;

std::uint8_t* StockAnswers::linesOf(int stockId)
{
    const size_t id = static_cast<size_t>(stockId);
    if (std::uint8_t* lines = tables_[id].load(std::memory_order_acquire))
        return lines;
    const size_t bytes = 2 * size_t { space_.stockBoxes[id].lines };
    if (bytes == 0)
        return nullptr;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!owned_[id]) {
        if (bytes_ + bytes > MostBytes)
            return nullptr;
        owned_[id] = std::make_unique<std::uint8_t[]>(bytes);
        bytes_ += bytes;
        tables_[id].store(owned_[id].get(), std::memory_order_release);
    }
    return owned_[id].get();
}

SlotSearch::SlotSearch(const SearchSpace& space, size_t memoLimit, std::shared_ptr<StockAnswers> answers)
    : space_(space)
    , meets_(memoLimit)
    , cheapest_(memoLimit)
    , placed_(memoLimit / PlacedShare)
    , stockCheapest_(memoLimit / StockCheapestShare)
    , answers_(answers ? std::move(answers) : std::make_shared<StockAnswers>(space, memoLimit))
{
}

SlotSearch::Residual SlotSearch::residualOf(const WidePoints& sum) const
{
    Residual missing {};
    for (size_t t = 0; t < static_cast<size_t>(space_.targetCount); ++t) {
        const std::int64_t clamped = std::clamp<std::int64_t>(sum[t], space_.low[t], space_.high[t]);
        missing[t] = static_cast<std::int32_t>(space_.need[t] - clamped);
    }
    return missing;
}

WordKey<PointWords + 1> SlotSearch::memoKey(int plan, int at, const Residual& missing) const
{
    // Residuals stay within a few hundred points of zero (sums are clamped), so 16 bits hold them.
    std::array<std::int16_t, MaxTracked> packed {};
    static_assert(sizeof packed <= PointWords * sizeof(std::uint64_t), "residuals fit their words");
    for (size_t t = 0; t < static_cast<size_t>(space_.targetCount); ++t)
        packed[t] = static_cast<std::int16_t>(missing[t]);
    WordKey<PointWords + 1> key {};
    std::memcpy(key.data(), packed.data(), sizeof packed);
    key[PointWords] = static_cast<std::uint64_t>(plan) << 8 | static_cast<std::uint64_t>(at);
    return key;
}

namespace {

void raiseTo(std::atomic_ref<std::uint8_t> bound, int value)
{
    std::uint8_t known = bound.load(std::memory_order_relaxed);
    while (known < value
        && !bound.compare_exchange_weak(known, static_cast<std::uint8_t>(value), std::memory_order_relaxed)) {
    }
}

} // namespace

bool SlotSearch::canMeet(const WidePoints& sum, int key)
{
    if (stopped())
        return false;
    const PoolPlan& plan = space_.plans[static_cast<size_t>(key)];
    if (space_.slack == 0) {
        if (plan.stock.budget < 0)
            return false; // the pools hold fewer slots than must stay free
        const StockBox& box = space_.stockBoxes[static_cast<size_t>(plan.stockId)];
        // Most questions fail the first two bounds of stockCovers; they are asked here first, on
        // the sums as they come, before anything else is worked out.
        double worth = 0;
        for (size_t t = 0; t < static_cast<size_t>(space_.targetCount); ++t) {
            const std::int64_t lacking = space_.need[t] - sum[t];
            if (lacking > box.highest[t])
                return false;
            if (lacking > 0)
                worth += static_cast<double>(lacking) * space_.decorations.slotsPerPoint[t];
        }
        if (worth > box.worth + WorthTie)
            return false;
        const Residual missing = residualOf(sum);
        std::uint8_t* lines = box.lines > 0 ? answers_->linesOf(plan.stockId) : nullptr;
        if (!lines)
            return stockCovers(missing, plan.stock);
        size_t line = 0;
        for (size_t t = 0; t < static_cast<size_t>(space_.targetCount); ++t) {
            if (missing[t] > box.highest[t])
                return false;
            line += static_cast<size_t>(std::max(missing[t], box.lowest[t]) - box.lowest[t]) * box.stride[t];
        }
        const size_t along = static_cast<size_t>(box.line);
        const int cell = std::max(missing[along], box.lowest[along]) - box.lowest[along];
        // Every bound a thread writes is true, so the lines need no lock: a bound read stale only
        // has the answer worked out once more.
        std::atomic_ref<std::uint8_t> coveredBelow(lines[2 * line]);
        std::atomic_ref<std::uint8_t> failingAbove(lines[2 * line + 1]);
        if (cell < coveredBelow.load(std::memory_order_relaxed))
            return true;
        if (cell >= box.lineLength - failingAbove.load(std::memory_order_relaxed))
            return false;
        const bool covered = stockCovers(missing, plan.stock);
        raiseTo(covered ? coveredBelow : failingAbove, covered ? cell + 1 : box.lineLength - cell);
        return covered;
    }
    if (space_.minFreeSlots > 0) {
        // The cheapest placement uses the fewest slots; it must leave enough of the usable ones.
        int usable = 0;
        for (int at = 0; at < plan.poolCount; ++at)
            usable += plan.size[static_cast<size_t>(at)];
        if (usable < space_.minFreeSlots)
            return false;
        const int bound = placementCost(usable - space_.minFreeSlots + 1, 0);
        return cheapestFrom(plan, 0, residualOf(sum), bound) < bound;
    }
    return meetsFrom(plan, key, 0, residualOf(sum));
}

namespace {

// The stock of one pool of `size` slots, for what the repeated body's pool can hold.
SlotStock onePool(int size)
{
    SlotStock pool;
    pool.threes = size >= 3 ? 1 : 0;
    pool.large = size >= 2 ? 1 : 0;
    pool.slots = size;
    return pool;
}

} // namespace

int SlotSearch::firstMissingInStock(Residual& missing, const SlotStock& stock) const
{
    const StockRules& rules = space_.stock;
    const size_t in = StockRules::index(stock);
    const size_t body = StockRules::index(onePool(stock.bodyRoom));
    const int times = stock.bodyRoom > 0 ? stock.bodyTimes : 0;
    int first = -1;
    for (size_t t = 0; t < static_cast<size_t>(space_.targetCount); ++t) {
        // What the stock can take away at most leaves a target this far over its need met
        // whatever is placed, so that all sums past it are alike.
        missing[t] = std::max(missing[t], -(rules.mostTaken[t][in] + times * rules.mostTaken[t][body]));
        if (missing[t] <= 0)
            continue;
        if (missing[t] > rules.mostAdded[t][in] + times * rules.mostAdded[t][body])
            return OutOfStockReach;
        if (first < 0)
            first = static_cast<int>(t);
    }
    return first;
}

bool SlotSearch::stockCovers(Residual missing, const SlotStock& stock)
{
    const int first = firstMissingInStock(missing, stock);
    if (first == OutOfStockReach)
        return false;
    if (first < 0)
        return true;
    const StockRules& rules = space_.stock;
    const DecorationChoice& decorations = space_.decorations;
    const int targets = space_.targetCount;
    const size_t in = StockRules::index(stock);
    const size_t body = StockRules::index(onePool(stock.bodyRoom));
    const int times = stock.bodyRoom > 0 ? stock.bodyTimes : 0;
    if (decorations.missingOutweighsWorth(
            missing, targets, rules.mostWorth[in] + times * rules.mostWorth[body])
        || decorations.slotsNeededExceed(missing, targets, stock.slots + times * stock.bodyRoom))
        return false;

    // Kept by line: what the last target misses left out, the answer only grows as it misses less.
    const size_t along = static_cast<size_t>(targets - 1);
    Residual others = missing;
    others[along] = 0;
    WordKey<PointWords + 1> memo = memoKey(0, 0, others);
    memo[PointWords] = stock.word();
    const std::uint64_t hash = hashWords(memo);
    StockAnswers::CoveredMemo& covered = answers_->covered();
    CoveredLine line;
    if (const std::optional<std::uint64_t> known = covered.find(memo, hash)) {
        line = CoveredLine::of(*known);
        if (missing[along] <= line.coveredUpTo)
            return true;
        if (missing[along] >= line.failingFrom)
            return false;
    }
    const bool result = coverTarget(static_cast<size_t>(first), 0, INT_MAX, missing, stock);
    if (result)
        line.coveredUpTo = std::max(line.coveredUpTo, missing[along]);
    else
        line.failingFrom = std::min(line.failingFrom, missing[along]);
    // A thread that stores over another's bounds loses them, never makes them wrong.
    covered.store(memo, hash, line.word());
    return result;
}

std::optional<SlotSearch::StockStep> SlotSearch::stockStep(
    size_t target, size_t item, int smallest, const Residual& missing, const SlotStock& stock) const
{
    const size_t ways = stockWays(stock);
    const StockJewel& jewel
        = space_.stock.jewels[static_cast<size_t>(space_.stock.adding[target][item / ways])];
    const bool intoBody = item % ways == 1;
    if (intoBody ? !stock.bodyTakes(jewel.size) : !stock.takes(jewel.size))
        return std::nullopt;
    StockStep step;
    step.size = jewel.size;
    step.left = stock;
    if (intoBody)
        step.left.bodyTake(jewel.size);
    else
        step.left.take(jewel.size);
    const int times = intoBody ? stock.bodyTimes : 1;
    step.rest = missing;
    for (size_t t = 0; t < static_cast<size_t>(space_.targetCount); ++t)
        step.rest[t] -= times * jewel.points[t];
    step.least = std::min(smallest, times * jewel.points[target]);
    return step;
}

bool SlotSearch::coverTarget(
    size_t target, size_t from, int smallest, const Residual& missing, const SlotStock& stock)
{
    const size_t items = space_.stock.adding[target].size() * stockWays(stock);
    for (size_t item = from; item < items; ++item) {
        const std::optional<StockStep> step = stockStep(target, item, smallest, missing, stock);
        if (!step)
            continue;
        if (step->rest[target] > 0) {
            if (coverTarget(target, item, step->least, step->rest, step->left))
                return true;
        } else if (step->rest[target] + step->least > 0 && stockCovers(step->rest, step->left)) {
            // Only the least multisets: without the jewel that added least, the target falls short.
            return true;
        }
    }
    return false;
}

bool SlotSearch::meetsFrom(const PoolPlan& plan, int key, int at, const Residual& missing)
{
    const int targets = space_.targetCount;
    const DecorationChoice& decorations = space_.decorations;
    const size_t from = static_cast<size_t>(at);
    if (decorations.mostAddedLeavesTooMuch(missing, plan.highestFrom[from], targets))
        return false;
    if (shortfallOf(missing, targets, space_.hardFrom) <= space_.slack)
        return true;
    if (decorations.missingOutweighsWorth(missing, targets, plan.worthFrom[from])
        || decorations.slotsNeededExceed(missing, targets, plan.slotsFrom[from]))
        return false;

    const WordKey<PointWords + 1> memo = memoKey(plan.poolsFromKey[static_cast<size_t>(at)], 0, missing);
    if (const bool* known = meets_.find(memo))
        return *known;
    const size_t size = static_cast<size_t>(plan.size[static_cast<size_t>(at)]);
    const int times = plan.multiplier[static_cast<size_t>(at)];
    // What is missing at or below this stays met whatever the later pools take away (<= 0).
    const Points& safeMissing = plan.lowestFrom[static_cast<size_t>(at + 1)];
    // A filling worth less in the missing targets than what the later pools cannot make up leaves
    // too much missing (worth falls by at most that), and so does every filling after it.
    const double mustAdd = decorations.worth(missing, targets) - plan.worthFrom[static_cast<size_t>(at + 1)]
        - decorations.slackWorth() - WorthMargin;
    size_t missingTargets = 0;
    for (size_t t = 0; t < static_cast<size_t>(targets); ++t)
        if (missing[t] > 0)
            missingTargets |= size_t { 1 } << t;
    const std::vector<Points>& unbeaten = decorations.unbeaten[size];
    const std::vector<DecorationChoice::Ranked>& ranked
        = decorations.unbeatenByMissing[size].of(decorations.rankedIndex(missingTargets));
    bool result = false;
    for (size_t i = 0; i < ranked.size() && times * ranked[i].worth >= mustAdd; ++i) {
        const Points& filling = unbeaten[static_cast<size_t>(ranked[i].index)];
        // A filling that adds only to targets already safe from the later pools does no more than
        // leaving the pool empty, which is tried last.
        bool helps = false;
        for (size_t t = 0; t < static_cast<size_t>(targets) && !helps; ++t)
            helps = filling[t] > 0 && missing[t] > safeMissing[t];
        if (!helps)
            continue;
        Residual rest = missing;
        for (size_t t = 0; t < static_cast<size_t>(targets); ++t)
            rest[t] = std::max(rest[t] - times * filling[t], safeMissing[t]);
        if (meetsFrom(plan, key, at + 1, rest)) {
            result = true;
            break;
        }
    }
    if (!result) {
        Residual rest = missing;
        for (size_t t = 0; t < static_cast<size_t>(targets); ++t)
            rest[t] = std::max(rest[t], safeMissing[t]);
        result = meetsFrom(plan, key, at + 1, rest);
    }
    meets_.store(memo, result);
    return result;
}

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
    int best
        = space_.slack == 0 ? cheapestIn(sizes, multiplier, missing, Unplaceable) : greedyCost(all, missing);
    if (space_.slack == 0) {
        // The search over the stock finds the least cost at once.
    } else if (best < Unplaceable) {
        // A placement found greedily bounds the search, which then only looks for cheaper ones.
        best = std::min(best, cheapestFrom(all, 0, missing, best));
    } else {
        best = leastCost(all, 0, missing);
        for (int bound = best + 1;; bound += placementCost(1, 0)) {
            best = cheapestFrom(all, 0, missing, bound);
            if (best < bound || best >= Unplaceable)
                break;
        }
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
            if (filling.cost() > best)
                continue;
            Residual left = missing;
            for (size_t t = 0; t < static_cast<size_t>(space_.targetCount); ++t)
                left[t] = std::max(left[t] - times * filling.points[t], rest.lowestFrom[0][t]);
            const int after = cheapestIn(open, multiplier, left, best - filling.cost() + 1);
            if (filling.cost() + after == best) {
                placement.filling[pool] = &filling;
                missing = left;
                best = after;
                break;
            }
        }
    }
    placed_.store(memo, placement);
    return placement;
}

int SlotSearch::cheapestIn(const PoolSizes& sizes, int multiplier, const Residual& missing, int bound)
{
    if (space_.slack > 0)
        return cheapestFrom(space_.plans[static_cast<size_t>(planKey(sizes, multiplier))], 0, missing, bound);
    std::array<int, MaxPool + 1> poolsOfSize {};
    for (size_t p = 0; p < sizes.size(); ++p)
        if (p != static_cast<size_t>(partSlot(BodyPart::Body)))
            ++poolsOfSize[static_cast<size_t>(sizes[p])];
    // The least cost holds the fewest slots, which is all free slots ask: they need no budget here.
    const SlotStock stock
        = stockOf(poolsOfSize, sizes[static_cast<size_t>(partSlot(BodyPart::Body))], multiplier, 0);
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
    return placementCost(std::max(static_cast<int>(std::ceil(slots - WorthMargin)), 1),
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
        const int cost = spent + placementCost(step->size, 1);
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
    return placementCost(std::max(static_cast<int>(std::ceil(slots - WorthMargin)), 1),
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
