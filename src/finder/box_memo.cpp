#include "finder/box_memo.h"

#include <algorithm>
#include <cmath>

namespace varn::finder::inline VARN_FINDER_BUILD::detail {
namespace {

// The words of a key past its points; they pick the block.
std::uint64_t tagHash(std::uint64_t first, std::uint64_t second)
{
    return hashWords(WordKey<2> { first, second });
}

} // namespace

BoxMemo::Box BoxMemo::boxOf(int systems, const WidePoints& lowest, const WidePoints& highest)
{
    Box box;
    box.systems = static_cast<size_t>(std::clamp(systems, 0, MaxTracked));
    // Each span as the box needs it, then the widest cut from below until a block fits: prefixes
    // merge at the top of the box (the caps), while the sums far below are few.
    std::array<std::int64_t, MaxTracked> low {};
    std::array<std::int64_t, MaxTracked> span {};
    for (size_t t = 0; t < box.systems; ++t) {
        low[t] = lowest[t];
        span[t] = std::max<std::int64_t>(highest[t] - lowest[t] + 1, 1);
    }
    auto cells = [&] {
        double product = 1;
        for (size_t t = 0; t < box.systems; ++t)
            product *= static_cast<double>(span[t]);
        return product;
    };
    while (box.systems > 0 && cells() > static_cast<double>(MostBlockCells)) {
        const size_t widest = static_cast<size_t>(
            std::max_element(span.begin(), span.begin() + static_cast<std::ptrdiff_t>(box.systems))
            - span.begin());
        --span[widest];
        ++low[widest];
    }
    // Cut to a few sums a system, a block holds too few of the prefixes to be worth its room: with
    // many systems the hashed memo keeps the whole room.
    for (size_t t = 0; t < box.systems; ++t)
        if (span[t] < std::min<std::int64_t>(FewestSums, highest[t] - lowest[t] + 1))
            return box;
    box.used = true;
    for (size_t t = 0; t < box.systems; ++t) {
        box.lowest[t] = static_cast<std::int32_t>(low[t]);
        box.span[t] = static_cast<std::int32_t>(span[t]);
        box.cells *= static_cast<size_t>(span[t]);
    }
    for (size_t t = box.systems; t < MaxTracked; ++t)
        box.unusedBits[t / 4] |= std::uint64_t { 0xFFFF } << (16 * (t % 4));
    return box;
}

BoxMemo::BoxMemo(int systems, const WidePoints& lowest, const WidePoints& highest, size_t capacity)
    : BoxMemo(boxOf(systems, lowest, highest), capacity)
{
}

BoxMemo::BoxMemo(const Box& box, size_t capacity)
    : box_(box)
    , directory_(box.used ? std::make_unique<Entry[]>(DirectorySlots) : nullptr)
    , hashed_(box.used ? capacity / 2 : capacity)
{
    if (!box.used)
        return;
    // Half the room goes to the blocks, half to the hashed memo.
    const size_t bytes = capacity / 2 * Hashed::entryBytes();
    mostBlocks_ = std::min(bytes / (box_.cells * sizeof(std::uint64_t)), DirectorySlots / 2);
    // Mapped at once but touched only as blocks are used: a small search pays for what it uses.
    if (mostBlocks_ > 0)
        blocks_ = static_cast<std::uint64_t*>(allocateZeroedTableMemory(regionBytes()));
}

BoxMemo::~BoxMemo()
{
    if (blocks_)
        releaseTableMemory(blocks_, regionBytes());
}

std::optional<std::uint64_t> BoxMemo::packed(const Completion& completion)
{
    if (completion.count >= (std::uint64_t { 1 } << CountBits))
        return std::nullopt;
    std::uint64_t defence = 0; // NoDefence
    if (completion.bestDefence != NoDefence) {
        if (completion.bestDefence <= -Bias || completion.bestDefence >= Bias)
            return std::nullopt;
        defence = static_cast<std::uint64_t>(completion.bestDefence + Bias);
    }
    return Known | defence << CountBits | completion.count;
}

std::optional<Completion> BoxMemo::unpacked(std::uint64_t word)
{
    if ((word & Known) == 0)
        return std::nullopt;
    Completion completion;
    completion.count = word & ((std::uint64_t { 1 } << CountBits) - 1);
    const std::uint64_t defence = (word & ~Known) >> CountBits;
    completion.bestDefence = defence == 0 ? NoDefence : static_cast<std::int64_t>(defence) - Bias;
    return completion;
}

BoxMemo::Entry& BoxMemo::entryOf(const PrefixKey& key) const
{
    const std::uint64_t first = key[PointWords];
    const std::uint64_t second = key[PointWords + 1];
    for (size_t i = tagHash(first, second);; ++i) {
        Entry& entry = directory_[i % DirectorySlots];
        if (!entry.cells.load(std::memory_order_acquire))
            return entry;
        if (entry.tag[0].load(std::memory_order_relaxed) == first
            && entry.tag[1].load(std::memory_order_relaxed) == second)
            return entry;
    }
}

BoxMemo::Spot BoxMemo::knownSpot(const PrefixKey& key) const
{
    if (mostBlocks_ > 0)
        if (const std::int64_t cell = cellOf(key); cell >= 0)
            if (std::uint64_t* cells = entryOf(key).cells.load(std::memory_order_acquire))
                return { cells + cell, 0 };
    return { nullptr, hashWords(key) };
}

BoxMemo::Spot BoxMemo::spot(const PrefixKey& key, Found& found)
{
    const std::int64_t cell = mostBlocks_ > 0 ? cellOf(key) : -1;
    if (cell < 0)
        return { nullptr, hashWords(key) };
    if (found.cells && found.tag[0] == key[PointWords] && found.tag[1] == key[PointWords + 1])
        return { found.cells + cell, 0 };
    if (std::uint64_t* cells = entryOf(key).cells.load(std::memory_order_acquire)) {
        found = { { key[PointWords], key[PointWords + 1] }, cells };
        return { cells + cell, 0 };
    }
    const std::lock_guard<std::mutex> lock(making_);
    // Another thread may have made it meanwhile; entries are only ever added, under the lock.
    Entry& entry = entryOf(key);
    if (std::uint64_t* cells = entry.cells.load(std::memory_order_acquire))
        return { cells + cell, 0 };
    if (made_ >= mostBlocks_)
        return { nullptr, hashWords(key) };
    std::uint64_t* cells = blocks_ + made_++ * box_.cells;
    entry.tag[0].store(key[PointWords], std::memory_order_relaxed);
    entry.tag[1].store(key[PointWords + 1], std::memory_order_relaxed);
    entry.cells.store(cells, std::memory_order_release);
    return { cells + cell, 0 };
}

} // namespace varn::finder::inline VARN_FINDER_BUILD::detail
