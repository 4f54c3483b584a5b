#pragma once

// The count's memo of prefixes of one depth, laid out by the prefixes' sums. A hashed memo scatters
// the children of one prefix over a table far larger than the caches, so that nearly every lookup
// waits on memory; here prefixes whose sums differ by a point lie side by side, and the children of
// a prefix, whose sums differ by a piece's few points, share a few cache lines with each other and
// with those of the prefixes counted just before.
//
// The rest of a key (kind of sets, pools, body, resistances) picks a block, made on first use, of
// one cell per sum vector within the box of the depth: a word holding the completion, or zero while
// unknown. A sum outside the box, a block past the budget, or a completion too large for a word
// goes to the hashed memo beside it, so the memo knows whatever a hashed one would.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "finder/flat_table.h"
#include "finder/prefix.h"
#include "finder/search_space.h"
#include "finder/shared_memo.h"

#include "finder/width.h"

namespace varn::finder::inline VARN_FINDER_BUILD::detail {

class BoxMemo {
public:
    using Hashed = SharedMemo<PrefixWords, Completion>;

    // Sums of the first `systems` systems from `lowest` to `highest` each (the box, shrunk from
    // below where it would make blocks too large). It takes no more memory than a hashed memo of
    // `capacity` entries: half of that goes to the blocks, half to the hashed memo beside them.
    BoxMemo(int systems, const WidePoints& lowest, const WidePoints& highest, size_t capacity);
    BoxMemo(const BoxMemo&) = delete;
    BoxMemo& operator=(const BoxMemo&) = delete;
    ~BoxMemo();

    // Whether keys go to blocks at all: only where few systems are tracked, whose sums merge.
    bool boxed() const { return mostBlocks_ > 0; }

    // Where a key's completion is kept: a cell of a block, or else the hashed memo, by `hash`
    // (the key's hashWords, worked out once for every use of the spot).
    struct Spot {
        std::uint64_t* cell = nullptr;
        std::uint64_t hash = 0;
    };
    // A block found, which keys with the same rest share: a caller that meets a few rests over
    // and over keeps one for each.
    struct Found {
        std::uint64_t tag[2] {};
        std::uint64_t* cells = nullptr;
    };
    // Makes the key's block where it has none yet and the budget allows; `found` is looked at
    // first, and holds the key's block afterwards where it has one.
    Spot spot(const PrefixKey& key, Found& found);
    Spot spot(const PrefixKey& key)
    {
        Found none;
        return spot(key, none);
    }
    // The same without making a block.
    Spot knownSpot(const PrefixKey& key) const;

    void prefetch(Spot spot) const
    {
        if (spot.cell)
            __builtin_prefetch(spot.cell);
        else
            hashed_.prefetch(spot.hash);
    }
    std::optional<Completion> find(Spot spot, const PrefixKey& key) const
    {
        if (spot.cell) {
            const std::uint64_t word = Word(*spot.cell).load(std::memory_order_relaxed);
            if (word != InHashed)
                return unpacked(word);
            spot.hash = hashWords(key);
        }
        return hashed_.find(key, spot.hash);
    }
    std::optional<Completion> find(const PrefixKey& key) const { return find(knownSpot(key), key); }
    void store(Spot spot, const PrefixKey& key, const Completion& completion)
    {
        if (spot.cell) {
            if (const std::optional<std::uint64_t> word = packed(completion)) {
                Word(*spot.cell).store(*word, std::memory_order_relaxed);
                return;
            }
            Word(*spot.cell).store(InHashed, std::memory_order_relaxed);
            spot.hash = hashWords(key);
        }
        hashed_.store(key, spot.hash, completion);
    }

private:
    // A cell is one word, read and written whole, so a reader sees either what one writer stored
    // or nothing.
    using Word = std::atomic_ref<std::uint64_t>;
    // A cell: 0 while unknown, InHashed where the hashed memo holds the completion, otherwise
    // Known with the count in the low CountBits and the best defence past Bias above them.
    static constexpr std::uint64_t InHashed = 1;
    static constexpr std::uint64_t Known = std::uint64_t { 1 } << 63;
    static constexpr int CountBits = 40;
    static constexpr int DefenceBits = 63 - CountBits;
    static constexpr std::int64_t Bias = std::int64_t { 1 } << (DefenceBits - 1);
    static std::optional<std::uint64_t> packed(const Completion& completion);
    static std::optional<Completion> unpacked(std::uint64_t word);

    static constexpr size_t MostBlockCells = size_t { 1 } << 15;
    static constexpr size_t DirectorySlots = 1 << 12;
    struct Entry {
        std::atomic<std::uint64_t> tag[2] {};
        std::atomic<std::uint64_t*> cells { nullptr };
    };

    // The sums a block holds: from `lowest` on, `span` of them, per system.
    struct Box {
        bool used = false; // false: every key goes to the hashed memo
        size_t systems = 0;
        std::array<std::uint64_t, PointWords> unusedBits {}; // of the points past the systems
        std::array<std::int32_t, MaxTracked> lowest {};
        std::array<std::int32_t, MaxTracked> span {};
        size_t cells = 1;
    };
    static constexpr std::int64_t FewestSums = 16;
    static Box boxOf(int systems, const WidePoints& lowest, const WidePoints& highest);
    BoxMemo(const Box& box, size_t capacity);

    // The cell's place in its block, or -1 outside the box.
    std::int64_t cellOf(const PrefixKey& key) const
    {
        for (size_t w = 0; w < PointWords; ++w)
            if ((key[w] & box_.unusedBits[w]) != 0)
                return -1;
        std::int64_t cell = 0;
        for (size_t t = 0; t < box_.systems; ++t) {
            const auto sum = static_cast<std::int16_t>(key[t / 4] >> (16 * (t % 4)));
            const std::int32_t at = sum - box_.lowest[t];
            if (at < 0 || at >= box_.span[t])
                return -1;
            cell = cell * box_.span[t] + at;
        }
        return cell;
    }
    // The key's entry, or the empty one where it would go.
    Entry& entryOf(const PrefixKey& key) const;

    Box box_;
    size_t mostBlocks_ = 0;
    std::unique_ptr<Entry[]> directory_;
    size_t regionBytes() const { return mostBlocks_ * box_.cells * sizeof(std::uint64_t); }
    std::uint64_t* blocks_ = nullptr; // mostBlocks_ blocks, made_ of them in use
    std::mutex making_; // for making a block
    size_t made_ = 0;
    Hashed hashed_;
};

} // namespace varn::finder::inline VARN_FINDER_BUILD::detail
