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
#include "finder/placement/placement.h"
#include "finder/support/threads.h"
#include "finder/support/tuning.h"

namespace varn::finder::VARN_FINDER_BUILD::detail {
namespace {

constexpr size_t Axes = 4;
constexpr size_t LineAxis = Axes - 1;
// A cell's best defence is kept in 16 bits: the count takes pieces whose defences are 0 to
// MostDefence (countsOverSums), so two pieces' worth fits, and "none" plus a piece's defence is
// still below zero, below any set's. Only a cell that counts sets has a best of 0 or more.
constexpr std::int16_t NoBest = INT16_MIN / 2;
constexpr std::int64_t MostDefence = 8000;
static_assert(2 * MostDefence <= INT16_MAX && NoBest + MostDefence < 0, "a cell's best fits 16 bits");
constexpr std::int16_t NoBestKept = INT16_MIN;
// A line's least sum at which a stock meets is kept in a byte.
constexpr int MostExtent = 250;
// Cells of one box. Each core keeps a box up to the arms (6 bytes a cell) and one up to the waist
// (4 bytes); together the cores' boxes take at most BoxesBudget (support/tuning.h).
constexpr size_t MostCells = size_t { 1 } << 20;

using AxisPoints = std::array<std::int32_t, Axes>;

// The sums of prefixes of one depth: per axis from `lowest` to `cap`, the cell at cap standing for
// every sum at or above it (whatever comes after, such a sum meets its target with any placement).
struct Grid {
    std::array<std::int64_t, Axes> lowest {};
    std::array<std::int64_t, Axes> cap {};
    std::array<int, Axes> extent {};
    size_t lines = 1;
    int length = 1;
    // Cells from one line to the next in a box: the boxes up to the arms and up to the waist have
    // the same, longer than either's lines (see addShiftedSums).
    size_t stride = 1;

