// Reaching ranks of a long answer from counts per defence value, and the scroll bar over it.

#include "window/result_ranks.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

namespace varn {
namespace {

// An answer given as the defence of each set, highest first.
struct Answer {
    std::vector<std::int64_t> defences;
    std::uint64_t countAtLeast(std::int64_t d) const
    {
        std::uint64_t n = 0;
        for (std::int64_t defence : defences)
            n += defence >= d;
        return n;
    }
    RankLocator locator() const
    {
        // The callback keeps a pointer to this Answer, which must therefore outlive the locator.
        // front() is the highest defence only while the list is sorted from high to low.
        return RankLocator(defences.size(), defences.empty() ? 0 : defences.front(),
            [this](std::int64_t d) -> std::optional<std::uint64_t> { return countAtLeast(d); });
    }
};

TEST(RankLocator, EveryRankLiesAtItsSetsDefenceAfterTheSetsBeforeIt)
{
    std::mt19937 random(7);
    const std::vector<Answer> answers = [&] {
        std::vector<Answer> made {
            { { 5 } }, { { 9, 9, 9, 9 } }, { { 400, 380, 380, 12, 0, 0 } },
            { { 3, 1, -2, -2, -40 } }, // defences below zero reached by widening steps
        };
        for (int n : { 50, 300 }) {
            Answer answer;
            std::int64_t defence = 500;
            for (int i = 0; i < n; ++i) {
                // About one step in four lowers the defence, by 0 to 29, and the others repeat it,
                // which gives runs of equal sets for skip to count through.
                defence -= random() % 4 == 0 ? static_cast<std::int64_t>(random() % 30) : 0;
                answer.defences.push_back(defence);
            }
            made.push_back(answer);
        }
        return made;
    }();
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.defences.size());
        // One locator serves all the queries on an answer, so counts remembered from earlier ones
        // are in play too.
        RankLocator locator = answer.locator();
        for (std::uint64_t rank = 0; rank < answer.defences.size(); ++rank) {
            const std::optional<RankPlace> place = locator.locate(rank);
            ASSERT_TRUE(place) << rank;
            EXPECT_EQ(place->defence, answer.defences[rank]) << rank;
            const auto first = std::find(answer.defences.begin(), answer.defences.end(), place->defence)
                - answer.defences.begin();
            // skip is the distance from the first set with that defence: in 400, 380, 380, 12, 0,
            // 0, rank 2 lies at 380 with skip 1.
            EXPECT_EQ(place->skip, rank - static_cast<std::uint64_t>(first)) << rank;
        }
        EXPECT_EQ(locator.locate(answer.defences.size()), std::nullopt);
        // Going through the gaps and two past both ends covers values no set has. In the same
        // answer 390 gives rank 1, and -2 gives 6, the length, since no set is that low.
        for (std::int64_t d = answer.defences.back() - 2; d <= answer.defences.front() + 2; ++d) {
            const auto first = std::find_if(answer.defences.begin(), answer.defences.end(),
                                   [d](std::int64_t defence) { return defence <= d; })
                - answer.defences.begin();
            EXPECT_EQ(locator.firstRankAtMost(d), static_cast<std::uint64_t>(first)) << d;
        }
    }
}

