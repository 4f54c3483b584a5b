#include "finder/count/dense_count.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "finder/count/prefix.h"
#include "finder/count/sum_bounds.h"
#include "finder/count/sum_boxes.h"
#include "finder/count/sum_grid.h"
#include "finder/placement/placement.h"
#include "finder/support/threads.h"
#include "finder/support/tuning.h"

namespace varn::finder::VARN_FINDER_BUILD::detail {
namespace {

using namespace sums;

// Per stock of slots, the least sum along the line axis at which a whole set's sums meet the
// targets, line by line of the whole grid (the line's length where none does). Made when first
// asked, by whichever core asks.
class StockLines {
public:
    StockLines(const SearchSpace& space, const Grid& whole, const std::array<int, Axes>& target)
        : space_(space)
        , whole_(whole)
        , target_(target)
        , made_(space.stocks.size())
        , lines_(space.stocks.size())
    {
    }

    const std::uint8_t* of(int plan, SlotSearch& slotSearch)
    {
        const size_t stock = static_cast<size_t>(space_.plans[static_cast<size_t>(plan)].stockId);
        std::call_once(made_[stock], [&] { lines_[stock] = make(plan, slotSearch); });
        return lines_[stock].get();
    }

private:
    // The least sum of a line is no more than that of a line below it on any axis (whether a set
    // can be met only grows with its points), so each line starts from its neighbours' and asks
    // the slot search down from there: about two questions a line.
    std::unique_ptr<std::uint8_t[]> make(int plan, SlotSearch& slotSearch) const
    {
        auto least = std::make_unique<std::uint8_t[]>(whole_.lines);
        WidePoints sum {};
        auto set = [&](size_t axis, int at) {
            if (target_[axis] >= 0)
                sum[static_cast<size_t>(target_[axis])] = whole_.lowest[axis] + at;
        };
        const size_t along = static_cast<size_t>(target_[LineAxis]);
        for (int a = 0; a < whole_.extent[0]; ++a) {
            set(0, a);
            for (int b = 0; b < whole_.extent[1]; ++b) {
                set(1, b);
                for (int c = 0; c < whole_.extent[2]; ++c) {
                    set(2, c);
                    int from = whole_.length;
                    if (a > 0)
                        from = std::min<int>(from, least[whole_.line(a - 1, b, c)]);
                    if (b > 0)
                        from = std::min<int>(from, least[whole_.line(a, b - 1, c)]);
                    if (c > 0)
                        from = std::min<int>(from, least[whole_.line(a, b, c - 1)]);
                    int d = from;
                    while (d > 0) {
                        sum[along] = whole_.lowest[LineAxis] + d - 1;
                        if (!slotSearch.canMeet(sum, plan))
                            break;
                        --d;
                    }
                    least[whole_.line(a, b, c)] = static_cast<std::uint8_t>(d);
                }
            }
        }
        return least;
    }