    void close()
    {
        lines = 1;
        for (size_t axis = 0; axis < Axes; ++axis) {
            extent[axis] = static_cast<int>(cap[axis] - lowest[axis] + 1);
            if (axis != LineAxis)
                lines *= static_cast<size_t>(extent[axis]);
        }
        length = extent[LineAxis];
        stride = static_cast<size_t>(length);
    }
    size_t cells() const { return lines * stride; }
    int at(size_t axis, std::int64_t sum) const
    {
        return static_cast<int>(std::min(sum, cap[axis]) - lowest[axis]);
    }
    size_t line(int a, int b, int c) const
    {
        return (static_cast<size_t>(a) * static_cast<size_t>(extent[1]) + static_cast<size_t>(b))
            * static_cast<size_t>(extent[2])
            + static_cast<size_t>(c);
    }
};

// The search's targets on the axes (the longest range last, so that lines are long), the grids of
// sums up to the arms, up to the waist and of whole sets, and every class's points on the axes.
struct Layout {
    std::array<int, Axes> target { -1, -1, -1, -1 }; // -1: an axis of no target, one cell wide
    Grid arms;
    Grid waist;
    Grid whole;
    std::array<std::vector<AxisPoints>, PartCount> points;
    bool fits = false;
};

Layout layoutOf(const SearchSpace& space)
{
    Layout layout;
    const size_t targets = static_cast<size_t>(space.targetCount);
    if (targets == 0 || targets > Axes)
        return layout;
    auto lowestOf = [&](int part, size_t t) -> std::int64_t {
        return space.parts[static_cast<size_t>(part)].lowestPoints[t];
    };
    // Per target: the least sums up to the arms, the waist and the whole set, and their caps.
    struct Range {
        std::int64_t arms, waist, whole, armsCap, waistCap, wholeCap;
    };
    std::vector<Range> ranges(targets);
    for (size_t t = 0; t < targets; ++t) {
        Range& r = ranges[t];
        // The body counts up to three times.
        const std::int64_t bodyLeast = std::min<std::int64_t>(
            lowestOf(BodyDepth, t), std::int64_t { MostBodyMultiplier } * lowestOf(BodyDepth, t));
        r.wholeCap = space.high[t];
        r.waistCap = r.wholeCap - lowestOf(LegsDepth, t);
        r.armsCap = r.waistCap - lowestOf(WaistDepth, t);
        r.arms = std::min(lowestOf(HeadDepth, t) + bodyLeast + lowestOf(ArmsDepth, t), r.armsCap);
        r.waist = std::min(r.arms + lowestOf(WaistDepth, t), r.waistCap);
        r.whole = std::min(r.waist + lowestOf(LegsDepth, t), r.wholeCap);
    }
    std::vector<size_t> order(targets);
    for (size_t t = 0; t < targets; ++t)
        order[t] = t;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return ranges[a].armsCap - ranges[a].arms < ranges[b].armsCap - ranges[b].arms;
    });
    for (size_t i = 0; i < targets; ++i) {
        const size_t axis = Axes - targets + i;
        const size_t t = order[i];
        layout.target[axis] = static_cast<int>(t);
        layout.arms.lowest[axis] = ranges[t].arms;
        layout.arms.cap[axis] = ranges[t].armsCap;
        layout.waist.lowest[axis] = ranges[t].waist;
        layout.waist.cap[axis] = ranges[t].waistCap;
        layout.whole.lowest[axis] = ranges[t].whole;
        layout.whole.cap[axis] = ranges[t].wholeCap;
    }
    for (Grid* grid : { &layout.arms, &layout.waist, &layout.whole })
        grid->close();
    // A line up to the arms reads a waist class's points further along a line up to the waist;
    // lines of both boxes take room for the furthest beyond their own.
    std::int64_t furthest = 0;
    for (const PieceClass& piece : space.parts[WaistDepth].classes)
        furthest = std::max(furthest,
            layout.arms.lowest[LineAxis] + piece.points[static_cast<size_t>(layout.target[LineAxis])]
                - layout.waist.lowest[LineAxis]);
    layout.arms.stride = layout.waist.stride = static_cast<size_t>(layout.arms.length + furthest);
    layout.fits = true;
    for (const Grid* grid : { &layout.arms, &layout.waist, &layout.whole })
        for (const int extent : grid->extent)
            layout.fits = layout.fits && extent <= MostExtent;
    layout.fits = layout.fits && layout.arms.cells() <= MostCells && layout.waist.cells() <= MostCells
        && layout.whole.lines * space.stocks.size() <= MostStockLines;
    for (int p = 0; p < PartCount; ++p) {
        for (const PieceClass& piece : space.parts[static_cast<size_t>(p)].classes) {
            AxisPoints on {};
            for (size_t axis = 0; axis < Axes; ++axis)
                if (layout.target[axis] >= 0)
                    on[axis] = piece.points[static_cast<size_t>(layout.target[axis])];
            layout.points[static_cast<size_t>(p)].push_back(on);
        }
    }
    return layout;
}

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

// Bounds on the best defence completing a prefix, from the boxes the count made: per box, blocks of
// two sums along every axis, each the best of its cells (the best only grows with the sums, so the
// block's is at least any of its cells'). A sixteenth of the boxes' cells keeps them all.
class BlockBounds final : public SumBounds {
public:
    explicit BlockBounds(const Layout& layout)
        : layout_(layout)
        , kept_ { std::vector<KeptBlocks>(Keys), std::vector<KeptBlocks>(Keys) }
    {
        for (size_t depth = 0; depth < 2; ++depth) {
            const Grid& grid = depth == 0 ? layout_.arms : layout_.waist;
            for (size_t axis = 0; axis < Axes; ++axis)
                sides_[depth][axis] = (grid.extent[axis] + 1) / 2;
        }
    }

    // Where the box of a kind of sets, its pools but the body's and the body's is kept. A body
    // that counts once is a pool like the others, so its boxes are told apart by all pools alone.
    static size_t keyOf(BodyKind kind, std::span<const int> pools, int bodyPool)
    {
        std::array<int, MaxPool + 1> count {};
        for (const int pool : pools)
            ++count[static_cast<size_t>(pool)];
        size_t key = kindIndex(kind) * (MaxPool + 2);
        if (kind == BodyKind::Once)
            ++count[static_cast<size_t>(bodyPool)];
        key += kind == BodyKind::Once ? MaxPool + 1 : static_cast<size_t>(bodyPool);
        for (const int n : count)
            key = key * (PartCount + 1) + static_cast<size_t>(n);
        return key;
    }

