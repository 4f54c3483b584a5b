/*
 * Works out which sums of points the prefixes can have up to the arms, up to the waist and as
 * whole sets, and lays a grid over each. The ranges come first, from the parts' lowest points and
 * the search's `high`; they decide which target goes on which axis. The grids are closed next, and
 * only then is the shared stride set and the limits tested, since close() resets the stride and
 * cells() depends on it. The classes' points follow the same order of axes.
 */
#include "finder/count/sum_grid.h"

#include "finder/count/prefix.h"
#include "finder/support/tuning.h"

namespace varn::finder::VARN_FINDER_BUILD::detail::sums {
namespace {

// Every class's points on the layout's axes.
void putPointsOnAxes(const SearchSpace& space, Layout& layout)
{
    for (int p = 0; p < PartCount; ++p) {
        for (const PieceClass& piece : space.parts[static_cast<size_t>(p)].classes) {
            AxisPoints on {};
            for (size_t axis = 0; axis < Axes; ++axis)
                if (layout.target[axis] >= 0)
                    on[axis] = piece.points[static_cast<size_t>(layout.target[axis])];
            // Pushed in class order, so a class has the same index here as in its part; axes of no
            // target keep 0 points.
            layout.points[static_cast<size_t>(p)].push_back(on);
        }
    }
}

} // namespace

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
        // A sum at its cap still reaches `high` after the lowest parts to come: with high 10, legs
        // at least -2 and waist at least -1, the cap is 12 up to the waist and 13 up to the arms.
        r.waistCap = r.wholeCap - lowestOf(LegsDepth, t);
        r.armsCap = r.waistCap - lowestOf(WaistDepth, t);
        // The least sum never passes the cap, so an axis has at least one cell.
        r.arms = std::min(lowestOf(HeadDepth, t) + bodyLeast + lowestOf(ArmsDepth, t), r.armsCap);
        r.waist = std::min(r.arms + lowestOf(WaistDepth, t), r.waistCap);
        r.whole = std::min(r.waist + lowestOf(LegsDepth, t), r.wholeCap);
    }
    std::vector<size_t> order(targets);
    for (size_t t = 0; t < targets; ++t)
        order[t] = t;
    // A target's range is equally wide in all three grids, as each later part moves its least sum
    // and its cap alike; ordering by the arms' range therefore serves them all.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return ranges[a].armsCap - ranges[a].arms < ranges[b].armsCap - ranges[b].arms;
    });
    for (size_t i = 0; i < targets; ++i) {
        // Targets take the last axes: two of them go on axes 2 and 3, while 0 and 1 stay one cell
        // wide.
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
    // Where the lowest waist gives -1, a class of 5 points reads 6 cells further along, so lines
    // of 17 cells get a stride of 23.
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
    putPointsOnAxes(space, layout);
    return layout;
}

} // namespace varn::finder::VARN_FINDER_BUILD::detail::sums