    const SearchSpace& space_;
    const Grid& whole_;
    const std::array<int, Axes>& target_;
    std::vector<std::once_flag> made_;
    std::vector<std::unique_ptr<std::uint8_t[]>> lines_;
};

// The classes of a part by pool, and by mark (repeatsBody: only the waist's and the legs' are).
using ByPool = std::array<std::vector<int>, MaxPool + 1>;
using ClassesByPool = std::array<std::array<ByPool, 2>, PartCount>;

ClassesByPool classesByPool(const SearchSpace& space)
{
    ClassesByPool byPool;
    for (int p = 0; p < PartCount; ++p) {
        const std::vector<PieceClass>& classes = space.parts[static_cast<size_t>(p)].classes;
        for (size_t c = 0; c < classes.size(); ++c)
            byPool[static_cast<size_t>(p)][classes[c].repeatsBody ? 1 : 0]
                  [static_cast<size_t>(classes[c].pool)]
                      .push_back(static_cast<int>(c));
    }
    return byPool;
}

// The plan of a whole set of the kind whose head, arms and waist have `pools`, its legs
// `legsPool` and its body `bodyPool`.
int planOf(const SearchSpace& space, BodyKind kind, std::array<int, 3> pools, int legsPool, int bodyPool)
{
    std::array<int, MaxPool + 1> poolsOfSize {};
    for (const int pool : { pools[0], pools[1], pools[2], legsPool, space.weaponPool })
        ++poolsOfSize[static_cast<size_t>(pool)];
    return planKey(poolsOfSize, bodyPool, summedBodyTimes(kind));
}

// One way prefixes up to the arms of a box come about: the head's and the arms' pools (in either
// order) and the body's.
struct PrefixPools {
    std::array<int, 2> pools;
    int bodyPool;
};
// A box up to the arms: a kind of sets and the ways its prefixes come about. Where the body counts
// once, prefixes whose pools differ only in which part holds them have the same completions, so
// one box serves every such way.
struct BoxToCount {
    BodyKind kind;
    std::vector<PrefixPools> ways;
};

class SumCounter {
public:
    SumCounter(const SearchSpace& space, const Layout& layout, const ClassesByPool& byPool,
        StockLines& stockLines, BlockBounds& bounds, std::shared_ptr<StockAnswers> answers,
        const std::atomic<bool>& stopCounting)
        : space_(space)
        , layout_(layout)
        , byPool_(byPool)
        , stockLines_(stockLines)
        , bounds_(bounds)
        , slotSearch_(space, SumCounterSlotSearchMemo, std::move(answers))
        , stopCounting_(stopCounting)
    {
        slotSearch_.watch(&stopCounting);
    }

    // The completions of the pairs whose prefixes up to the arms fall in the box, added to `pairs`.
    void countBox(const BoxToCount& unit, std::vector<Completion>& pairs)
    {
        const BodyKind kind = unit.kind;
        const std::array<int, 2> pools = unit.ways.front().pools;
        const int bodyPool = unit.ways.front().bodyPool;
        const Grid& grid = layout_.arms;
        // Only the lines the pairs read are worked out, and of the boxes up to the waist only the
        // lines those read.
        armsWorked_.assign(grid.lines, 0);
        gatherPairs(unit);
        bool any = false;
        forEachLookup([&](size_t, int, size_t line, size_t) {
            armsWorked_[line] = 1;
            any = true;
        });
        if (!any)
            return;
        armsBox_.clear(grid, armsWorked_);
        const ByPool& waists = byPool_[WaistDepth][waistMarked(kind) ? 1 : 0];
        for (int pool = 0; pool <= MaxPool; ++pool) {
            const std::vector<int>& waistsHere = waists[static_cast<size_t>(pool)];
            if (waistsHere.empty())
                continue;
            const std::array<int, 3> upToWaist { pools[0], pools[1], pool };
            const std::span<const Shift> shifts = waistShifts(waistsHere);
            markRead(shifts);
            makeWaistBox(kind, upToWaist, bodyPool);
            if (raised(&stopCounting_))
                return;
            bounds_.keep(WaistDepth, BlockBounds::keyOf(kind, upToWaist, bodyPool), layout_.waist,
                waistBox_.best, waistWorked_);
            addShiftedSums(grid, layout_.waist, shifts, armsWorked_, waistBox_, armsBox_);
        }
        bounds_.keep(ArmsDepth, BlockBounds::keyOf(kind, pools, bodyPool), grid, armsBox_.best, armsWorked_);
        const std::vector<PieceClass>& armsClasses = space_.parts[ArmsDepth].classes;
        // The cells worked out again rather than kept from the first pass: keeping them took as
        // much memory as a box.
        forEachLookup([&](size_t pair, int a, size_t, size_t cell) {
            const std::uint32_t count = armsBox_.count[cell];
            if (count == 0)
                return;
            const PieceClass& piece = armsClasses[static_cast<size_t>(a)];
            Completion& after = pairs[pair];
            after.count += piece.size * count;
            after.bestDefence = std::max(after.bestDefence, piece.bestDefence + armsBox_.best[cell]);
        });
    }