    // Keeps the blocks of the lines `worked` of a finished box (another core may have worked out
    // others of the same box: each line's cells are the same whoever works them out).
    void keep(int depth, size_t key, const Grid& grid, const std::vector<std::int16_t>& best,
        const std::vector<std::uint8_t>& worked)
    {
        const size_t at = static_cast<size_t>(depth - ArmsDepth);
        const std::array<int, Axes>& side = sides_[at];
        const std::lock_guard<std::mutex> lock(keeping_[at]);
        KeptBlocks& kept = kept_[at][key];
        if (kept.blocks.empty()) {
            kept.blocks.assign(static_cast<size_t>(side[0]) * side[1] * side[2] * side[3], NoBestKept);
            kept.worked.assign(grid.lines, 0);
        }
        for (int a = 0; a < grid.extent[0]; ++a)
            for (int b = 0; b < grid.extent[1]; ++b)
                for (int c = 0; c < grid.extent[2]; ++c) {
                    const size_t line = grid.line(a, b, c);
                    if (!worked[line] || kept.worked[line])
                        continue;
                    kept.worked[line] = 1;
                    const size_t row
                        = ((static_cast<size_t>(a / 2) * side[1] + b / 2) * side[2] + c / 2) * side[3];
                    const std::int16_t* cells = &best[line * grid.stride];
                    for (int d = 0; d < grid.length; ++d) {
                        std::int16_t& block = kept.blocks[row + static_cast<size_t>(d / 2)];
                        if (cells[d] >= 0)
                            block = std::max(block, cells[d]);
                    }
                }
    }

    std::optional<std::int64_t> bestAfter(const Prefix& prefix, const PrefixKey&) const override
    {
        if ((prefix.depth != ArmsDepth && prefix.depth != WaistDepth) || prefix.bodyTimes == BodyKind::Open)
            return std::nullopt;
        const size_t at = static_cast<size_t>(prefix.depth - ArmsDepth);
        std::array<int, 3> pools {};
        const size_t chosen = prefix.depth == ArmsDepth ? 2 : 3;
        size_t n = 0;
        for (int size = 1; size <= MaxPool; ++size)
            for (int i = 0; i < prefix.poolsOfSize[static_cast<size_t>(size)] && n < chosen; ++i)
                pools[n++] = size;
        const KeptBlocks& kept
            = kept_[at][keyOf(prefix.bodyTimes, std::span<const int>(pools.data(), chosen), prefix.bodyPool)];
        if (kept.blocks.empty())
            return std::nullopt;
        const Grid& grid = at == 0 ? layout_.arms : layout_.waist;
        const std::array<int, Axes>& side = sides_[at];
        std::array<int, Axes> cell {};
        size_t block = 0;
        for (size_t axis = 0; axis < Axes; ++axis) {
            if (layout_.target[axis] >= 0) {
                cell[axis] = grid.at(axis, prefix.sum[static_cast<size_t>(layout_.target[axis])]);
                if (cell[axis] < 0)
                    return std::nullopt;
            }
            block = block * static_cast<size_t>(side[axis]) + static_cast<size_t>(cell[axis] / 2);
        }
        // Only the lines some pair reads are worked out; a prefix whose sums the count clamped
        // otherwise may fall on another.
        if (!kept.worked[grid.line(cell[0], cell[1], cell[2])])
            return std::nullopt;
        const std::int16_t best = kept.blocks[block];
        return best == NoBestKept ? NoDefence : std::int64_t { best };
    }

private:
    static size_t kindIndex(BodyKind kind)
    {
        return static_cast<size_t>(std::find(SetKinds.begin(), SetKinds.end(), kind) - SetKinds.begin());
    }
    static constexpr size_t Keys = SetKinds.size() * (MaxPool + 2) * (PartCount + 1) * (PartCount + 1)
        * (PartCount + 1) * (PartCount + 1);
    const Layout layout_;
    std::array<std::array<int, Axes>, 2> sides_ {};
    struct KeptBlocks {
        std::vector<std::int16_t> blocks;
        std::vector<std::uint8_t> worked; // by line
    };
    // By depth (arms, waist) and key.
    std::array<std::mutex, 2> keeping_;
    std::array<std::vector<KeptBlocks>, 2> kept_;
};

