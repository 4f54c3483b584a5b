#pragma once

// The count's memo of prefixes of one depth, laid out by the prefixes' sums. A hashed memo scatters
// the children of one prefix over a table far larger than the caches, so that nearly every lookup
// waits on memory, and spends a 64-byte slot on each entry; here prefixes whose sums differ by a
// point lie side by side, 4 or 8 bytes each, so the children of a prefix (whose sums differ by a piece's
// few points) share a few cache lines with each other and with those of the prefixes counted just
// before, and the same memory holds several times the entries.
//
// The rest of a key (kind of sets, pools, body, resistances) picks a box, made on first use, that
// spans the sums a prefix of the depth can have. A box is cut into tiles, cubes a few sums wide
// in every system, each made when a key first falls in it, holding one cell per sum vector (a
// word, or half of one where the completions are small): the completion, or zero while unknown.
// Once the room for boxes or tiles is used up, for sums outside the box, and for a completion too
// large for a cell, keys go to the hashed memo beside them, so the memo knows whatever a hashed
// one would. Searches of more than four systems have no boxes: a tile two sums wide in each of
// them is already too large for its entries.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "finder/count/prefix.h"
#include "finder/space/search_space.h"
#include "finder/support/flat_table.h"
#include "finder/support/shared_memo.h"

#include "finder/support/width.h"

namespace varn::finder::VARN_FINDER_BUILD::detail {

// Zeroed blocks of one size, at most a given number of them, handed out from chunks that grow as
// they are used: a search that needs a few blocks touches a few pages, not the huge pages a
// region for all of them would fault in at the first block.
class BlockChunks {
public:
    BlockChunks(size_t blockBytes, size_t most)
        : blockBytes_(blockBytes)
        , most_(most)
    {
    }
    BlockChunks(const BlockChunks&) = delete;
    BlockChunks& operator=(const BlockChunks&) = delete;
    ~BlockChunks();

    // A block never handed out before, or nullptr once all of them are.
    void* take();

private:
    struct Chunk {
        std::byte* memory = nullptr;
        size_t blocks = 0;
    };
    const size_t blockBytes_;
    const size_t most_;
    std::mutex mutex_;
    std::vector<Chunk> chunks_;
    size_t taken_ = 0; // of all chunks
    size_t left_ = 0; // in the last chunk
    // Set once all are handed out: a full memo asks for blocks at every new key, from every core,
    // and must not wait on the mutex to learn there are none.
    std::atomic<bool> used_ { false };
};

class BoxMemo {
public:
    using Hashed = SharedMemo<PrefixWords, Completion>;

    // How wide a cell is. Narrow cells take half the room, so the same room holds twice the
    // tiles; they suit completions of few sets, such as those of prefixes up to the arms or the
    // waist (at most 256 rows a part after them). A completion too large for a cell goes to the
    // hashed memo either way.
    enum class Cells { Wide, Narrow };
    // The counts a narrow cell holds are below 2^NarrowCountBits.
    static constexpr int NarrowCountBits = 17;

    // Sums of the first `systems` systems from `lowest` to `highest` each; no more memory than a
    // hashed memo of `capacity` entries.
    BoxMemo(int systems, const WidePoints& lowest, const WidePoints& highest, size_t capacity,
        Cells cells = Cells::Wide);
    BoxMemo(const BoxMemo&) = delete;
    BoxMemo& operator=(const BoxMemo&) = delete;
    ~BoxMemo();

    // Whether keys go to boxes at all: only where few systems are tracked, whose sums merge.
    bool boxed() const { return mostBoxes_ > 0; }

    // Where a key's completion is kept: a cell of a tile, or else the hashed memo, by `hash`
    // (the key's hashWords, worked out once for every use of the spot).
    struct CellRef {
        std::byte* cell = nullptr;
        std::uint64_t hash = 0;
    };
    // A box found, which keys with the same rest share: a caller that meets a few rests over and
    // over keeps one for each.
    struct LastBox {
        std::uint64_t rest[2] {};
        std::byte** tiles = nullptr;
    };
    // Makes the key's box and tile where it has none yet and the room allows; `found` is looked
    // at first, and holds the key's box afterwards where it has one.
    CellRef cellRef(const PrefixKey& key, LastBox& found);
    CellRef cellRef(const PrefixKey& key)
    {
        LastBox none;
        return cellRef(key, none);
    }
    // The same without making anything.
    CellRef knownCellRef(const PrefixKey& key) const;

