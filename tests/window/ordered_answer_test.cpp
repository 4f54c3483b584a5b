// The orders the result table shows an answer in, without the table: each order's pager hands out
// the sets its own stream lists, from any rank however it gets there, and a jump by the order's
// key lands on the first set at or below the value.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "finder/finder.h"
#include "finder/listing/orders.h"
#include "support/sample_catalogue.h"
#include "window/ordered_answer.h"
#include "window/rank_pager.h"

namespace varn {
namespace {

constexpr int Attack = 31; // 攻撃

const GameCatalogue& sample()
{
    return testing::sampleCatalogue();
}

finder::SearchOptions attackTen()
{
    finder::SearchOptions options;
    options.targets = { { Attack, 10 } };
    return options;
}

// An order to test: the answer as the table takes it, and the first sets of the order's own stream.
struct OrderCase {
    const char* what;
    AnswerOrder order;
    std::function<OrderedAnswer()> answer;
    std::function<std::vector<finder::FoundSet>(size_t count)> listed;
};

template <class Stream> std::vector<finder::FoundSet> firstOf(Stream stream, size_t count)
{
    std::vector<finder::FoundSet> sets;
    for (finder::FoundSet set; sets.size() < count && stream.next(set);)
        sets.push_back(set);
    return sets;
}

std::vector<OrderCase> orderCases()
{
    const finder::SearchResult byDefence = finder::findSets(sample(), attackTen());
    const auto byFire = std::make_shared<const finder::ResistanceOrderedSets>(
        finder::findSetsByResistance(sample(), attackTen(), 0));
    const auto byFreeSlots = std::make_shared<const finder::BlockOrderedSets>(
        finder::findSetsByFreeSlots(sample(), attackTen()));
    return {
        { "by free slots", AnswerOrder::FreeSlots, [=] { return OrderedAnswer(byFreeSlots); },
            [=](size_t count) { return firstOf(byFreeSlots->stream(), count); } },
        { "by defence", AnswerOrder::Defence, [=] { return OrderedAnswer(byDefence); },
            [=](size_t count) { return firstOf(byDefence.stream(), count); } },
        { "by fire resistance", AnswerOrder::Resistance, [=] { return OrderedAnswer(byFire); },
            [=](size_t count) { return firstOf(byFire->stream(), count); } },
    };
}

void expectSameSet(const finder::FoundSet& got, const finder::FoundSet& expected)
{
    EXPECT_EQ(got.defence, expected.defence);
    EXPECT_EQ(got.rows, expected.rows);
    EXPECT_EQ(got.decorations, expected.decorations);
}

TEST(OrderedAnswer, EveryWayToARankGivesTheSetTheOrdersOwnStreamListsThere)
{
    for (const OrderCase& c : orderCases()) {
        SCOPED_TRACE(c.what);
        const OrderedAnswer answer = c.answer();
        EXPECT_EQ(answer.order(), c.order);
        ASSERT_GT(answer.count(), 20000u);
        const std::vector<finder::FoundSet> sets = c.listed(20000);
        for (size_t i = 1; i < sets.size(); ++i)
            ASSERT_GE(answer.keyOf(sets[i - 1]), answer.keyOf(sets[i])) << i;
        const std::unique_ptr<AnswerPager> pager = answer.pager();
        std::atomic<bool> stop { false };
        // Ahead by a walk, far ahead, behind, the same rank again, the last listed.
        for (const std::uint64_t rank : { 0ull, 5ull, 900ull, 15000ull, 14000ull, 12ull, 12ull, 19999ull }) {
            SCOPED_TRACE(rank);
            bool atEnd = false;
            ASSERT_TRUE(pager->moveTo(rank, atEnd, stop));
            EXPECT_EQ(pager->position(), rank);
            finder::FoundSet set;
            ASSERT_TRUE(pager->next(set));
            expectSameSet(set, sets[rank]);
            EXPECT_EQ(pager->position(), rank + 1);
        }
        bool atEnd = false;
        EXPECT_FALSE(pager->moveTo(answer.count() + 5, atEnd, stop));
        stop = true;
        EXPECT_FALSE(pager->moveTo(17000, atEnd, stop));
    }
}

TEST(OrderedAnswer, AJumpByTheKeyLandsOnTheFirstSetAtOrBelowIt)
{
    for (const OrderCase& c : orderCases()) {
        SCOPED_TRACE(c.what);
        const OrderedAnswer answer = c.answer();
        const std::vector<finder::FoundSet> sets = c.listed(20000);
        const std::unique_ptr<AnswerPager> pager = answer.pager();
        std::atomic<bool> stop { false };
        const std::int64_t highest = answer.keyOf(sets.front());
        EXPECT_EQ(pager->firstRankAtMost(highest + 100, stop), 0u);
        EXPECT_EQ(pager->firstRankAtMost(highest, stop), 0u);
        // Each value the first sets take, and one between two of them where there is a gap.
        for (const size_t at : { size_t { 1 }, size_t { 700 }, size_t { 12345 }, size_t { 19999 } }) {
            for (const std::int64_t key : { answer.keyOf(sets[at]), answer.keyOf(sets[at]) - 1 }) {
                SCOPED_TRACE(key);
                const std::optional<std::uint64_t> first = pager->firstRankAtMost(key, stop);
                ASSERT_TRUE(first);
                if (*first >= sets.size()) {
                    EXPECT_GT(answer.keyOf(sets.back()), key) << "a rank past the listed sets";
                    continue;
                }
                EXPECT_LE(answer.keyOf(sets[*first]), key);
                if (*first > 0) {
                    EXPECT_GT(answer.keyOf(sets[*first - 1]), key);
                }
                // The stream brought there hands out that set.
                bool atEnd = false;
                ASSERT_TRUE(pager->moveTo(*first, atEnd, stop));
                finder::FoundSet set;
                ASSERT_TRUE(pager->next(set));
                expectSameSet(set, sets[*first]);
            }
        }
        // Below every set: the count.
        EXPECT_EQ(pager->firstRankAtMost(-1000000, stop), answer.count());
    }
}

// By free slots the first count of a number, and the first set of a block below, are searches of
// their own: a raised stop ends a jump by the number and the set after it at once, and the pager
// answers exactly once the stop is down. Nothing is taken whole and one search is kept, so that
// those searches run when asked.
TEST(OrderedAnswer, ARaisedStopEndsAJumpByFreeSlotsAndTheSearchesAfterIt)
{
    const finder::BlockOrderedSets fresh = finder::findSetsByFreeSlots(sample(), attackTen());
    const auto lazy = std::make_shared<const finder::BlockOrderedSets>(
        finder::findSetsByFreeSlots(sample(), attackTen(), {}, { 0, 0, 0, 0, 1 }));
    const OrderedAnswer answer(lazy);
    const int most = fresh.firstKey();
    ASSERT_EQ(lazy->firstKey(), most);
    const int value = most - 2; // the sets leaving more are yet uncounted
    ASSERT_GE(value, 0);
    const std::uint64_t rank = fresh.countAtLeast(value + 1);
    ASSERT_GT(rank, 0u);
    ASSERT_LT(rank, fresh.countAtLeast(value));
    finder::FoundSet there;
    {
        finder::BlockOrderedSets::Stream stream = fresh.streamFrom(value);
        ASSERT_TRUE(stream.next(there));
    }

    const std::unique_ptr<AnswerPager> pager = answer.pager();
    std::atomic<bool> stop { true };
    EXPECT_FALSE(pager->firstRankAtMost(value, stop));
    stop = false;
    EXPECT_EQ(pager->firstRankAtMost(value, stop), rank);
    // The stream the jump left opens the block of `value` with the next set.
    stop = true;
    finder::FoundSet set;
    EXPECT_FALSE(pager->next(set));
    EXPECT_EQ(pager->position(), rank);
    stop = false;
    ASSERT_TRUE(pager->next(set));
    expectSameSet(set, there);
    EXPECT_EQ(pager->position(), rank + 1);
}

} // namespace
} // namespace varn
