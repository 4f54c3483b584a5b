#pragma once

// A memo that the counting threads share, so that what one of them works out for a prefix serves
// the others instead of being worked out again on every core. It holds at most its capacity: a key
// goes into the first free slot of a short run from where its hash points, and once the run is full
// it takes the place of one of them, so that a long search keeps what it met last (an entry
// forgotten is simply worked out again). Readers never wait: each slot carries a sequence number
// that is odd while a writer is at it, and a reader that sees it change meanwhile counts the slot
// as empty.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>

#include "finder/flat_table.h"

#include "finder/width.h"

namespace varn::finder::inline VARN_FINDER_BUILD::detail {

template <size_t Words, typename Value> class SharedMemo {
    static_assert(std::is_trivially_copyable_v<Value> && sizeof(Value) % sizeof(std::uint64_t) == 0,
        "a value is copied word by word");
    static constexpr size_t ValueWords = sizeof(Value) / sizeof(std::uint64_t);
    // Slots looked at from where a key's hash points; the run wraps at the end of the table.
    static constexpr size_t Run = 16;
    using Word = std::atomic_ref<std::uint64_t>;

public:
    using Key = WordKey<Words>;

    // Room for about `capacity` entries (at least a run's worth). The memory comes zeroed from the
    // system, page by page as it is first touched, so that a small search pays for little of it.
    explicit SharedMemo(size_t capacity)
    {
        size_t slots = Run;
        while (slots < capacity)
            slots *= 2;
        mask_ = slots - 1;
        bytes_ = slots * sizeof(Slot);
        slots_ = static_cast<Slot*>(allocateZeroedTableMemory(bytes_));
    }
    SharedMemo(const SharedMemo&) = delete;
    SharedMemo& operator=(const SharedMemo&) = delete;
    ~SharedMemo() { releaseTableMemory(slots_, bytes_); }

    std::optional<Value> find(const Key& key, std::uint64_t hash) const
    {
        for (size_t i = 0; i < Run; ++i) {
            Slot& slot = slots_[(hash + i) & mask_];
            const std::uint64_t before = Word(slot.sequence).load(std::memory_order_acquire);
            if (before == 0)
                return std::nullopt; // never written: nothing lies further on
            if ((before & 1) != 0)
                continue;
            bool same = true;
            for (size_t w = 0; w < Words && same; ++w)
                same = Word(slot.words[w]).load(std::memory_order_relaxed) == key[w];
            if (!same)
                continue;
            std::uint64_t copy[ValueWords];
            for (size_t w = 0; w < ValueWords; ++w)
                copy[w] = Word(slot.words[Words + w]).load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (Word(slot.sequence).load(std::memory_order_relaxed) != before)
                continue;
            Value value;
            std::memcpy(&value, copy, sizeof value);
            return value;
        }
        return std::nullopt;
    }

    void prefetch(std::uint64_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }

    void store(const Key& key, std::uint64_t hash, const Value& value)
    {
        // The first slot never written, or else one of the run chosen by hash bits its start did
        // not use, so that keys that start alike do not all push out the same one.
        Slot* chosen = &slots_[(hash + (hash >> 56) % Run) & mask_];
        for (size_t i = 0; i < Run; ++i) {
            Slot& slot = slots_[(hash + i) & mask_];
            if (Word(slot.sequence).load(std::memory_order_relaxed) == 0) {
                chosen = &slot;
                break;
            }
        }
        Word sequence(chosen->sequence);
        std::uint64_t seen = sequence.load(std::memory_order_relaxed);
        // Another writer at the slot wins it; this entry is then simply not kept.
        if ((seen & 1) != 0 || !sequence.compare_exchange_strong(seen, seen + 1, std::memory_order_acquire))
            return;
        std::atomic_thread_fence(std::memory_order_release);
        for (size_t w = 0; w < Words; ++w)
            Word(chosen->words[w]).store(key[w], std::memory_order_relaxed);
        std::uint64_t copy[ValueWords];
        std::memcpy(copy, &value, sizeof value);
        for (size_t w = 0; w < ValueWords; ++w)
            Word(chosen->words[Words + w]).store(copy[w], std::memory_order_relaxed);
        sequence.store(seen + 2, std::memory_order_release);
    }

private:
    // A slot that nearly fills a cache line takes a whole one, so that a lookup touches no more;
    // smaller ones stay packed, as the memory saved holds more of them.
    static constexpr size_t SlotBytes = (1 + Words + ValueWords) * sizeof(std::uint64_t);
    static constexpr size_t SlotAlign = SlotBytes > 48 && SlotBytes <= 64 ? 64 : 8;
    struct alignas(SlotAlign) Slot {
        std::uint64_t sequence; // 0: never written; odd: being written
        std::uint64_t words[Words + ValueWords];
    };
    size_t mask_ = 0;
    size_t bytes_ = 0;
    Slot* slots_ = nullptr;
};

} // namespace varn::finder::inline VARN_FINDER_BUILD::detail