TEST(RankLocator, AsksFewCountsRemembersThemAndGivesUpWhenACountIsStopped)
{
    // Ten billion sets over defences 0..1000: a rank needs a binary search, not a walk.
    const std::uint64_t perDefence = 10'000'000;
    int asked = 0;
    RankLocator locator(1001 * perDefence, 1000, [&](std::int64_t d) -> std::optional<std::uint64_t> {
        ++asked;
        // Each defence from 1000 down to 0 holds perDefence sets; below 0 the count stays at the
        // total.
        return d < 0 ? 1001 * perDefence : static_cast<std::uint64_t>(1001 - d) * perDefence;
    });
    const std::optional<RankPlace> place = locator.locate(5'000'000'123ULL);
    ASSERT_TRUE(place);
    // The 500 values above this one hold ranks 0 to 4,999,999,999, so rank 5,000,000,123 is 123
    // sets into defence 500.
    EXPECT_EQ(place->defence, 1000 - 500);
    EXPECT_EQ(place->skip, 123u);
    // Halving 1001 values takes about 10 counts, so 24 leaves room for more while ruling out a
    // walk.
    EXPECT_LE(asked, 24);
    const int first = asked;
    EXPECT_EQ(locator.locate(5'000'000'124ULL)->skip, 124u);
    EXPECT_EQ(asked, first) << "the same defence values are remembered";

    // A callback that returns no value stands for a stopped count, and both queries then return
    // nothing rather than a guess.
    RankLocator stopped(100, 10, [](std::int64_t) -> std::optional<std::uint64_t> { return std::nullopt; });
    EXPECT_EQ(stopped.locate(50), std::nullopt);
    EXPECT_EQ(stopped.firstRankAtMost(5), std::nullopt);
}

TEST(RankScroll, TheWholeAnswerIsReachableWhateverItsLength)
{
    struct Case {
        std::uint64_t total;
        int visible;
    };
    const Case cases[] = { { 0, 20 }, { 15, 20 }, { 20, 20 }, { 21, 20 }, { 3'408'060, 25 },
        { 1'000'000'000, 30 }, { 10'000'000'000ULL, 30 }, { UINT64_MAX, 30 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        const RankScroll scroll(c.total, c.visible);
        // Without the comparison, 15 rows in a view of 20 would wrap round in unsigned arithmetic.
        const std::uint64_t lastTop
            = c.total > static_cast<std::uint64_t>(c.visible) ? c.total - c.visible : 0;
        EXPECT_EQ(scroll.lastTop(), lastTop);
        EXPECT_EQ(scroll.topAt(0), 0u);
        EXPECT_EQ(scroll.topAt(scroll.maximum()), lastTop) << "the end of the bar shows the last rows";
        // The maximum is INT_MAX for ten billion rows, and adding 5 to that would overflow.
        if (scroll.maximum() < INT_MAX) {
            EXPECT_EQ(scroll.topAt(scroll.maximum() + 5), lastTop);
        }
        EXPECT_EQ(scroll.valueOf(lastTop), scroll.maximum());
        EXPECT_EQ(scroll.valueOf(0), 0);
        // Every value reaches a different top in order, and comes back from it.
        const int maximum = scroll.maximum();
        // On short bars these values fall on or outside the ends and are skipped: with a maximum
        // of 1, none is left.
        for (int value : { 1, 2, maximum / 3, maximum / 2, maximum - 1 }) {
            if (value <= 0 || value >= maximum)
                continue;
            EXPECT_LT(scroll.topAt(value - 1), scroll.topAt(value)) << value;
            EXPECT_EQ(scroll.valueOf(scroll.topAt(value)), value) << value;
        }
        EXPECT_EQ(scroll.moved(0, -1), 0u);
        EXPECT_EQ(scroll.moved(lastTop, 1), lastTop);
        // With UINT64_MAX rows, one step of INT64_MAX cannot reach the other end, so the full jump
        // is checked on shorter answers.
        if (lastTop <= static_cast<std::uint64_t>(INT64_MAX)) {
            EXPECT_EQ(scroll.moved(0, INT64_MAX), lastTop);
            EXPECT_EQ(scroll.moved(lastTop, INT64_MIN), 0u);
        }
        if (lastTop > 10) {
            EXPECT_EQ(scroll.moved(scroll.moved(5, 3), -3), 5u);
        }
    }
    // The bar has one value per top row while that fits an int, as in 3,408,060 - 25 = 3,408,035;
    // a longer answer is spread over INT_MAX values.
    EXPECT_EQ(RankScroll(10'000'000'000ULL, 30).maximum(), INT_MAX);
    EXPECT_EQ(RankScroll(3'408'060, 25).maximum(), 3'408'035);
}

} // namespace
} // namespace varn
