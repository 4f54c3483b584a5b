#pragma once

// An open-addressing hash table for small, trivially copyable keys made of 64-bit words. The
// finder's merges and memos insert millions of such keys; std::unordered_map allocates per node and
// is several times slower at that. A key whose last word is all ones marks an empty slot, so no
// key may have that last word.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "finder/support/width.h"

namespace varn::finder::VARN_FINDER_BUILD::detail {

template <size_t Words> using WordKey = std::array<std::uint64_t, Words>;

// Memos grow to tens of megabytes within a second; touching that much memory a 4 KB page at a time
// costs a page fault each, which on virtual machines weighs more than the hashing itself. Large
// blocks are therefore asked for in 2 MB huge pages where the system allows it.
void* allocateTableMemory(size_t bytes);
// The same, zeroed.
void* allocateZeroedTableMemory(size_t bytes);
void releaseTableMemory(void* memory, size_t bytes) noexcept;
// Gives the pages of a block from allocateZeroedTableMemory back to the system while it stays
// mapped: it reads as zeroes afterwards. A small block keeps its memory and contents.
void discardTableMemory(void* memory, size_t bytes) noexcept;

template <typename T> struct TableAllocator {
    using value_type = T;
    TableAllocator() = default;
    template <typename U> TableAllocator(const TableAllocator<U>&) noexcept { }
    T* allocate(size_t n) { return static_cast<T*>(allocateTableMemory(n * sizeof(T))); }
    void deallocate(T* memory, size_t n) noexcept { releaseTableMemory(memory, n * sizeof(T)); }
    template <typename U> bool operator==(const TableAllocator<U>&) const noexcept { return true; }
};

template <size_t Words> std::uint64_t hashWords(const WordKey<Words>& key)
{
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (std::uint64_t word : key) {
        h ^= word + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    return h;
}

template <size_t Words, typename Value> class FlatTable {
public:
    using Key = WordKey<Words>;

    explicit FlatTable(size_t initialCapacity = 1024)
    {
        size_t capacity = 16;
        while (capacity < initialCapacity)
            capacity *= 2;
        slots_.resize(capacity);
    }

    size_t size() const { return size_; }

    // The value stored for `key`, or nullptr.
    const Value* find(const Key& key) const { return find(key, hashWords(key)); }
    // The same with the key's hashWords worked out already.
    const Value* find(const Key& key, std::uint64_t hash) const
    {
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.empty())
                return nullptr;
            if (same(slot.key, key))
                return &slot.value;
        }
    }

    // Asks the memory for where a key with this hashWords lies, so that a find soon after does not
    // wait for it; only a hint, it changes nothing.
    void prefetch(std::uint64_t hash) const { __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]); }

    // The value for `key`, default-constructed when it was not there; `inserted` says which.
    Value& findOrInsert(const Key& key, bool& inserted)
    {
        if (2 * (size_ + 1) > slots_.size())
            grow();
        const size_t mask = slots_.size() - 1;
        for (size_t i = hashWords(key) & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.empty()) {
                slot.key = key;
                slot.value = Value {};
                ++size_;
                inserted = true;
                return slot.value;
            }
            if (same(slot.key, key)) {
                inserted = false;
                return slot.value;
            }
        }
    }

    void clear()
    {
        for (Slot& slot : slots_)
            slot.key.back() = Empty;
        size_ = 0;
    }

    template <typename Visit> void forEach(Visit&& visit) const
    {
        for (const Slot& slot : slots_)
            if (!slot.empty())
                visit(slot.key, slot.value);
    }

private:
    static constexpr std::uint64_t Empty = ~std::uint64_t { 0 };
    struct Slot {
        Key key = emptyKey();
        Value value {};
        bool empty() const { return key.back() == Empty; }
    };
    // Word by word: std::array's == goes through memcmp, which costs more for a few words.
    static bool same(const Key& a, const Key& b)
    {
        for (size_t i = 0; i < Words; ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }
    static Key emptyKey()
    {
        Key key {};
        key.back() = Empty;
        return key;
    }

    void grow()
    {
        std::vector<Slot, TableAllocator<Slot>> old(slots_.size() * 2);
        old.swap(slots_);
        size_ = 0;
        bool inserted = false;
        for (const Slot& slot : old)
            if (!slot.empty())
                findOrInsert(slot.key, inserted) = slot.value;
    }

    std::vector<Slot, TableAllocator<Slot>> slots_;
    size_t size_ = 0;
};

// A FlatTable that forgets everything once it holds `limit` entries, so that a memo of a long
// listing keeps bounded memory; a forgotten entry is simply computed again. It forgets in place:
// growing again from a small table would have the system clear every page of it once more.
template <size_t Words, typename Value> class BoundedMemo {
public:
    using Key = WordKey<Words>;

    explicit BoundedMemo(size_t limit)
        : limit_(limit)
    {
    }

    const Value* find(const Key& key) const { return table_.find(key); }
    const Value* find(const Key& key, std::uint64_t hash) const { return table_.find(key, hash); }
    void prefetch(std::uint64_t hash) const { table_.prefetch(hash); }

    void store(const Key& key, const Value& value)
    {
        if (table_.size() >= limit_)
            table_.clear();
        bool inserted = false;
        table_.findOrInsert(key, inserted) = value;
    }

private:
    size_t limit_;
    FlatTable<Words, Value> table_;
};

} // namespace varn::finder::VARN_FINDER_BUILD::detail