// A box of cells: per cell the row tuples that complete a prefix with those sums, and their best
// defence (below zero where none does). The counts of a box up to the waist are the legs rows that
// complete it, at most CatalogueCapacity: they take 16 bits.
template <typename Count> struct Box {
    std::vector<Count> count;
    std::vector<std::int16_t> best;
    // Empties the lines `worked` (by line of `grid`); the others are not read.
    void clear(const Grid& grid, const std::vector<std::uint8_t>& worked)
    {
        count.resize(grid.cells());
        best.resize(grid.cells());
        for (size_t line = 0; line < grid.lines; ++line)
            if (worked[line]) {
                std::fill_n(&count[line * grid.stride], grid.stride, 0);
                std::fill_n(&best[line * grid.stride], grid.stride, NoBest);
            }
    }
};

// Whether any line of the plane of the first two axes at `plane` (its first line) is worked.
inline bool planeWorked(const Grid& grid, const std::vector<std::uint8_t>& worked, size_t plane)
{
    const auto first = worked.begin() + static_cast<std::ptrdiff_t>(plane);
    return std::find(first, first + grid.extent[2], 1) != first + grid.extent[2];
}

// A class of the next part as a box that reads the box after it sees it: for each cell of the
// first three axes the one it reads there, and along the line how far it reads ahead.
struct Shift {
    std::array<std::vector<int>, LineAxis> to;
    // Along the third axis the cells read follow one another up to `running`, then stay on the last.
    int running = 0;
    int along = 0;
    std::uint32_t rows = 0;
    std::int16_t defence = 0;
    const std::uint8_t* least = nullptr; // the legs': per line of whole sets, the least sum that meets

    void set(const Grid& grid, const Grid& next, const AxisPoints& on)
    {
        for (size_t axis = 0; axis < LineAxis; ++axis) {
            to[axis].resize(static_cast<size_t>(grid.extent[axis]));
            for (int i = 0; i < grid.extent[axis]; ++i)
                to[axis][static_cast<size_t>(i)] = next.at(axis, grid.lowest[axis] + i + on[axis]);
        }
        const std::vector<int>& third = to[LineAxis - 1];
        running = 1;
        while (
            running < grid.extent[LineAxis - 1] && third[static_cast<size_t>(running)] == third[0] + running)
            ++running;
    }
};

// The loops below take the cells a plane of the first two axes at a time and every class over
// it, so that the plane they add to stays in the nearest cache and the planes they read in the
// next; the innermost run along a line, in vector lanes where the machine has them.

// Every legs class of `shifts` adds its rows at the least sum of each line of `box` at which it
// meets; a running sum and maximum along each line then give every cell its completions.
__attribute__((target_clones("avx2", "default"))) void addLeastSums(const Grid& grid, const Grid& whole,
    std::span<const Shift> shifts, const std::vector<std::uint8_t>& worked, Box<std::uint16_t>& box)
{
    const size_t stride = grid.stride;
    for (int a = 0; a < grid.extent[0]; ++a)
        for (int b = 0; b < grid.extent[1]; ++b) {
            const size_t plane = grid.line(a, b, 0);
            if (!planeWorked(grid, worked, plane))
                continue;
            for (const Shift& shift : shifts) {
                const size_t base
                    = whole.line(shift.to[0][static_cast<size_t>(a)], shift.to[1][static_cast<size_t>(b)], 0);
                const int* third = shift.to[2].data();
                for (int c = 0; c < grid.extent[2]; ++c) {
                    if (!worked[plane + static_cast<size_t>(c)])
                        continue;
                    const int m = shift.least[base + static_cast<size_t>(third[c])];
                    if (m >= whole.length)
                        continue;
                    const int from = std::max(m + shift.along, 0);
                    if (from >= grid.length)
                        continue;
                    const size_t cell = (plane + static_cast<size_t>(c)) * stride + static_cast<size_t>(from);
                    box.count[cell] = static_cast<std::uint16_t>(box.count[cell] + shift.rows);
                    box.best[cell] = std::max(box.best[cell], shift.defence);
                }
            }
        }
    // A class meeting at a sum meets at every sum above it along the line; past the line's end
    // its room holds the last cell again, as every sum beyond it has.
    for (size_t line = 0; line < grid.lines; ++line) {
        if (!worked[line])
            continue;
        std::uint16_t* count = &box.count[line * stride];
        std::int16_t* best = &box.best[line * stride];
        for (size_t d = 1; d < stride; ++d) {
            const size_t before = std::min(d, static_cast<size_t>(grid.length)) - 1;
            count[d] = static_cast<std::uint16_t>(
                d < static_cast<size_t>(grid.length) ? count[d] + count[before] : count[before]);
            best[d] = d < static_cast<size_t>(grid.length) ? std::max(best[d], best[before]) : best[before];
        }
    }
}

