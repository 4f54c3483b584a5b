#include "finder/count/sum_boxes.h"

#include <algorithm>

namespace varn::finder::VARN_FINDER_BUILD::detail::sums {
namespace {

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

} // namespace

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

} // namespace varn::finder::VARN_FINDER_BUILD::detail::sums