    void prefetch(CellRef spot) const
    {
        if (spot.cell)
            __builtin_prefetch(spot.cell);
        else
            hashed_.prefetch(spot.hash);
    }
    std::optional<Completion> find(CellRef spot, const PrefixKey& key) const
    {
        if (spot.cell) {
            const std::uint64_t word = load(spot.cell);
            if (word != InHashed)
                return unpacked(word);
            spot.hash = hashWords(key);
        }
        return hashed_.find(key, spot.hash);
    }
    std::optional<Completion> find(const PrefixKey& key) const { return find(knownCellRef(key), key); }
    void store(CellRef spot, const PrefixKey& key, const Completion& completion)
    {
        if (spot.cell) {
            if (const std::optional<std::uint64_t> word = packed(completion)) {
                save(spot.cell, *word);
                return;
            }
            save(spot.cell, InHashed);
            spot.hash = hashWords(key);
        }
        hashed_.store(key, spot.hash, completion);
    }

private:
    // A cell is read and written whole, so a reader sees either what one writer stored or
    // nothing; so is a box's pointer to a tile.
    using TilePointer = std::atomic_ref<std::byte*>;
    std::uint64_t load(std::byte* cell) const
    {
        if (layout_.bytes == sizeof(std::uint32_t))
            return std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(cell))
                .load(std::memory_order_relaxed);
        return std::atomic_ref<std::uint64_t>(*reinterpret_cast<std::uint64_t*>(cell))
            .load(std::memory_order_relaxed);
    }
    void save(std::byte* cell, std::uint64_t word) const
    {
        if (layout_.bytes == sizeof(std::uint32_t))
            std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(cell))
                .store(static_cast<std::uint32_t>(word), std::memory_order_relaxed);
        else
            std::atomic_ref<std::uint64_t>(*reinterpret_cast<std::uint64_t*>(cell))
                .store(word, std::memory_order_relaxed);
    }
    // A cell: 0 while unknown, InHashed where the hashed memo holds the completion, otherwise its
    // top bit (`known`) set, the count in the low `countBits` and the best defence past `bias`
    // in the bits between.
    static constexpr std::uint64_t InHashed = 1;
    struct Layout {
        size_t bytes;
        int countBits;
        constexpr std::uint64_t known() const { return std::uint64_t { 1 } << (8 * bytes - 1); }
        constexpr std::int64_t bias() const { return std::int64_t { 1 } << (8 * bytes - 2 - countBits); }
    };
    // Wide: 2^40 sets, defences within 2^22 of zero; narrow: 2^17 sets, 2^13.
    static constexpr Layout WideLayout { sizeof(std::uint64_t), 40 };
    static constexpr Layout NarrowLayout { sizeof(std::uint32_t), NarrowCountBits };
    std::optional<std::uint64_t> packed(const Completion& completion) const;
    std::optional<Completion> unpacked(std::uint64_t word) const;

    static constexpr int MostBoxedSystems = 4;
    // A box of at most this many cells is one tile, its sides as long as the box's; otherwise a
    // tile's side is 2^bits sums, by systems tracked: 256 to 4096 cells, 1 to 32 KB, so that a
    // child a few points off lands in the same tile or the next.
    static constexpr size_t MostCellsInOne = size_t { 1 } << 15;
    static constexpr std::array<int, MostBoxedSystems + 1> SideBits { 0, 8, 4, 4, 2 };
    // Boxes whose tables of tiles would take more are not made.
    static constexpr size_t MostTilesABox = size_t { 1 } << 14;
    static constexpr size_t DirectorySlots = 1 << 10;
    struct Entry {
        std::atomic<std::uint64_t> rest[2] {};
        std::atomic<std::byte**> tiles { nullptr };
    };

    // Where the key lies in its box: the tile and the cell in it; false outside the box.
    bool placeOf(const PrefixKey& key, size_t& tile, size_t& cell) const
    {
        for (size_t w = 0; w < PointWords; ++w)
            if ((key[w] & unusedBits_[w]) != 0)
                return false;
        tile = 0;
        cell = 0;
        for (size_t t = 0; t < systems_; ++t) {
            const auto sum = static_cast<std::int16_t>(key[t / 4] >> (16 * (t % 4)));
            const std::int32_t at = sum - lowest_[t];
            if (at < 0 || at > highest_[t])
                return false;
            if (sideBits_ == 0) {
                cell = cell * static_cast<size_t>(highest_[t] + 1) + static_cast<size_t>(at);
            } else {
                tile = tile * tilesPerSystem_[t] + static_cast<size_t>(at >> sideBits_);
                cell |= static_cast<size_t>(at & insideMask_) << (sideBits_ * static_cast<int>(t));
            }
        }
        return true;
    }
    // The key's entry in the directory, or the empty one where it would go.
    Entry& entryOf(const PrefixKey& key) const;
    // The key's box, made where it has none and there is room; nullptr otherwise.
    std::byte** boxOf(const PrefixKey& key, LastBox& found);
    // The tile, made where the box has none yet and there is room; nullptr otherwise.
    std::byte* tileIn(std::byte** tiles, size_t tile);

    size_t systems_ = 0;
    Layout layout_;
    std::array<std::uint64_t, PointWords> unusedBits_ {}; // of the points past the systems
    std::array<std::int32_t, MaxTracked> lowest_ {};
    std::array<std::int32_t, MaxTracked> highest_ {}; // from lowest_
    std::array<size_t, MaxTracked> tilesPerSystem_ {};
    int sideBits_ = 0; // 0: the box is one tile
    std::int32_t insideMask_ = 0;
    size_t tilesABox_ = 0;
    size_t tileCells_ = 0;
    size_t mostBoxes_ = 0;
    size_t mostTiles_ = 0;
    std::unique_ptr<Entry[]> directory_;
    // Each box's table of tiles, and the tiles.
    std::unique_ptr<BlockChunks> boxes_;
    std::unique_ptr<BlockChunks> tiles_;
    std::mutex making_; // for making a box
    Hashed hashed_;
};

} // namespace varn::finder::VARN_FINDER_BUILD::detail
