#include "finder/placement/placement.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>

namespace varn::finder::VARN_FINDER_BUILD::detail {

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

namespace {

// The targets that may fall short (guards never may), when at most MaxTargets; else 0.
size_t jointTargets(const SearchSpace& space)
{
    const int targets = std::min(space.targetCount, space.hardFrom);
    return targets <= MaxTargets ? static_cast<size_t>(targets) : 0;
}

} // namespace

SlotSearch::SlotSearch(const SearchSpace& space, size_t memoLimit, std::shared_ptr<StockAnswers> answers)
    : space_(space)
    , meets_(memoLimit)
    , cheapest_(memoLimit)
    , placed_(memoLimit / PlacedShare)
    , stockCheapest_(memoLimit / StockCheapestShare)
    , answers_(answers ? std::move(answers) : std::make_shared<StockAnswers>(space, memoLimit))
{
    static_assert(MaxTargets <= 8, "a set of targets is a byte");
    if (space_.slack > 0 && jointTargets(space_) > 0) {
        std::array<int, MaxPool + 1> unknown;
        unknown.fill(-1);
        addedTogether_.assign(size_t { 1 } << jointTargets(space_), unknown);
    }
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
        if (!stockCanMeet(sum, plan))
            return false;
        if (space_.mostDecorations == SearchSpace::NoDecorationCap)
            return true;
        // Decorations weigh most here: the cheapest placement holds the fewest of them.
        const int bound = space_.weights.of(0, space_.mostDecorations + 1);
        return stockCheapest(residualOf(sum), plan.stock, bound) < bound;
    }
    if (space_.minFreeSlots > 0) {
        // The cheapest placement uses the fewest slots; it must leave enough of the usable ones.
        int usable = 0;
        for (int at = 0; at < plan.poolCount; ++at)
            usable += plan.size[static_cast<size_t>(at)];
        if (usable < space_.minFreeSlots)
            return false;
        const int bound = space_.weights.of(usable - space_.minFreeSlots + 1, 0);
        return cheapestFrom(plan, 0, residualOf(sum), bound) < bound;
    }
    return meetsFrom(plan, key, 0, residualOf(sum));
}

bool SlotSearch::stockCanMeet(const WidePoints& sum, const PoolPlan& plan)
{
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
    if (!addedTogether_.empty() && jointlyLeavesTooMuch(plan, at, missing))
        return false;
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

// A target's shortfall is never below what it misses less what the decorations add to it, so the
// shortfall of the targets still short is at least what they miss together less what the pools
// add to them together; no pool's filling adds more to them together than mostAddedTogether.
// Never drops a placement that keeps the slack. Target by target (mostAddedLeavesTooMuch) each
// pool counts once for every target, which with much slack allowed cuts little.
bool SlotSearch::jointlyLeavesTooMuch(const PoolPlan& plan, int at, const Residual& missing)
{
    size_t short_ = 0;
    std::int64_t together = 0;
    for (size_t t = 0; t < jointTargets(space_); ++t)
        if (missing[t] > 0) {
            short_ |= size_t { 1 } << t;
            together += missing[t];
        }
    if (together <= space_.slack)
        return false;
    for (int pool = at; pool < plan.poolCount; ++pool)
        together -= std::int64_t { plan.multiplier[static_cast<size_t>(pool)] }
            * mostAddedTogether(short_, plan.size[static_cast<size_t>(pool)]);
    return together > space_.slack;
}

int SlotSearch::mostAddedTogether(size_t targets, int size)
{
    int& most = addedTogether_[targets][static_cast<size_t>(size)];
    if (most >= 0)
        return most;
    // The unbeaten fillings hold one at least as good in every target as any other filling.
    most = 0;
    for (const Points& filling : space_.decorations.unbeaten[static_cast<size_t>(size)]) {
        int added = 0;
        for (size_t t = 0; t < jointTargets(space_); ++t)
            if ((targets >> t & 1) != 0)
                added += filling[t];
        most = std::max(most, added);
    }
    return most;
}

} // namespace varn::finder::VARN_FINDER_BUILD::detail