    // Makes the lines of the plan's stock, where no core has made them yet.
    void stockLines(int plan) { stockLines_.of(plan, slotSearch_); }

private:
    // The head and arms classes with `pool` slots (a marked piece has none).
    const std::vector<int>& headsWith(int pool) const
    {
        return byPool_[HeadDepth][0][static_cast<size_t>(pool)];
    }
    const std::vector<int>& armsWith(int pool) const
    {
        return byPool_[ArmsDepth][0][static_cast<size_t>(pool)];
    }
    static std::vector<std::array<int, 2>> orders(std::array<int, 2> pools)
    {
        if (pools[0] == pools[1])
            return { pools };
        return { pools, { pools[1], pools[0] } };
    }

    // The pairs of a head and a body of each way the box's prefixes come about, with their sums,
    // in the order of their cells (so that each arms class reads the box from one end to the
    // other), and the arms pool that goes with them.
    struct PairSum {
        AxisPoints sum;
        size_t pair;
    };
    struct PairsOfWay {
        int armsPool = 0;
        std::vector<PairSum> pairs;
    };
    void gatherPairs(const BoxToCount& unit)
    {
        const size_t bodyClasses = space_.parts[BodyDepth].classes.size();
        const int times = summedBodyTimes(unit.kind);
        size_t made = 0;
        for (const PrefixPools& way : unit.ways)
            for (const auto& [headPool, armsPool] : orders(way.pools)) {
                if (armsWith(armsPool).empty())
                    continue;
                if (ways_.size() <= made)
                    ways_.resize(made + 1);
                PairsOfWay& into = ways_[made++];
                into.armsPool = armsPool;
                into.pairs.clear();
                for (const int h : headsWith(headPool))
                    for (const int b : byPool_[BodyDepth][0][static_cast<size_t>(way.bodyPool)]) {
                        PairSum entry { {}, static_cast<size_t>(h) * bodyClasses + static_cast<size_t>(b) };
                        for (size_t axis = 0; axis < Axes; ++axis)
                            entry.sum[axis] = layout_.points[HeadDepth][static_cast<size_t>(h)][axis]
                                + times * layout_.points[BodyDepth][static_cast<size_t>(b)][axis];
                        into.pairs.push_back(entry);
                    }
                std::sort(into.pairs.begin(), into.pairs.end(),
                    [](const PairSum& x, const PairSum& y) { return x.sum < y.sum; });
            }
        waysMade_ = made;
    }

    // fn(pair, arms class, line, cell) for every pair gathered and every arms class of the pool that
    // goes with it, at the line and cell its sums fall in.
    template <typename Fn> void forEachLookup(Fn&& fn) const
    {
        const Grid& grid = layout_.arms;
        const auto second = static_cast<size_t>(grid.extent[2]);
        const size_t first = static_cast<size_t>(grid.extent[1]) * second;
        for (size_t w = 0; w < waysMade_; ++w) {
            const PairsOfWay& way = ways_[w];
            for (const int a : armsWith(way.armsPool)) {
                const AxisPoints& on = layout_.points[ArmsDepth][static_cast<size_t>(a)];
                for (const PairSum& entry : way.pairs) {
                    const size_t line = static_cast<size_t>(grid.at(0, entry.sum[0] + on[0])) * first
                        + static_cast<size_t>(grid.at(1, entry.sum[1] + on[1])) * second
                        + static_cast<size_t>(grid.at(2, entry.sum[2] + on[2]));
                    fn(entry.pair, a, line,
                        line * grid.stride + static_cast<size_t>(grid.at(3, entry.sum[3] + on[3])));
                }
            }
        }
    }

