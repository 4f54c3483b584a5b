#pragma once

// What the count over every sum at once keeps for the listing: bounds on the best defence that
// completes a prefix, from blocks of the boxes it made.

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "finder/count/prefix.h"
#include "finder/count/set_count.h"
#include "finder/count/sum_grid.h"
#include "finder/support/width.h"

namespace varn::finder::VARN_FINDER_BUILD::detail::sums {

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

} // namespace varn::finder::VARN_FINDER_BUILD::detail::sums
