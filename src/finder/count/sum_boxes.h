#pragma once

// The boxes of the count over every sum at once and the loops that fill them, a plane at a time.

#include <cstdint>
#include <span>
#include <vector>

#include "finder/count/sum_grid.h"
#include "finder/support/width.h"

namespace varn::finder::VARN_FINDER_BUILD::detail::sums {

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

// Every legs class of `shifts` adds its rows at the least sum of each line of `box` at which it
// meets; a running sum and maximum along each line then give every cell its completions.
void addLeastSums(const Grid& grid, const Grid& whole, std::span<const Shift> shifts,
    const std::vector<std::uint8_t>& worked, Box<std::uint16_t>& box);

// Every class of `shifts` adds to each cell of `box` its rows times the completions of the cell it
// reads in `next` (a box up to the waist), and its defence to their best.
void addShiftedSums(const Grid& grid, const Grid& next, std::span<const Shift> shifts,
    const std::vector<std::uint8_t>& worked, const Box<std::uint16_t>& from, Box<std::uint32_t>& box);

} // namespace varn::finder::VARN_FINDER_BUILD::detail::sums