    // The lines of the box up to the waist that the worked lines up to the arms read.
    void markRead(std::span<const Shift> shifts)
    {
        const Grid& grid = layout_.arms;
        const Grid& next = layout_.waist;
        waistWorked_.assign(next.lines, 0);
        std::vector<int>& worked = workedThirds_;
        for (int a = 0; a < grid.extent[0]; ++a)
            for (int b = 0; b < grid.extent[1]; ++b) {
                worked.clear();
                const size_t plane = grid.line(a, b, 0);
                for (int c = 0; c < grid.extent[2]; ++c)
                    if (armsWorked_[plane + static_cast<size_t>(c)])
                        worked.push_back(c);
                if (worked.empty())
                    continue;
                for (const Shift& shift : shifts) {
                    std::uint8_t* read = &waistWorked_[next.line(
                        shift.to[0][static_cast<size_t>(a)], shift.to[1][static_cast<size_t>(b)], 0)];
                    const int* third = shift.to[2].data();
                    for (const int c : worked)
                        read[third[c]] = 1;
                }
            }
    }

    // The box up to the waist of `kind` with the pools of head, arms and waist `pools` and the
    // body's `bodyPool`, from every legs class the kind allows.
    void makeWaistBox(BodyKind kind, std::array<int, 3> pools, int bodyPool)
    {
        const Grid& grid = layout_.waist;
        const Grid& whole = layout_.whole;
        waistBox_.clear(grid, waistWorked_);
        const ByPool& legs = byPool_[LegsDepth][legsMarked(kind) ? 1 : 0];
        const std::vector<PieceClass>& legsClasses = space_.parts[LegsDepth].classes;
        size_t made = 0;
        for (int legsPool = 0; legsPool <= MaxPool; ++legsPool) {
            if (legs[static_cast<size_t>(legsPool)].empty())
                continue;
            const std::uint8_t* least
                = stockLines_.of(planOf(space_, kind, pools, legsPool, bodyPool), slotSearch_);
            for (const int l : legs[static_cast<size_t>(legsPool)]) {
                // Meeting at whole.lowest + m along the line asks of the prefix at least that
                // less the legs' points.
                const AxisPoints& on = layout_.points[LegsDepth][static_cast<size_t>(l)];
                Shift& shift = shiftAt(legsShifts_, made++);
                shift.set(grid, whole, on);
                shift.along = static_cast<int>(whole.lowest[LineAxis] - on[LineAxis] - grid.lowest[LineAxis]);
                shift.least = least;
                shift.rows = static_cast<std::uint32_t>(legsClasses[static_cast<size_t>(l)].size);
                shift.defence = static_cast<std::int16_t>(legsClasses[static_cast<size_t>(l)].bestDefence);
            }
        }
        if (raised(&stopCounting_))
            return;
        addLeastSums(grid, whole, std::span<const Shift>(legsShifts_.data(), made), waistWorked_, waistBox_);
    }

    // The waist classes `waists` as the box up to the arms reads the box up to the waist.
    std::span<const Shift> waistShifts(const std::vector<int>& waists)
    {
        const Grid& grid = layout_.arms;
        const Grid& next = layout_.waist;
        size_t made = 0;
        for (const int w : waists) {
            const AxisPoints& on = layout_.points[WaistDepth][static_cast<size_t>(w)];
            const PieceClass& piece = space_.parts[WaistDepth].classes[static_cast<size_t>(w)];
            Shift& shift = shiftAt(waistShifts_, made++);
            shift.set(grid, next, on);
            shift.along = static_cast<int>(grid.lowest[LineAxis] + on[LineAxis] - next.lowest[LineAxis]);
            shift.rows = static_cast<std::uint32_t>(piece.size);
            shift.defence = static_cast<std::int16_t>(piece.bestDefence);
        }
        return { waistShifts_.data(), made };
    }

    static Shift& shiftAt(std::vector<Shift>& shifts, size_t i)
    {
        if (shifts.size() <= i)
            shifts.resize(i + 1);
        return shifts[i];
    }

