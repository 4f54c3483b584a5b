// The finder window's folded and reordered answers without a window: the fold's texts, and the
// answer a folding or reordering search gives (the groups or the order beside the sets, only when
// sets meet the targets), through the runner too.

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "catalogue/catalogue_reader.h"
#include "finder/finder.h"
#include "finder/listing/groups.h"
#include "finder/listing/orders.h"
#include "support/sample_catalogue.h"
#include "window/finder_search.h"
#include "window/finder_search_runner.h"
#include "window/set_groups.h"

namespace varn {
namespace {

// These numbers go first in a finder::Target, with the points wanted second, so { Attack, 20 }
// asks for 20 points in system 31.
constexpr int Attack = 31; // 攻撃
constexpr int Insight = 11; // 見切り
constexpr int Evasion = 58; // 回避性能

// Each test reads the same catalogue through this reference; the runner tests copy it into a
// shared_ptr because start() is given one.
const GameCatalogue& sample()
{
    return testing::sampleCatalogue();
}

TEST(FoldedAnswerTexts, CountsKeepTheirThousandsApartAndAGroupOfOneAddsNoCount)
{
    struct Case {
        std::uint64_t sets;
        std::uint64_t groups;
        const char* status;
    };
    // 999 and 1,000 stand on either side of the first separator. The last case is the largest
    // 64-bit count: its twenty digits split into a leading 18 and six groups of three, so a count
    // narrowed to a signed or 32-bit type would show here.
    for (const Case& c : { Case { 1029842, 312, "該当 1,029,842 件 / 312 通り" },
             Case { 999, 1000, "該当 999 件 / 1,000 通り" }, Case { 0, 0, "該当 0 件 / 0 通り" },
             Case { 18446744073709551615u, 100000, "該当 18,446,744,073,709,551,615 件 / 100,000 通り" } })
        EXPECT_EQ(foldedAnswerText(c.sets, c.groups), c.status);
    EXPECT_EQ(alikePiecesText(1), "");
    // The space before the sign belongs to the text, so the caller can append it straight to a
    // name; for one piece the whole text is empty, space included.
    EXPECT_EQ(alikePiecesText(3), " ×3");
    EXPECT_EQ(groupSetsText(1234), "1,234 件");
    EXPECT_EQ(openedGroupText(21), "該当 21 件 (このまとまり)");
}

// The fold choice: groups come beside the sets when asked and sets meet the targets, never for
// the closest sets; the sets themselves stay as they are.
TEST(FoldChoice, GroupsComeBesideTheSetsOnlyWhenAskedAndSetsMeetTheTargets)
{
    struct Case {
        const char* what;
        std::vector<finder::Target> targets;
        bool noNegative;
        bool fold;
        bool groups;
    };
    // The same two target lists decide every case: sets in the sample reach 20 and 20, while none
    // reaches 25, 25 and 15 together, which leaves only the closest sets.
    const std::vector<finder::Target> met = { { Attack, 20 }, { Insight, 20 } };
    const std::vector<finder::Target> beyond = { { Attack, 25 }, { Insight, 25 }, { Evasion, 15 } };
    const Case cases[] = {
        { "met, folded", met, false, true, true },
        { "met, folded, no negative skills", met, true, true, true },
        { "met, not folded", met, false, false, false },
        { "beyond: the closest sets are not folded", beyond, false, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        finder::SearchOptions options;
        options.targets = c.targets;
        options.noNegativeSkills = c.noNegative;
        AnswerReading reading;
        reading.fold = c.fold;
        const SearchPolicy policy { true, false };
        const SearchAnswer answer = searchAnswer(sample(), options, policy, {}, {}, reading);
        // The same search without a reading is the yardstick: equal counts and shortfalls show
        // that asking for groups changes nothing about the sets found.
        const SearchAnswer plain = searchAnswer(sample(), options, policy, {});
        EXPECT_EQ(answer.result.count(), plain.result.count());
        EXPECT_EQ(answer.shortfall, plain.shortfall);
        // This has to be an ASSERT, since the lines below dereference groups whenever the case
        // expects them.
        ASSERT_EQ(answer.groups != nullptr, c.groups);
        if (!c.groups)
            continue;
        const finder::FoldedSets folded = finder::foldSets(sample(), options);
        EXPECT_EQ(answer.groups->groupCount(), folded.groupCount());
        // Strictly fewer groups than sets means at least one group holds several sets; a fold that
        // put every set in a group of its own would fail here.
        EXPECT_LT(answer.groups->groupCount(), answer.result.count());
        // The groups' counts add up to the sets, group by group in the groups' order.
        std::uint64_t sets = 0;
        // The stream gives one best set per group, and group() takes that set to find the group's
        // count. Groups of 5, 3 and 1 sets would have to add up to an answer of 9, so a set lost
        // or counted in two groups shows in the sum.
        finder::SearchResult::Stream stream = answer.groups->bestSets().stream();
        for (finder::FoundSet best; stream.next(best);)
            sets += answer.groups->group(best).sets;
        EXPECT_EQ(sets, answer.result.count());
    }
}

// The order by a resistance comes beside the sets when asked, never with a least defence (which
// it would read against its keys) nor for the closest sets.
TEST(OrderChoice, TheOrderByAResistanceComesOnlyWhereItIsExact)
{
    struct Case {
        const char* what;
        std::vector<finder::Target> targets;
        int minDefence;
        bool ordered;
    };
    const Case cases[] = {
        { "met", { { Attack, 20 }, { Insight, 20 } }, 0, true },
        { "met, with a least defence", { { Attack, 20 }, { Insight, 20 } }, 150, false },
        { "beyond", { { Attack, 25 }, { Insight, 25 }, { Evasion, 15 } }, 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        finder::SearchOptions options;
        options.targets = c.targets;
        options.minDefence = c.minDefence;
        AnswerReading reading;
        reading.resistanceOrder = 2; // thunder
        const SearchAnswer answer = searchAnswer(sample(), options, { true, false }, {}, {}, reading);
        ASSERT_EQ(answer.byResistance != nullptr, c.ordered);
        if (!c.ordered)
            continue;
        // Reordering may neither drop nor repeat sets, so the count must match that of the plain
        // answer.
        EXPECT_EQ(answer.byResistance->count(), answer.result.count());
        finder::ResistanceOrderedSets::Stream stream = answer.byResistance->stream();
        // Starting from the largest value lets the first set pass whatever its resistance. After
        // that each value may equal the one before but not exceed it: 12, 12, 9 passes, 9, 12
        // fails.
        std::int64_t last = INT64_MAX;
        for (finder::FoundSet set; stream.next(set);) {
            ASSERT_LE(answer.byResistance->resistanceOf(set), last);
            last = answer.byResistance->resistanceOf(set);
        }
    }
}

// An order by blocks (free slots, decorations) comes beside the sets when asked and sets meet the
// targets, a least defence included (its key is no defence), and it is the core's own order of the
// same sets; its searches tell how far they are against the answer's count.
TEST(OrderChoice, AnOrderByBlocksComesBesideTheSetsWithALeastDefenceToo)
{
    struct Case {
        const char* what;
        std::vector<finder::Target> targets;
        int minDefence;
        bool ordered;
    };
    const Case cases[] = {
        { "met", { { Attack, 20 }, { Insight, 20 } }, 0, true },
        { "met, with a least defence", { { Attack, 20 }, { Insight, 20 } }, 150, true },
        { "beyond", { { Attack, 25 }, { Insight, 25 }, { Evasion, 15 } }, 0, false },
    };
    for (const finder::BlockKey key : { finder::BlockKey::FreeSlots, finder::BlockKey::Decorations })
        for (const Case& c : cases) {
            SCOPED_TRACE(
                std::string(c.what) + (key == finder::BlockKey::Decorations ? ", by decorations" : ""));
            finder::SearchOptions options;
            options.targets = c.targets;
            options.minDefence = c.minDefence;
            AnswerReading reading;
            reading.blockOrder = key;
            // Every progress report is kept as total and fraction, in the order it came, and
            // checked once the search has returned.
            std::vector<std::pair<std::uint64_t, double>> told;
            const SearchAnswer answer = searchAnswer(sample(), options, { true, false }, {}, {}, reading,
                [&](std::uint64_t total, double fraction) { told.emplace_back(total, fraction); });
            ASSERT_EQ(answer.byBlocks != nullptr, c.ordered);
            EXPECT_EQ(answer.byResistance, nullptr);
            if (!c.ordered) {
                // Where no order is given, its searches must not report any progress either.
                EXPECT_TRUE(told.empty());
                continue;
            }
            // With more than a hundred sets the comparison below covers a real sequence; an empty
            // or tiny answer would pass it without showing much about the order.
            ASSERT_GT(answer.result.count(), 100u);
            EXPECT_EQ(answer.byBlocks->count(), answer.result.count());
            EXPECT_EQ(answer.byBlocks->key(), key);
            // The expected order comes from the core with the same options and key, and the two
            // streams are then read in step, so the sets must agree position by position, in their
            // rows and their decorations.
            const finder::BlockOrderedSets core = finder::findSetsInBlocks(sample(), options, key);
            finder::BlockOrderedSets::Stream got = answer.byBlocks->stream();
            finder::BlockOrderedSets::Stream expected = core.stream();
            std::uint64_t listed = 0;
            for (finder::FoundSet set, same; got.next(set); ++listed) {
                ASSERT_TRUE(expected.next(same)) << listed;
                ASSERT_EQ(set.rows, same.rows) << listed;
                ASSERT_EQ(set.decorations, same.decorations) << listed;
                ASSERT_GE(set.defence, c.minDefence);
            }
            EXPECT_EQ(listed, answer.result.count());
            ASSERT_FALSE(told.empty());
            // The first report comes at exactly zero and already carries the full count, so the
            // total is known before the order's searches have got anywhere.
            EXPECT_EQ(told.front(), std::make_pair(answer.result.count(), 0.0));
            for (const auto& [total, fraction] : told) {
                EXPECT_EQ(total, answer.result.count());
                EXPECT_GE(fraction, 0.0);
                EXPECT_LE(fraction, 1.0);
            }
        }
}

// A stop while the order's searches run ends them there: no order comes, and their progress never
// reaches its end.
TEST(OrderChoice, AStopDuringTheOrdersSearchesEndsThem)
{
    finder::SearchOptions options;
    options.targets = { { Attack, 10 } };
    AnswerReading reading;
    reading.blockOrder = finder::BlockKey::FreeSlots;
    // The callback sets the flag once the fraction reaches stopAt. With 0.0 the very first report
    // stops the searches; with 0.01 a report of 0.0 passes and the stop falls after some progress.
    for (const double stopAt : { 0.0, 0.01 }) {
        SCOPED_TRACE(stopAt);
        // A fresh flag for each turn, because nothing sets it back to false and a stop left over
        // would reach the next search from its start.
        std::atomic<bool> stop { false };
        std::vector<double> told;
        const SearchAnswer answer = searchAnswer(sample(), options, { true, false }, { &stop, {} }, {},
            reading, [&](std::uint64_t, double fraction) {
                told.push_back(fraction);
                if (fraction >= stopAt)
                    stop = true;
            });
        EXPECT_EQ(answer.byBlocks, nullptr);
        // The stop falls after the sets themselves are found, so the answer still holds the full
        // result and only the order is missing.
        EXPECT_EQ(answer.result.count(), finder::findSets(sample(), options).count());
        ASSERT_FALSE(told.empty());
        EXPECT_LT(told.back(), 1.0);
    }
}

TEST(FoldChoice, TheRunnerFoldsWhenAskedAndTellsTheSetsBesideTheGroups)
{
    // The done callback captures these by reference, so they are declared before the runner:
    // locals are destroyed in reverse order, and the runner goes first.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::shared_ptr<const SearchOutcome>> outcomes;
    SearchEvents events;
    events.done = [&](std::uint64_t, std::shared_ptr<const SearchOutcome> outcome) {
        const std::lock_guard lock(mutex);
        outcomes.push_back(std::move(outcome));
        changed.notify_all();
    };
    FinderSearchRunner runner(events);
    finder::SearchOptions options;
    options.targets = { { Attack, 15 }, { Insight, 10 } };
    auto catalogue = std::make_shared<const GameCatalogue>(sample());
    // One runner serves both turns, folded first, so groups carried over from the first answer
    // would show in the second.
    for (bool fold : { true, false }) {
        SCOPED_TRACE(fold ? "folded" : "not folded");
        AnswerReading reading;
        reading.fold = fold;
        runner.start(catalogue, options, 0, reading);
        // The outcome may arrive before this lock is taken. The predicate looks at the stored
        // outcomes and not just at the notification, so an early one is not missed; the time limit
        // makes a lost answer fail the test instead of hanging it.
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return !outcomes.empty(); }));
        const std::shared_ptr<const SearchOutcome> outcome = outcomes.back();
        // Emptying the list makes the next turn wait for its own outcome; the shared_ptr copied
        // above keeps this one alive.
        outcomes.clear();
        ASSERT_TRUE(outcome->error.empty()) << outcome->error;
        EXPECT_EQ(outcome->result.count(), finder::findSets(sample(), options).count());
        ASSERT_EQ(outcome->groups != nullptr, fold);
        if (fold) {
            EXPECT_EQ(outcome->groups->groupCount(), finder::foldSets(sample(), options).groupCount());
        }
    }
}

TEST(OrderChoice, TheRunnerTellsTheOrdersSearchesUnderTheSearchsSerialAndHandsTheOrderOn)
{
    std::mutex mutex;
    std::condition_variable changed;
    std::shared_ptr<const SearchOutcome> outcome;
    // Guarded by the mutex, as is outcome, because both callbacks write while the test waits.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> told; // serial, total
    SearchEvents events;
    events.ordering = [&](std::uint64_t serial, std::uint64_t total, double) {
        const std::lock_guard lock(mutex);
        told.emplace_back(serial, total);
    };
    events.done = [&](std::uint64_t, std::shared_ptr<const SearchOutcome> done) {
        const std::lock_guard lock(mutex);
        outcome = std::move(done);
        changed.notify_all();
    };
    FinderSearchRunner runner(events);
    finder::SearchOptions options;
    options.targets = { { Attack, 15 }, { Insight, 10 } };
    AnswerReading reading;
    reading.blockOrder = finder::BlockKey::FreeSlots;
    // Reports can arrive before start() has returned the serial, so the callback only stores what
    // it gets and the comparison waits until the end.
    const std::uint64_t serial
        = runner.start(std::make_shared<const GameCatalogue>(sample()), options, 0, reading);
    // The lock is held again when the wait returns and stays held to the end of the test, so told
    // can be read below without a callback adding to it.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return outcome != nullptr; }));
    ASSERT_TRUE(outcome->error.empty()) << outcome->error;
    ASSERT_NE(outcome->byBlocks, nullptr);
    const std::uint64_t sets = finder::findSets(sample(), options).count();
    EXPECT_EQ(outcome->byBlocks->count(), sets);
    ASSERT_FALSE(told.empty());
    // Every report must name this search and the full number of sets, the same total that a direct
    // findSets gives.
    for (const auto& [from, total] : told) {
        EXPECT_EQ(from, serial);
        EXPECT_EQ(total, sets);
    }
}

} // namespace
} // namespace varn