// One line's run of cells reading `n` cells of another, which never overlaps it.
inline void addRun(std::uint32_t* __restrict count, std::int16_t* __restrict best,
    const std::uint16_t* __restrict nextCount, const std::int16_t* __restrict nextBest, int n,
    std::uint32_t rows, std::int16_t defence)
{
    for (int d = 0; d < n; ++d) {
        count[d] += rows * nextCount[d];
        best[d] = std::max(best[d], static_cast<std::int16_t>(nextBest[d] + defence));
    }
}

// Every class of `shifts` adds to each cell of `box` its rows times the completions of the cell it
// reads in `next`, and its defence to their best. Cell d of a line reads cell d + along of a line
// of `next`, whose room past its end holds its last cell: with the same stride in both boxes, the
// lines of a plane that read lines following one another along the third axis are one run.
// Lines nobody reads are worked out on the way; they read what `next` last held, which is never
// past what a cell can hold.
__attribute__((target_clones("avx2", "default"))) void addShiftedSums(const Grid& grid, const Grid& next,
    std::span<const Shift> shifts, const std::vector<std::uint8_t>& worked, const Box<std::uint16_t>& from,
    Box<std::uint32_t>& box)
{
    const size_t stride = grid.stride;
    const int lastThird = next.extent[LineAxis - 1] - 1;
    for (int a = 0; a < grid.extent[0]; ++a)
        for (int b = 0; b < grid.extent[1]; ++b) {
            const size_t plane = grid.line(a, b, 0);
            if (!planeWorked(grid, worked, plane))
                continue;
            std::uint32_t* count = &box.count[plane * stride];
            std::int16_t* best = &box.best[plane * stride];
            for (const Shift& shift : shifts) {
                const size_t base
                    = next.line(shift.to[0][static_cast<size_t>(a)], shift.to[1][static_cast<size_t>(b)], 0);
                const size_t first = (base + static_cast<size_t>(shift.to[2][0])) * stride
                    + static_cast<size_t>(shift.along);
                addRun(count, best, &from.count[first], &from.best[first],
                    static_cast<int>(static_cast<size_t>(shift.running - 1) * stride) + grid.length,
                    shift.rows, shift.defence);
                const size_t last
                    = (base + static_cast<size_t>(lastThird)) * stride + static_cast<size_t>(shift.along);
                for (int c = shift.running; c < grid.extent[2]; ++c)
                    if (worked[plane + static_cast<size_t>(c)])
                        addRun(count + static_cast<size_t>(c) * stride,
                            best + static_cast<size_t>(c) * stride, &from.count[last], &from.best[last],
                            grid.length, shift.rows, shift.defence);
            }
        }
}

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

} // namespace

bool countsOverSums(const SearchSpace& space)
{
    if (space.slack != 0 || space.resistanceCount > 0 || space.minFreeSlots > 0 || space.targetCount < 1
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
    auto answers = std::make_shared<StockAnswers>(space, SumCountAnswers);
    StockLines stockLines(space, layout.whole, layout.target);
    auto bounds = std::make_shared<BlockBounds>(layout);
    // The heaviest first, so that no core is left with a heavy box at the end: about as heavy as
    // the lines its pairs read times the waist classes added to them.
    const ClassesByPool byPool = classesByPool(space);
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
    // The stocks' lines come first, each taken by one core, so that the boxes do not wait on one
    // core working out a stock they all need.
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
    std::atomic<size_t> nextPlan { 0 };
    const size_t boxBytes = layout.arms.cells() * (sizeof(std::uint32_t) + sizeof(std::int16_t))
        + layout.waist.cells() * (sizeof(std::uint16_t) + sizeof(std::int16_t));
    const unsigned cores = std::clamp(static_cast<unsigned>(BoxesBudget / std::max<size_t>(boxBytes, 1)), 1u,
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
