#pragma once

// The grids of sums that the count over every sum at once (dense_count.h) lays its boxes on, and
// the limits of their cells.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "finder/space/search_space.h"
#include "finder/support/width.h"

namespace varn::finder::VARN_FINDER_BUILD::detail::sums {

inline constexpr size_t Axes = 4;
inline constexpr size_t LineAxis = Axes - 1;
// A cell's best defence is kept in 16 bits: the count takes pieces whose defences are 0 to
// MostDefence (countsOverSums), so two pieces' worth fits, and "none" plus a piece's defence is
// still below zero, below any set's. Only a cell that counts sets has a best of 0 or more.
inline constexpr std::int16_t NoBest = INT16_MIN / 2;
inline constexpr std::int64_t MostDefence = 8000;
static_assert(2 * MostDefence <= INT16_MAX && NoBest + MostDefence < 0, "a cell's best fits 16 bits");
inline constexpr std::int16_t NoBestKept = INT16_MIN;
// A line's least sum at which a stock meets is kept in a byte.
inline constexpr int MostExtent = 250;
// Cells of one box. Each core keeps a box up to the arms (6 bytes a cell) and one up to the waist
// (4 bytes); together the cores' boxes take at most BoxesBudget (support/tuning.h).
inline constexpr size_t MostCells = size_t { 1 } << 20;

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

// The layout of a search's sums; `fits` false where the count over sums cannot take it.
Layout layoutOf(const SearchSpace& space);

} // namespace varn::finder::VARN_FINDER_BUILD::detail::sums
