#include "finder/support/box_memo.h"

#include <algorithm>

namespace varn::finder::VARN_FINDER_BUILD::detail {
namespace {

// Of the memo's room, in eighths: what the boxes' tables of tiles and the tiles take. The hashed
// memo beside them keeps the rest, for the completions too large for a cell and whatever comes
// once the room for boxes or tiles is used up.
constexpr size_t BoxShare = 1;
constexpr size_t TileShare = 6;

// The words of a key past its points; they pick the box.
std::uint64_t restHash(std::uint64_t first, std::uint64_t second)
{
    return hashWords(WordKey<2> { first, second });
}

} // namespace

BoxMemo::BoxMemo(
    int systems, const WidePoints& lowest, const WidePoints& highest, size_t capacity, Cells cells)
    : systems_(static_cast<size_t>(std::clamp(systems, 0, MaxTracked)))
    , layout_(cells == Cells::Narrow ? NarrowLayout : WideLayout)
    , hashed_(
          systems_ > 0 && systems_ <= MostBoxedSystems ? capacity / 8 * (8 - BoxShare - TileShare) : capacity)
{
    if (systems_ == 0 || systems_ > MostBoxedSystems)
        return;
    double boxCells = 1;
    for (size_t t = 0; t < systems_; ++t) {
        lowest_[t] = static_cast<std::int32_t>(lowest[t]);
        highest_[t] = static_cast<std::int32_t>(std::max<std::int64_t>(highest[t] - lowest[t], 0));
        boxCells *= highest_[t] + 1;
    }
    for (size_t t = systems_; t < MaxTracked; ++t)
        unusedBits_[t / 4] |= std::uint64_t { 0xFFFF } << (16 * (t % 4));
    tilesABox_ = 1;
    if (boxCells <= static_cast<double>(MostCellsInOne)) {
        tileCells_ = static_cast<size_t>(boxCells);
    } else {
        sideBits_ = SideBits[systems_];
        insideMask_ = (std::int32_t { 1 } << sideBits_) - 1;
        for (size_t t = 0; t < systems_; ++t) {
            tilesPerSystem_[t] = static_cast<size_t>(highest_[t] >> sideBits_) + 1;
            tilesABox_ *= tilesPerSystem_[t];
        }
        tileCells_ = size_t { 1 } << (sideBits_ * static_cast<int>(systems_));
    }
    const size_t bytes = capacity / 8 * Hashed::entryBytes();
    if (tilesABox_ <= MostTilesABox) {
        mostBoxes_ = std::min(BoxShare * bytes / (tilesABox_ * sizeof(std::byte*)), DirectorySlots / 2);
        mostTiles_ = TileShare * bytes / (tileCells_ * layout_.bytes);
    }
    if (mostBoxes_ == 0 || mostTiles_ == 0) {
        mostBoxes_ = 0;
        return;
    }
    directory_ = std::make_unique<Entry[]>(DirectorySlots);
    boxes_ = std::make_unique<BlockChunks>(tilesABox_ * sizeof(std::byte*), mostBoxes_);
    tiles_ = std::make_unique<BlockChunks>(tileCells_ * layout_.bytes, mostTiles_);
}

BoxMemo::~BoxMemo() = default;

BlockChunks::~BlockChunks()
{
    for (const Chunk& chunk : chunks_)
        releaseTableMemory(chunk.memory, chunk.blocks * blockBytes_);
}

void* BlockChunks::take()
{
    // The first chunk is small, as most searches are, and of one size, so that the C library
    // hands the same memory to the next search. The next ones are at least 2 MB, which come
    // straight from the system and go straight back to it (flat_table.h): chunks between those
    // sizes stayed with the C library once freed, and the peak of a process grew with the
    // searches it ran. Each is four times the one before.
    constexpr size_t FirstBytes = size_t { 256 } << 10;
    constexpr size_t LargeBytes = size_t { 2 } << 20;
    constexpr size_t Growth = 4;
    if (used_.load(std::memory_order_relaxed))
        return nullptr;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (left_ == 0) {
        if (taken_ >= most_) {
            used_.store(true, std::memory_order_relaxed);
            return nullptr;
        }
        const size_t blocks = std::min(most_ - taken_,
            chunks_.empty()
                ? std::max<size_t>(FirstBytes / blockBytes_, 1)
                : std::max(chunks_.back().blocks * Growth, (LargeBytes + blockBytes_ - 1) / blockBytes_));
        chunks_.reserve(chunks_.size() + 1);
        chunks_.push_back(
            { static_cast<std::byte*>(allocateZeroedTableMemory(blocks * blockBytes_)), blocks });
        left_ = blocks;
    }
    const Chunk& chunk = chunks_.back();
    void* block = chunk.memory + (chunk.blocks - left_) * blockBytes_;
    --left_;
    ++taken_;
    return block;
}

std::optional<std::uint64_t> BoxMemo::packed(const Completion& completion) const
{
    const int countBits = layout_.countBits;
    if (completion.count >= (std::uint64_t { 1 } << countBits))
        return std::nullopt;
    const std::int64_t bias = layout_.bias();
    std::uint64_t defence = 0; // NoDefence
    if (completion.bestDefence != NoDefence) {
        if (completion.bestDefence <= -bias || completion.bestDefence >= bias)
            return std::nullopt;
        defence = static_cast<std::uint64_t>(completion.bestDefence + bias);
    }
    return layout_.known() | defence << countBits | completion.count;
}

std::optional<Completion> BoxMemo::unpacked(std::uint64_t word) const
{
    const std::uint64_t known = layout_.known();
    if ((word & known) == 0)
        return std::nullopt;
    const int countBits = layout_.countBits;
    Completion completion;
    completion.count = word & ((std::uint64_t { 1 } << countBits) - 1);
    const std::uint64_t defence = (word & ~known) >> countBits;
    completion.bestDefence = defence == 0 ? NoDefence : static_cast<std::int64_t>(defence) - layout_.bias();
    return completion;
}

BoxMemo::Entry& BoxMemo::entryOf(const PrefixKey& key) const
{
    const std::uint64_t first = key[PointWords];
    const std::uint64_t second = key[PointWords + 1];
    for (size_t i = restHash(first, second);; ++i) {
        Entry& entry = directory_[i % DirectorySlots];
        if (!entry.tiles.load(std::memory_order_acquire))
            return entry;
        if (entry.rest[0].load(std::memory_order_relaxed) == first
            && entry.rest[1].load(std::memory_order_relaxed) == second)
            return entry;
    }
}

BoxMemo::CellRef BoxMemo::knownCellRef(const PrefixKey& key) const
{
    size_t tile = 0;
    size_t cell = 0;
    if (mostBoxes_ > 0 && placeOf(key, tile, cell))
        if (std::byte** tiles = entryOf(key).tiles.load(std::memory_order_acquire))
            if (std::byte* cells = TilePointer(tiles[tile]).load(std::memory_order_acquire))
                return { cells + cell * layout_.bytes, 0 };
    return { nullptr, hashWords(key) };
}

std::byte** BoxMemo::boxOf(const PrefixKey& key, LastBox& found)
{
    if (found.tiles && found.rest[0] == key[PointWords] && found.rest[1] == key[PointWords + 1])
        return found.tiles;
    std::byte** tiles = entryOf(key).tiles.load(std::memory_order_acquire);
    if (!tiles) {
        const std::lock_guard<std::mutex> lock(making_);
        // Another thread may have made it meanwhile; entries are only ever added, under the lock.
        Entry& entry = entryOf(key);
        tiles = entry.tiles.load(std::memory_order_acquire);
        if (!tiles) {
            tiles = static_cast<std::byte**>(boxes_->take());
            if (!tiles)
                return nullptr;
            entry.rest[0].store(key[PointWords], std::memory_order_relaxed);
            entry.rest[1].store(key[PointWords + 1], std::memory_order_relaxed);
            entry.tiles.store(tiles, std::memory_order_release);
        }
    }
    found = { { key[PointWords], key[PointWords + 1] }, tiles };
    return tiles;
}

std::byte* BoxMemo::tileIn(std::byte** tiles, size_t tile)
{
    TilePointer pointer(tiles[tile]);
    if (std::byte* cells = pointer.load(std::memory_order_acquire))
        return cells;
    auto* cells = static_cast<std::byte*>(tiles_->take());
    if (!cells)
        return nullptr;
    // Two threads may make the same tile at once: the one that comes second uses the first one's
    // (its own stays unused).
    std::byte* expected = nullptr;
    if (!pointer.compare_exchange_strong(expected, cells, std::memory_order_acq_rel))
        return expected;
    return cells;
}

BoxMemo::CellRef BoxMemo::cellRef(const PrefixKey& key, LastBox& found)
{
    size_t tile = 0;
    size_t cell = 0;
    if (mostBoxes_ > 0 && placeOf(key, tile, cell))
        if (std::byte** tiles = boxOf(key, found))
            if (std::byte* cells = tileIn(tiles, tile))
                return { cells + cell * layout_.bytes, 0 };
    return { nullptr, hashWords(key) };
}

} // namespace varn::finder::VARN_FINDER_BUILD::detail
