#pragma once

// A memo that the counting threads share, so that what one of them works out for a prefix serves
// the others instead of being worked out again on every core. It holds at most its capacity: a key
// goes into the first free slot of a short run from where its hash points, and once the run is full
// it takes the place of one of them, so that a long search keeps what it met last (an entry
// forgotten is simply worked out again). Readers never wait: each slot carries a sequence number
// that is odd while a writer is at it, and a reader that sees it change meanwhile counts the slot
// as empty.
//
// A hashed key may point anywhere, so even a few thousand entries would touch every page of a
// full-size table, and the system zeroes each page when it is first touched: a small search would
// pay for the whole room. The memo therefore starts small and, once half its slots are taken, moves
// to one eight times larger, until it reaches its capacity. The thread whose store fills the half
// makes the new table current and copies the old one's entries into it; until it is done, a key
// not found in the new table is looked for in the old one. A store that still went to the old
// table is simply lost. The old table's memory then goes back to the system, but stays mapped, as
// readers may still hold it: they read zeroed slots.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "finder/support/flat_table.h"

#include "finder/support/width.h"

namespace varn::finder::VARN_FINDER_BUILD::detail {

// `Run`: the slots looked at from where a key's hash points (the run wraps at the end of the table).
// Each is a wait on memory once the table is larger than the caches: a long run keeps entries that
// cost much to work out again, a short one answers sooner where they cost little.
template <size_t Words, typename Value, size_t Run = 16> class SharedMemo {
    static_assert(std::is_trivially_copyable_v<Value> && sizeof(Value) % sizeof(std::uint64_t) == 0,
        "a value is copied word by word");
    static constexpr size_t ValueWords = sizeof(Value) / sizeof(std::uint64_t);
    // Writers count themselves in one of these, chosen by thread, so that they seldom share a line.
    static constexpr size_t WriterStripes = 16;
    // Slots the first table has at least (unless the capacity is smaller), and how much larger each
    // next one is.
    static constexpr size_t FirstSlots = size_t { 1 } << 12;
    static constexpr size_t Growth = 8;
    using Word = std::atomic_ref<std::uint64_t>;

public:
    using Key = WordKey<Words>;

    // Room for about `capacity` entries (at least a run's worth).
    explicit SharedMemo(size_t capacity)
    {
        mostSlots_ = Run;
        while (mostSlots_ < capacity)
            mostSlots_ *= 2;
        // Counted back from the largest table, so that the last step too is a full one.
        size_t first = mostSlots_;
        while (first / Growth >= FirstSlots)
            first /= Growth;
        tables_.push_back(std::make_unique<Table>(first));
        current_.store(tables_.back().get(), std::memory_order_release);
    }
    SharedMemo(const SharedMemo&) = delete;
    SharedMemo& operator=(const SharedMemo&) = delete;

    std::optional<Value> find(const Key& key, std::uint64_t hash) const
    {
        if (const std::optional<Value> value = current().find(key, hash))
            return value;
        if (const Table* moving = previous_.load(std::memory_order_acquire))
            return moving->find(key, hash);
        return std::nullopt;
    }

    void prefetch(std::uint64_t hash) const
    {
        const Table& table = current();
        __builtin_prefetch(&table.slots[hash & table.mask]);
    }

    // `hash` is hashWords(key): the memo works it out itself when it moves to a larger table.
    void store(const Key& key, std::uint64_t hash, const Value& value)
    {
        Table& table = current();
        if (storeFilledHalf(table, key, hash, value))
            grow(table);
    }

    // Slots of the table in use (for tests).
    size_t slotsInUse() const { return current().mask + 1; }
    // What an entry takes at most, for memos that share a budget with this one.
    static constexpr size_t entryBytes();

private:
    // A slot that nearly fills a cache line takes a whole one, so that a lookup touches no more;
    // smaller ones stay packed, as the memory saved holds more of them.
    static constexpr size_t SlotBytes = (1 + Words + ValueWords) * sizeof(std::uint64_t);
    static constexpr size_t SlotAlign = SlotBytes > 48 && SlotBytes <= 64 ? 64 : 8;
    struct alignas(SlotAlign) Slot {
        std::uint64_t sequence; // 0: never written; odd: being written
        std::uint64_t words[Words + ValueWords];
    };

    struct Table {
        explicit Table(size_t slotCount)
            : mask(slotCount - 1)
            , bytes(slotCount * sizeof(Slot))
            , slots(static_cast<Slot*>(allocateZeroedTableMemory(bytes)))
        {
        }
        Table(const Table&) = delete;
        Table& operator=(const Table&) = delete;
        ~Table() { releaseTableMemory(slots, bytes); }

        std::optional<Value> find(const Key& key, std::uint64_t hash) const
        {
            for (size_t i = 0; i < Run; ++i) {
                Slot& slot = slots[(hash + i) & mask];
                const std::uint64_t before = Word(slot.sequence).load(std::memory_order_acquire);
                if (before == 0)
                    return std::nullopt; // never written: nothing lies further on
                if ((before & 1) != 0)
                    continue;
                if (!holds(slot, key))
                    continue;
                if (const std::optional<Value> value = valueIn(slot, before))
                    return value;
            }
            return std::nullopt;
        }

        // The entry in slot `i`, unless it has none or a writer is at it.
        std::optional<std::pair<Key, Value>> entry(size_t i) const
        {
            Slot& slot = slots[i];
            const std::uint64_t before = Word(slot.sequence).load(std::memory_order_acquire);
            if (before == 0 || (before & 1) != 0)
                return std::nullopt;
            Key key;
            for (size_t w = 0; w < Words; ++w)
                key[w] = Word(slot.words[w]).load(std::memory_order_relaxed);
            if (const std::optional<Value> value = valueIn(slot, before))
                return std::pair { key, *value };
            return std::nullopt;
        }

        // The slot's value, unless a writer changed the slot since its sequence was `before`.
        static std::optional<Value> valueIn(Slot& slot, std::uint64_t before)
        {
            std::uint64_t copy[ValueWords];
            for (size_t w = 0; w < ValueWords; ++w)
                copy[w] = Word(slot.words[Words + w]).load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (Word(slot.sequence).load(std::memory_order_relaxed) != before)
                return std::nullopt;
            Value value;
            std::memcpy(&value, copy, sizeof value);
            return value;
        }

        // Whether the entry went into a slot never written before.
        bool store(const Key& key, std::uint64_t hash, const Value& value)
        {
            // The key's own slot where it is held already, so that a later value replaces the one
            // a find would keep answering; else the first slot never written, or else one of the
            // run chosen by hash bits its start did not use, so that keys that start alike do not
            // all push out the same one.
            Slot* chosen = &slots[(hash + (hash >> 56) % Run) & mask];
            for (size_t i = 0; i < Run; ++i) {
                Slot& slot = slots[(hash + i) & mask];
                if (Word(slot.sequence).load(std::memory_order_relaxed) == 0 || holds(slot, key)) {
                    chosen = &slot;
                    break;
                }
            }
            Word sequence(chosen->sequence);
            std::uint64_t seen = sequence.load(std::memory_order_relaxed);
            // Another writer at the slot wins it; this entry is then simply not kept.
            if ((seen & 1) != 0
                || !sequence.compare_exchange_strong(seen, seen + 1, std::memory_order_acquire))
                return false;
            std::atomic_thread_fence(std::memory_order_release);
            for (size_t w = 0; w < Words; ++w)
                Word(chosen->words[w]).store(key[w], std::memory_order_relaxed);
            std::uint64_t copy[ValueWords];
            std::memcpy(copy, &value, sizeof value);
            for (size_t w = 0; w < ValueWords; ++w)
                Word(chosen->words[Words + w]).store(copy[w], std::memory_order_relaxed);
            sequence.store(seen + 2, std::memory_order_release);
            return seen == 0;
        }

        // Whether the slot holds `key` as it reads now; a writer at it may change that at once.
        static bool holds(Slot& slot, const Key& key)
        {
            for (size_t w = 0; w < Words; ++w)
                if (Word(slot.words[w]).load(std::memory_order_relaxed) != key[w])
                    return false;
            return true;
        }

        const size_t mask;
        const size_t bytes;
        Slot* const slots;
        // Slots ever written; on a line of its own, as every core adds to it.
        alignas(64) std::atomic<size_t> taken { 0 };
        // Once set, no store goes into the table, so that its memory can go back to the system.
        alignas(64) std::atomic<bool> retired { false };
        // Stores into the table under way, by writer stripe.
        struct alignas(64) Writing {
            std::atomic<std::uint32_t> count { 0 };
        };
        std::array<Writing, WriterStripes> writing;
    };

    Table& current() const { return *current_.load(std::memory_order_acquire); }

    static size_t writerStripe()
    {
        static std::atomic<size_t> threads { 0 };
        thread_local const size_t stripe = threads.fetch_add(1, std::memory_order_relaxed) % WriterStripes;
        return stripe;
    }

    // Stores the entry unless the table is retired; whether this store filled half of it (the
    // caller then grows it).
    bool storeFilledHalf(Table& table, const Key& key, std::uint64_t hash, const Value& value)
    {
        // Counted as under way before the table is seen not retired, so that whoever retires it
        // either stops this store or waits for it.
        std::atomic<std::uint32_t>& writing = table.writing[writerStripe()].count;
        writing.fetch_add(1, std::memory_order_seq_cst);
        const bool fresh = !table.retired.load(std::memory_order_seq_cst) && table.store(key, hash, value);
        writing.fetch_sub(1, std::memory_order_release);
        return fresh && table.mask + 1 < mostSlots_
            && table.taken.fetch_add(1, std::memory_order_relaxed) + 1 == (table.mask + 1) / 2;
    }

    // Only the one store that fills half of `full` comes here, so no two threads grow the same
    // table. The larger table is current at once, and the old one is still looked in while its
    // entries are copied over, so that what it holds keeps serving meanwhile.
    void grow(Table& full)
    {
        auto larger = std::make_unique<Table>((full.mask + 1) * Growth);
        Table* next = larger.get();
        {
            const std::lock_guard<std::mutex> lock(tablesMutex_);
            tables_.push_back(std::move(larger));
        }
        previous_.store(&full, std::memory_order_release);
        current_.store(next, std::memory_order_release);
        for (size_t i = 0; i <= full.mask; ++i)
            if (const auto entry = full.entry(i))
                if (storeFilledHalf(*next, entry->first, hashWords(entry->first), entry->second))
                    grow(*next);
        const Table* copied = &full;
        previous_.compare_exchange_strong(copied, nullptr, std::memory_order_release);
        // A reader that still holds the old table then finds its slots zeroed, which it takes for
        // never written: a miss, never a wrong entry, as no store goes there any more.
        full.retired.store(true, std::memory_order_seq_cst);
        for (const auto& stripe : full.writing)
            while (stripe.count.load(std::memory_order_acquire) != 0)
                std::this_thread::yield();
        discardTableMemory(full.slots, full.bytes);
    }

    size_t mostSlots_ = 0;
    std::atomic<Table*> current_ { nullptr };
    std::atomic<const Table*> previous_ { nullptr }; // while its entries move to current_
    std::mutex tablesMutex_; // for tables_
    // Every table so far: readers may still hold any, so each is unmapped only with the memo.
    std::vector<std::unique_ptr<Table>> tables_;
};

template <size_t Words, typename Value, size_t Run>
constexpr size_t SharedMemo<Words, Value, Run>::entryBytes()
{
    // The largest table has a slot for every entry it may hold.
    return sizeof(Slot);
}

} // namespace varn::finder::VARN_FINDER_BUILD::detail