    const SearchSpace& space_;
    const Layout& layout_;
    const ClassesByPool& byPool_;
    StockLines& stockLines_;
    BlockBounds& bounds_;
    SlotSearch slotSearch_;
    const std::atomic<bool>& stopCounting_;
    Box<std::uint32_t> armsBox_;
    Box<std::uint16_t> waistBox_;
    std::vector<std::uint8_t> armsWorked_; // by line
    std::vector<std::uint8_t> waistWorked_;
    std::vector<Shift> legsShifts_;
    std::vector<Shift> waistShifts_;
    std::vector<PairsOfWay> ways_;
    size_t waysMade_ = 0;
    std::vector<int> workedThirds_;
};

// The boxes up to the arms to count, the heaviest first, so that no core is left with a heavy box
// at the end: about as heavy as the lines its pairs read times the waist classes added to them.
std::vector<BoxToCount> boxesHeaviestFirst(const ClassesByPool& byPool, const Layout& layout)
{
    auto classes = [&](int part, bool marked, int pool) {
        return byPool[static_cast<size_t>(part)][marked ? 1 : 0][static_cast<size_t>(pool)].size();
    };
    std::vector<std::pair<size_t, BoxToCount>> weighed;
    for (const BodyKind kind : SetKinds) {
        size_t waists = 0;
        for (int pool = 0; pool <= MaxPool; ++pool)
            waists += classes(WaistDepth, waistMarked(kind), pool);
        // By all three pools where the body counts once.
        std::map<std::array<int, 3>, std::pair<size_t, BoxToCount>> byPools;
        for (int x = 0; x <= MaxPool; ++x)
            for (int y = x; y <= MaxPool; ++y)
                for (int body = 0; body <= MaxPool; ++body) {
                    size_t lookups = classes(HeadDepth, false, x) * classes(ArmsDepth, false, y)
                        + (x == y ? 0 : classes(HeadDepth, false, y) * classes(ArmsDepth, false, x));
                    lookups *= classes(BodyDepth, false, body);
                    if (lookups == 0)
                        continue;
                    std::array<int, 3> all { x, y, body };
                    if (kind == BodyKind::Once)
                        std::sort(all.begin(), all.end());
                    else
                        all = { x * (MaxPool + 1) + y, body, 0 };
                    auto& [weight, unit] = byPools[all];
                    weight += lookups;
                    unit.kind = kind;
                    unit.ways.push_back(PrefixPools { { x, y }, body });
                }
        for (auto& [pools, weighing] : byPools) {
            auto& [lookups, unit] = weighing;
            weighed.push_back({ lookups + waists * std::min(lookups, layout.arms.lines), std::move(unit) });
        }
    }
    std::stable_sort(
        weighed.begin(), weighed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<BoxToCount> units;
    for (auto& [weight, unit] : weighed)
        units.push_back(std::move(unit));
    return units;
}

// A plan of every stock the boxes' sets can have, each once.
std::vector<int> stockPlans(
    const SearchSpace& space, const ClassesByPool& byPool, const std::vector<BoxToCount>& units)
{
    auto classes = [&](int part, bool marked, int pool) {
        return byPool[static_cast<size_t>(part)][marked ? 1 : 0][static_cast<size_t>(pool)].size();
    };
    std::vector<int> plans;
    std::vector<bool> planned(space.stocks.size());
    for (const BoxToCount& unit : units)
        for (int waist = 0; waist <= MaxPool; ++waist) {
            if (classes(WaistDepth, waistMarked(unit.kind), waist) == 0)
                continue;
            for (int legs = 0; legs <= MaxPool; ++legs) {
                if (classes(LegsDepth, legsMarked(unit.kind), legs) == 0)
                    continue;
                const PrefixPools& way = unit.ways.front();
                const int plan
                    = planOf(space, unit.kind, { way.pools[0], way.pools[1], waist }, legs, way.bodyPool);
                const size_t stock = static_cast<size_t>(space.plans[static_cast<size_t>(plan)].stockId);
                if (!planned[stock]) {
                    planned[stock] = true;
                    plans.push_back(plan);
                }
            }
        }
    return plans;
}

} // namespace

bool countsOverSums(const SearchSpace& space)
{
    if (space.slack != 0 || space.resistanceCount > 0 || space.minFreeSlots > 0
        || space.mostDecorations != SearchSpace::NoDecorationCap || space.targetCount < 1
        || space.targetCount > static_cast<int>(Axes))
        return false;
    for (const PartSpace& part : space.parts)
        if (part.lowestDefence < 0 || part.highestDefence > MostDefence)
            return false;
    return layoutOf(space).fits;
}

CountResult countOverSums(const SearchSpace& space, const SearchControl& control)
{
    const Layout layout = layoutOf(space);
    const unsigned share = std::max(control.memoShare, 1u);
    auto answers
        = std::make_shared<StockAnswers>(space, std::max<size_t>(SumCountAnswers / share, LeastMemoShare));
    StockLines stockLines(space, layout.whole, layout.target);
    auto bounds = std::make_shared<BlockBounds>(layout);
    const ClassesByPool byPool = classesByPool(space);
    const std::vector<BoxToCount> units = boxesHeaviestFirst(byPool, layout);
    // The stocks' lines come first, each taken by one core, so that the boxes do not wait on one
    // core working out a stock they all need.
    const std::vector<int> plans = stockPlans(space, byPool, units);
    std::atomic<size_t> nextPlan { 0 };
    const size_t boxBytes = layout.arms.cells() * (sizeof(std::uint32_t) + sizeof(std::int16_t))
        + layout.waist.cells() * (sizeof(std::uint16_t) + sizeof(std::int16_t));
    const unsigned cores
        = std::clamp(static_cast<unsigned>(BoxesBudget / share / std::max<size_t>(boxBytes, 1)), 1u,
            threadsFor(control.threads, CountingThreadsCap));
    std::atomic<bool> stopCounting { false };
    std::atomic<size_t> nextUnit { 0 };
    std::atomic<size_t> unitsDone { 0 };
    const size_t pairCount = space.parts[HeadDepth].classes.size() * space.parts[BodyDepth].classes.size();
    std::vector<std::vector<Completion>> found(cores);
    auto work = [&](unsigned core, const std::function<void()>& tick) {
        std::vector<Completion>& pairs = found[core];
        pairs.assign(pairCount, Completion {});
        SumCounter counter(space, layout, byPool, stockLines, *bounds, answers, stopCounting);
        for (size_t plan = nextPlan++; plan < plans.size() && !raised(&stopCounting); plan = nextPlan++) {
            if (tick)
                tick();
            if (raised(control.stop)) {
                stopCounting = true;
                break;
            }
            counter.stockLines(plans[plan]);
        }
        for (;;) {
            if (tick)
                tick();
            if (raised(control.stop))
                stopCounting = true;
            const size_t unit = nextUnit++;
            if (stopCounting || unit >= units.size())
                break;
            counter.countBox(units[unit], pairs);
            const size_t done = ++unitsDone;
            if (core == 0 && control.progress)
                control.progress(static_cast<double>(done) / static_cast<double>(units.size()));
        }
    };
    if (control.progress)
        control.progress(0.0);
    // Every box is heavy: the helpers start at once.
    const FanOut plan { cores, true, "to count the sets", control.beforeThread, control.threadStarted,
        [&] { stopCounting = true; } };
    fanOut(plan, {}, work);
    CountResult result;
    addPairs(space, found, result);
    result.answers = answers;
    result.bounds = bounds;
    result.stopped = raised(control.stop);
    if (control.progress && !result.stopped)
        control.progress(1.0);
    return result;
}

} // namespace varn::finder::VARN_FINDER_BUILD::detail
