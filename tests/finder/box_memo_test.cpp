// The count's memo laid out by sums: whatever it answers must be what was stored for that very key,
// wherever the key lies (inside the box, outside it, past the boxes and tiles its room holds) and whatever
// the completion (too large for a cell or not), also while several threads make boxes and tiles at once.

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "finder/support/box_memo.h"

namespace varn {
namespace {

using finder::detail::BoxMemo;
using finder::detail::Completion;
using finder::detail::NoDefence;
using finder::detail::packPoints;
using finder::detail::Points;
using finder::detail::PointWords;
using finder::detail::PrefixKey;
using finder::detail::WidePoints;

// Tags differ in their second word only, so that a box found by one word alone answers wrongly.
PrefixKey keyOf(const Points& sums, std::uint64_t tag)
{
    PrefixKey key {};
    packPoints(sums, key.data());
    key[PointWords] = 0x5A5A;
    key[PointWords + 1] = tag;
    return key;
}

using Cells = BoxMemo::Cells;

// What a cell holds: counts below 2^countBits, defences within `bias` of zero (both excluded).
struct CellLimits {
    int countBits;
    std::int64_t bias;
};
CellLimits limitsOf(Cells cells)
{
    return cells == Cells::Narrow ? CellLimits { 17, std::int64_t { 1 } << 13 }
                                  : CellLimits { 40, std::int64_t { 1 } << 22 };
}

// A value of its own per key, some of them too large for a cell, some just small enough.
Completion valueOf(const Points& sums, std::uint64_t tag, Cells cells)
{
    const CellLimits limits = limitsOf(cells);
    const auto n = static_cast<std::uint64_t>((sums[0] + 50) * 131 + (sums[1] + 50) * 7 + (sums[2] + 50))
        + tag * 100000;
    const std::uint64_t countLimit = std::uint64_t { 1 } << limits.countBits;
    Completion value;
    value.count = n % 11 == 0 ? countLimit + n % 3 : n % 13 == 0 ? countLimit - 1 : n % countLimit;
    switch (n % 5) {
    case 0:
        value.bestDefence = NoDefence;
        break;
    case 1:
        value.bestDefence = n % 10 == 1 ? -limits.bias : -static_cast<std::int64_t>(n % 300);
        break;
    case 2:
        value.bestDefence = n % 10 == 2 ? limits.bias : limits.bias - 1;
        break;
    default:
        value.bestDefence = static_cast<std::int64_t>(n % 5000);
        break;
    }
    return value;
}

void expectSame(const std::optional<Completion>& found, const Completion& stored, const PrefixKey& key)
{
    ASSERT_TRUE(found) << key[0] << " " << key[PointWords + 1];
    EXPECT_EQ(found->count, stored.count);
    EXPECT_EQ(found->bestDefence, stored.bestDefence);
}

bool packable(const Completion& value, Cells cells)
{
    const CellLimits limits = limitsOf(cells);
    return value.count < (std::uint64_t { 1 } << limits.countBits)
        && (value.bestDefence == NoDefence
            || (value.bestDefence > -limits.bias && value.bestDefence < limits.bias));
}

TEST(BoxMemo, AnswersWhatWasStoredForTheKeyWhereverItLies)
{
    struct Case {
        const char* name;
        int systems;
        WidePoints lowest;
        WidePoints highest;
        size_t capacity;
        bool boxed;
        bool roomForAll; // in the hashed memo: then every entry is found
        std::uint64_t tags = 6;
        Cells cells = Cells::Wide;
    };
    const std::vector<Case> cases {
        // Room for 256 entries: the hashed memo beside the boxes keeps 64 of them, so what is found
        // beyond that lies in the boxes.
        { "two systems, a box of one tile, sums past it on both sides", 2, { -3, -3 }, { 4, 4 }, 1 << 8, true,
            false },
        // 105 sums a side make a box of 1.2 M cells, in tiles of 16 a side.
        { "three systems, a box in tiles", 3, { -100, -100, -100 }, { 4, 4, 4 }, 1 << 15, true, true },
        { "four systems, a box in tiles", 4, { -8, -8, -8, -8 }, { 20, 20, 20, 20 }, 1 << 15, true, true },
        // No box: the hashed memo keeps the whole room, which holds every entry.
        { "eight systems, no box", 8, { -3, -3, -3, -3, -3, -3, -3, -3 }, { 4, 4, 4, 4, 4, 4, 4, 4 }, 1 << 13,
            false, true },
        // So many boxes that their places in the directory collide.
        { "many boxes", 2, { -3, -3 }, { 4, 4 }, 1 << 16, true, false, 400 },
        { "narrow cells, a box of one tile", 2, { -3, -3 }, { 4, 4 }, 1 << 8, true, false, 6, Cells::Narrow },
        { "narrow cells, three systems in tiles", 3, { -100, -100, -100 }, { 4, 4, 4 }, 1 << 15, true, true,
            6, Cells::Narrow },
        { "narrow cells, four systems in tiles", 4, { -8, -8, -8, -8 }, { 20, 20, 20, 20 }, 1 << 15, true,
            true, 6, Cells::Narrow },
    };
    std::vector<int> sumsTried { -60, -28, -27 };
    for (int v = -6; v <= 7; ++v)
        sumsTried.push_back(v);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxMemo memo(c.systems, c.lowest, c.highest, c.capacity, c.cells);
        EXPECT_EQ(memo.boxed(), c.boxed);
        std::vector<std::pair<PrefixKey, Completion>> stored;
        std::vector<bool> inBox;
        BoxMemo::LastBox last;
        for (std::uint64_t tag = 1; tag <= c.tags; ++tag)
            for (const int a : sumsTried)
                for (const int b : sumsTried) {
                    Points sums {};
                    sums[0] = a;
                    sums[1] = b;
                    sums[2] = c.systems > 2 ? b : 0;
                    sums[3] = c.systems > 3 ? a : 0;
                    const PrefixKey key = keyOf(sums, tag);
                    const Completion value = valueOf(sums, tag, c.cells);
                    // One box remembered for all keys: it serves only keys of its own rest.
                    memo.store(memo.cellRef(key, last), key, value);
                    stored.emplace_back(key, value);
                    auto inside = [&](int sum) { return sum >= c.lowest[0] && sum <= c.highest[0]; };
                    inBox.push_back(c.boxed && inside(a) && inside(b));
                }
        size_t found = 0;
        for (size_t i = 0; i < stored.size(); ++i) {
            const auto& [key, value] = stored[i];
            const std::optional<Completion> answer = memo.find(key);
            if (answer) {
                ++found;
                expectSame(answer, value, key);
            } else {
                EXPECT_FALSE(inBox[i] && packable(value, c.cells))
                    << "lost: " << key[0] << " " << key[PointWords + 1];
            }
        }
        if (c.roomForAll)
            EXPECT_EQ(found, stored.size());
        else
            EXPECT_GT(found, c.capacity / 4); // more than the hashed memo holds
        // Neither a tag nor sums never stored, nor points past the systems, find anything.
        Points other {};
        EXPECT_FALSE(memo.find(keyOf(other, 99999)));
        other[5] = 1;
        EXPECT_FALSE(memo.find(keyOf(other, 1)));
    }
}

TEST(BoxMemo, ThreadsMakingBoxesAndTilesAtOnceFindOnlyTheirKeysValues)
{
    for (const Cells cells : { Cells::Wide, Cells::Narrow }) {
        SCOPED_TRACE(cells == Cells::Wide ? "wide cells" : "narrow cells");
        // Sums far apart, so that the threads make the tiles of a box at once too.
        BoxMemo memo(3, { -100, -100, -100 }, { 100, 100, 100 }, 1 << 16, cells);
        constexpr int Threads = 4;
        std::vector<std::thread> threads;
        std::vector<int> wrong(Threads, 0);
        for (int t = 0; t < Threads; ++t)
            threads.emplace_back([&, t] {
                // Each thread meets the tags in another order, so boxes and tiles are made while others read.
                for (int round = 0; round < 40; ++round)
                    for (std::uint64_t i = 0; i < 60; ++i) {
                        const std::uint64_t tag
                            = (i * (2 * static_cast<std::uint64_t>(t) + 1) + round) % 60 + 1;
                        Points sums {};
                        sums[0] = static_cast<int>(tag % 9) * 20 - 80;
                        sums[1] = static_cast<int>((tag + static_cast<std::uint64_t>(round)) % 9) * 20 - 80;
                        sums[2] = round % 5 * 30 - 60;
                        const PrefixKey key = keyOf(sums, tag);
                        const Completion value = valueOf(sums, tag, cells);
                        const BoxMemo::CellRef spot = memo.cellRef(key);
                        if (const std::optional<Completion> found = memo.find(spot, key)) {
                            if (found->count != value.count || found->bestDefence != value.bestDefence)
                                ++wrong[static_cast<size_t>(t)];
                        } else {
                            memo.store(spot, key, value);
                        }
                    }
            });
        for (std::thread& thread : threads)
            thread.join();
        for (int t = 0; t < Threads; ++t)
            EXPECT_EQ(wrong[static_cast<size_t>(t)], 0) << t;
    }
}

} // namespace
} // namespace varn
