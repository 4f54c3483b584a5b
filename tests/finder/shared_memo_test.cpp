// The memo the counting threads share: what it answers must be what was stored for that key, never
// a mixture of two entries written at once, it must stay within its room however much goes in, and
// moving to a larger table must neither lose what it held nor answer wrongly while it moves.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "finder/support/shared_memo.h"

namespace varn {
namespace {

using finder::detail::hashWords;
using finder::detail::SharedMemo;
using finder::detail::WordKey;

struct Pair {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
};

WordKey<2> keyOf(std::uint64_t n)
{
    return { n, ~n };
}
Pair valueOf(std::uint64_t n)
{
    return { n * 3 + 1, n * 7 + 5 };
}

TEST(SharedMemo, FindsWhatWasStoredAndKeepsWhatCameLastOnceFull)
{
    SharedMemo<2, Pair> memo(1 << 10);
    // Half full, everything stays.
    for (std::uint64_t n = 1; n <= 500; ++n)
        memo.store(keyOf(n), hashWords(keyOf(n)), valueOf(n));
    for (std::uint64_t n = 1; n <= 500; ++n) {
        const auto found = memo.find(keyOf(n), hashWords(keyOf(n)));
        ASSERT_TRUE(found) << n;
        EXPECT_EQ(found->first, valueOf(n).first);
        EXPECT_EQ(found->second, valueOf(n).second);
    }
    EXPECT_FALSE(memo.find(keyOf(501), hashWords(keyOf(501))));

    // Far more keys than room: the last ones are found, and no key finds another's value.
    for (std::uint64_t n = 1000; n < 100000; ++n)
        memo.store(keyOf(n), hashWords(keyOf(n)), valueOf(n));
    int kept = 0;
    for (std::uint64_t n = 1; n < 100000; ++n)
        if (const auto found = memo.find(keyOf(n), hashWords(keyOf(n)))) {
            ++kept;
            ASSERT_EQ(found->first, valueOf(n).first) << n;
            ASSERT_EQ(found->second, valueOf(n).second) << n;
        }
    EXPECT_LE(kept, 1 << 10);
    EXPECT_GT(kept, 1 << 8);
    EXPECT_TRUE(memo.find(keyOf(99999), hashWords(keyOf(99999))));
}

// A key stored again answers its latest value, while the memo has room and once it is full, with
// long runs and with the short ones of memos whose entries cost little to work out again.
template <size_t Run> void expectLatestValuesFound()
{
    SharedMemo<2, Pair, Run> memo(1 << 12);
    auto restore = [&](std::uint64_t from, std::uint64_t to) {
        for (std::uint64_t n = from; n < to; ++n)
            memo.store(keyOf(n), hashWords(keyOf(n)), valueOf(n));
        for (std::uint64_t n = from; n < to; ++n)
            memo.store(keyOf(n), hashWords(keyOf(n)), valueOf(n + 1));
        long found = 0;
        for (std::uint64_t n = from; n < to; ++n)
            if (const auto value = memo.find(keyOf(n), hashWords(keyOf(n)))) {
                ++found;
                ASSERT_EQ(value->first, valueOf(n + 1).first) << "run " << Run << ", key " << n;
            }
        EXPECT_GT(found, static_cast<long>(to - from) / 2) << "run " << Run;
    };
    restore(1, 1000); // room to spare
    for (std::uint64_t n = 10000; n < 100000; ++n)
        memo.store(keyOf(n), hashWords(keyOf(n)), valueOf(n));
    restore(200000, 201000); // full
}

TEST(SharedMemo, AKeyStoredAgainAnswersItsLatestValue)
{
    expectLatestValuesFound<16>();
    expectLatestValuesFound<2>();
}

// Writers keep storing over one another in a small memo while readers look: every value found
// belongs to the key it was found by.
TEST(SharedMemo, ReadersNeverSeeAnEntryHalfWritten)
{
    SharedMemo<2, Pair> memo(64);
    std::atomic<bool> done { false };
    std::atomic<long> mixed { 0 };
    std::atomic<long> hits { 0 };
    std::vector<std::thread> threads;
    for (int w = 0; w < 3; ++w)
        threads.emplace_back([&, w] {
            for (std::uint64_t n = 0; n < 300000; ++n) {
                const std::uint64_t k = (n * 31 + static_cast<std::uint64_t>(w)) % 500;
                memo.store(keyOf(k), hashWords(keyOf(k)), valueOf(k));
            }
        });
    for (int r = 0; r < 2; ++r)
        threads.emplace_back([&] {
            while (!done) {
                for (std::uint64_t k = 0; k < 500; ++k)
                    if (const auto found = memo.find(keyOf(k), hashWords(keyOf(k)))) {
                        ++hits;
                        if (found->first != valueOf(k).first || found->second != valueOf(k).second)
                            ++mixed;
                    }
            }
        });
    for (int w = 0; w < 3; ++w)
        threads[static_cast<size_t>(w)].join();
    done = true;
    for (size_t t = 3; t < threads.size(); ++t)
        threads[t].join();
    EXPECT_EQ(mixed, 0);
    EXPECT_GT(hits, 0);
}

TEST(SharedMemo, StartsSmallAndKeepsItsEntriesWhenItGrows)
{
    SharedMemo<2, Pair> memo(1 << 16);
    const size_t first = memo.slotsInUse();
    EXPECT_LT(first, size_t { 1 } << 16);
    // Keys enough to fill the first table several times over, fewer than the largest one holds.
    const std::uint64_t keys = first * 3;
    for (std::uint64_t n = 1; n <= keys; ++n)
        memo.store(keyOf(n), hashWords(keyOf(n)), valueOf(n));
    EXPECT_GT(memo.slotsInUse(), first);
    EXPECT_LE(memo.slotsInUse(), size_t { 1 } << 16);
    // A run that filled before the move may have pushed out one or two; the move itself loses none.
    std::uint64_t kept = 0;
    for (std::uint64_t n = 1; n <= keys; ++n)
        if (const auto found = memo.find(keyOf(n), hashWords(keyOf(n)))) {
            ++kept;
            ASSERT_EQ(found->first, valueOf(n).first) << n;
            ASSERT_EQ(found->second, valueOf(n).second) << n;
        }
    EXPECT_GE(kept, keys * 99 / 100);
    // It never grows past its capacity.
    for (std::uint64_t n = keys + 1; n < 400000; ++n)
        memo.store(keyOf(n), hashWords(keyOf(n)), valueOf(n));
    EXPECT_EQ(memo.slotsInUse(), size_t { 1 } << 16);
}

// Writers store new keys, so that the memo moves to larger tables, while readers look: every value
// found is its key's, and what was stored before the writers stopped is nearly all still there.
TEST(SharedMemo, GrowingUnderReadersAndWritersAnswersOnlyRightly)
{
    // Large enough that the table moved from is mapped and given back to the system while
    // readers may still be in it.
    SharedMemo<2, Pair> memo(1 << 20);
    constexpr std::uint64_t PerWriter = 60000;
    std::atomic<bool> done { false };
    std::atomic<long> mixed { 0 };
    std::atomic<long> hits { 0 };
    std::vector<std::thread> threads;
    for (std::uint64_t w = 0; w < 3; ++w)
        threads.emplace_back([&, w] {
            for (std::uint64_t n = 0; n < PerWriter; ++n) {
                const std::uint64_t k = n * 3 + w;
                memo.store(keyOf(k), hashWords(keyOf(k)), valueOf(k));
            }
        });
    for (int r = 0; r < 2; ++r)
        threads.emplace_back([&] {
            std::uint64_t k = 0;
            while (!done) {
                if (const auto found = memo.find(keyOf(k), hashWords(keyOf(k)))) {
                    ++hits;
                    if (found->first != valueOf(k).first || found->second != valueOf(k).second)
                        ++mixed;
                }
                k = (k + 7) % (PerWriter * 3);
            }
        });
    for (size_t w = 0; w < 3; ++w)
        threads[w].join();
    done = true;
    for (size_t t = 3; t < threads.size(); ++t)
        threads[t].join();
    EXPECT_EQ(mixed, 0);
    EXPECT_GT(hits, 0);
    EXPECT_EQ(memo.slotsInUse(), size_t { 1 } << 20);
    // Two writers at one slot keep one entry, and stores that went to a table being copied are
    // lost; a memo that stopped keeping entries would hold far fewer.
    long kept = 0;
    for (std::uint64_t k = 0; k < PerWriter * 3; ++k)
        if (const auto found = memo.find(keyOf(k), hashWords(keyOf(k)))) {
            ++kept;
            ASSERT_EQ(found->first, valueOf(k).first) << k;
        }
    EXPECT_GT(kept, static_cast<long>(PerWriter * 3 * 3 / 4));
}

} // namespace
} // namespace varn
