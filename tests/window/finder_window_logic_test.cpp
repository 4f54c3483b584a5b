// The set finder window's logic without the window: the options a search is made of, the search
// policy, the early first page, the pager by rank, the latest-job worker, the runner and the
// phases it tells.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "catalogue/catalogue_reader.h"
#include "finder/finder.h"
#include "support/sample_catalogue.h"
#include "window/finder_search.h"
#include "window/finder_search_runner.h"
#include "window/latest_job.h"
#include "window/rank_pager.h"
#include "window/search_progress.h"

namespace varn {
namespace {

// Skill system numbers, used as the system of a target in both FinderConditions and
// finder::SearchOptions.
constexpr int Attack = 31; // 攻撃
constexpr int Insight = 11; // 見切り
constexpr int Evasion = 58; // 回避性能

const GameCatalogue& sample()
{
    return testing::sampleCatalogue();
}

// Leaves each option but these two at its default. The rule on negative skills is set in either
// case, so the tests do not depend on how SearchOptions starts out.
finder::SearchOptions optionsFor(std::vector<finder::Target> targets, bool noNegative = false)
{
    finder::SearchOptions options;
    options.targets = std::move(targets);
    options.noNegativeSkills = noNegative;
    return options;
}

// Reads sets from the start of the answer in its own order. When the answer holds fewer than
// asked, the result is simply shorter, so callers that need a full list check the count
// themselves.
std::vector<finder::FoundSet> firstSets(const finder::SearchResult& result, size_t count)
{
    std::vector<finder::FoundSet> sets;
    finder::SearchResult::Stream stream = result.stream();
    // The size is tested before next is called, so nothing is drawn from the stream once enough
    // sets are in hand.
    for (finder::FoundSet set; sets.size() < count && stream.next(set);)
        sets.push_back(set);
    return sets;
}

// Compares the armour rows and the decorations as well as the defence, since sets of equal defence
// would otherwise pass in the wrong order. A failed ASSERT here leaves only this helper; the
// calling test goes on.
void expectSameSets(const std::vector<finder::FoundSet>& got, const std::vector<finder::FoundSet>& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].defence, expected[i].defence) << i;
        ASSERT_EQ(got[i].rows, expected[i].rows) << i;
        ASSERT_EQ(got[i].decorations, expected[i].decorations) << i;
    }
}

// Works in two stages. searchOptionsOf carries the plain conditions over, and prepareSearch also
// turns the piece rules into allowed rows for each part, which takes a catalogue. A search that
// cannot be run gives problems in place of options.
TEST(FinderSearchOptions, EveryConditionReachesTheOptionsAndPieceRulesBecomeRowsOrProblems)
{
    FinderConditions conditions;
    conditions.targets = { { Attack, 15 }, { Insight, 10 } };
    conditions.gender = Male;
    conditions.fightingClass = Gunner;
    conditions.level = 5;
    conditions.weaponSlots = 1;
    conditions.noNegativeSkills = false;
    conditions.minDefence = 40;
    // An absent value means no demand on that element, while 0 is a demand, so the two must stay
    // apart on the way to the options.
    conditions.minResistance = { 2, std::nullopt, -3, std::nullopt, 0 };
    conditions.minFreeSlots = 2;
    const finder::SearchOptions options = searchOptionsOf(conditions);
    ASSERT_EQ(options.targets.size(), 2u);
    EXPECT_EQ(options.targets[1].system, Insight);
    EXPECT_EQ(options.targets[1].points, 10);
    EXPECT_EQ(options.gender, Male);
    EXPECT_EQ(options.fightingClass, Gunner);
    EXPECT_EQ(options.level, 5);
    EXPECT_EQ(options.weaponSlots, 1);
    EXPECT_FALSE(options.noNegativeSkills);
    EXPECT_EQ(options.minDefence, 40);
    EXPECT_EQ(options.minResistance, conditions.minResistance);
    EXPECT_EQ(options.minFreeSlots, 2);

    // A refused piece leaves its part's rows, a fixed one alone is allowed; a fixed piece that is
    // also refused cannot be searched.
    conditions.gender = AnyGender;
    conditions.fightingClass = AnyClass;
    conditions.pieces.excluded[0] = { 2 };
    conditions.pieces.fixed[1] = 3;
    const PreparedSearch prepared = prepareSearch(sample(), conditions);
    ASSERT_TRUE(prepared.options) << prepared.problems.front();
    const std::vector<bool>& head = prepared.options->allowedRows[0];
    // Checked before the rows are indexed, as operator[] of a vector does no bounds check.
    ASSERT_GT(head.size(), 3u);
    EXPECT_FALSE(head[2]);
    EXPECT_TRUE(head[1]);
    const std::vector<bool>& body = prepared.options->allowedRows[1];
    // Fixing a piece forbids every other row of its part, so exactly one row stays allowed.
    EXPECT_EQ(std::count(body.begin(), body.end(), true), 1);
    EXPECT_TRUE(body[3]);
    // The plain conditions must also come through the path that adds the piece rules.
    EXPECT_EQ(prepared.options->minDefence, 40);

    // Body row 3 is now both fixed and refused. That has to be told as a problem, since searching
    // with no body row allowed would only look like an empty answer.
    conditions.pieces.excluded[1] = { 3 };
    const PreparedSearch refused = prepareSearch(sample(), conditions);
    EXPECT_FALSE(refused.options);
    ASSERT_EQ(refused.problems.size(), 1u);
    EXPECT_NE(refused.problems[0].find("除外されています"), std::string::npos) << refused.problems[0];
}

// Finding the closest sets and the reach of each target is extra work, so it may happen only when
// no set meets the targets and the policy asks for it. The expected values come from calling the
// finder directly.
TEST(FinderSearchPolicy, ClosestSetsAndReachComeOnlyWhenAskedAndNeeded)
{
    struct Case {
        const char* what;
        std::vector<finder::Target> targets;
        // The first flag asks for the closest sets and the second for the reach of each target;
        // empty braces keep the defaults, which is how the window asks.
        SearchPolicy policy;
        bool met; // some set meets the targets
        bool reach; // how far each target gets is told
    };
    const std::vector<finder::Target> reachable = { { Attack, 15 }, { Insight, 10 } };
    const std::vector<finder::Target> beyond = { { Attack, 25 }, { Insight, 25 }, { Evasion, 15 } };
    const Case cases[] = {
        { "met, as the window asks", reachable, {}, true, false },
        { "met, as the command line asks", reachable, { false, false }, true, false },
        { "beyond, as the window asks", beyond, {}, false, true },
        { "beyond, closest alone (varn-cli --closest)", beyond, { true, false }, false, false },
        { "beyond, plain (varn-cli)", beyond, { false, false }, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const finder::SearchOptions options = optionsFor(c.targets);
        // Collects the progress reports made while the reach is worked out. It has to stay empty
        // in the cases where that step must not run.
        std::vector<std::pair<size_t, size_t>> told;
        const SearchAnswer answer = searchAnswer(
            sample(), options, c.policy, {}, [&](size_t done, size_t of) { told.emplace_back(done, of); });
        // Counted without going through searchAnswer, so a table entry that no longer fits the
        // sample catalogue fails here and is not mistaken for a fault of the policy.
        const std::uint64_t sets = finder::findSets(sample(), options).count();
        EXPECT_EQ(sets > 0, c.met);
        if (c.met || !c.policy.closest) {
            EXPECT_EQ(answer.shortfall, 0);
            EXPECT_EQ(answer.result.count(), sets);
        } else {
            // With nothing met and the closest sets asked for, the result holds those sets
            // instead, and the shortfall says how many points they miss. A shortfall of 0 above
            // therefore goes with a plain answer, even an empty one.
            const finder::ClosestSets closest = finder::findClosestSets(sample(), options);
            EXPECT_EQ(answer.shortfall, closest.shortfall);
            EXPECT_EQ(answer.result.count(), closest.sets.count());
        }
        if (!c.reach) {
            EXPECT_TRUE(answer.reachable.empty());
            EXPECT_TRUE(told.empty());
            continue;
        }
        // One value for each target, in the order the targets were given.
        ASSERT_EQ(answer.reachable.size(), c.targets.size());
        for (size_t i = 0; i < c.targets.size(); ++i)
            EXPECT_EQ(answer.reachable[i], finder::maxReachablePoints(sample(), options, i)) << i;
        // One report before the first target and one after each: for three targets 0/3, 1/3, 2/3
        // and 3/3.
        ASSERT_EQ(told.size(), c.targets.size() + 1);
        for (size_t i = 0; i < told.size(); ++i)
            EXPECT_EQ(told[i], std::make_pair(i, c.targets.size()));
    }
}

TEST(FinderSearchPolicy, AFailureIsToldInThePlayersWords)
{
    using Cause = finder::SearchFailed::Cause;
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the text begins with these words.
    EXPECT_EQ(searchFailureText({ Cause::OutOfMemory, "x" }).rfind("メモリが足りず", 0), 0u);
    EXPECT_EQ(searchFailureText({ Cause::NoThread, "x" }).rfind("検索用のスレッドを作れず", 0), 0u);
    // A cause without words of its own passes on the detail in brackets, so that something useful
    // reaches the player.
    EXPECT_NE(searchFailureText({ Cause::Other, "broken" }).find("(broken)"), std::string::npos);
}

// The early page is a search of its own; it must hold the whole answer's first sets exactly, under
// every kind of condition that changes which sets qualify.
TEST(EarlyFirstPage, HoldsTheWholeAnswersFirstSetsInItsOrderWithItsPlacements)
{
    struct Case {
        const char* what;
        finder::SearchOptions options;
        std::uint64_t rows;
    };
    // The last value of each case is the number of rows asked of the early page.
    std::vector<Case> cases;
    cases.push_back({ "one target", optionsFor({ { Attack, 10 } }), 30 });
    cases.push_back(
        { "two targets, no negative skills", optionsFor({ { Attack, 15 }, { Insight, 10 } }, true), 30 });
    // The search brings its own lower limit on defence, which the early page has to respect along
    // with whatever it does to find the top sets quickly.
    finder::SearchOptions least = optionsFor({ { Attack, 10 } });
    least.minDefence = 60;
    cases.push_back({ "a least defence of its own", least, 25 });
    finder::SearchOptions slots = optionsFor({ { Attack, 10 } });
    slots.minFreeSlots = 3;
    slots.level = 4;
    slots.weaponSlots = 1;
    cases.push_back({ "free slots, level and weapon slots", slots, 40 });
    finder::SearchOptions resist = optionsFor({ { Insight, 10 } });
    resist.minResistance[0] = 0;
    cases.push_back({ "a least resistance", resist, 1 });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const finder::SearchResult whole = finder::findSets(sample(), c.options);
        // Makes sure the case is a real one: with 30 rows asked, the whole answer must hold more
        // than 120 sets. On a smaller answer the function may rightly give nothing.
        ASSERT_GT(whole.count(), c.rows * 4) << "an answer worth an early page";
        const std::optional<finder::SearchResult> early = earlyFirstPage(sample(), c.options, c.rows, {});
        ASSERT_TRUE(early);
        // The page may hold more rows than asked but not fewer.
        ASSERT_GE(early->count(), c.rows);
        ASSERT_LE(early->count(), whole.count());
        // Compares everything the early page holds, not just the rows asked for. One set missing
        // in the middle would shift all that follow and show here.
        const size_t shown = static_cast<size_t>(early->count());
        expectSameSets(firstSets(*early, shown), firstSets(whole, shown));
    }
}

TEST(EarlyFirstPage, GivesNothingWhereTheWholeAnswerWouldComeAsSoonOrWhenStopped)
{
    // No set meets the targets, or fewer than a page do.
    EXPECT_FALSE(
        earlyFirstPage(sample(), optionsFor({ { Attack, 25 }, { Insight, 25 }, { Evasion, 15 } }), 30, {}));
    const finder::SearchOptions one = optionsFor({ { Attack, 10 } });
    const std::uint64_t all = finder::findSets(sample(), one).count();
    // Asks for one row more than there are sets, the smallest request that cannot be filled.
    EXPECT_FALSE(earlyFirstPage(sample(), one, all + 1, {}));
    std::atomic<bool> stop { true };
    // The stop flag is already up when the call is made, so a stopped search must give no page,
    // not a partial one.
    EXPECT_FALSE(earlyFirstPage(sample(), one, 30, { &stop, {} }));
    // The bound may be higher than any real set but must not be lower than the best one. The best
    // set is the first, because the answer runs from high defence to low.
    EXPECT_GE(
        highestPossibleDefence(sample(), one), firstSets(finder::findSets(sample(), one), 1).at(0).defence);
}

// Moves one pager forwards, backwards and to the same rank again, and compares each landing with a
// list made by a plain walk from the start.
TEST(RankPager, EveryWayToARankGivesTheSetThere)
{
    const finder::SearchResult result = finder::findSets(sample(), optionsFor({ { Attack, 10 } }));
    // Keeps the ranks used below inside the answer and lets the reference list hold its full 20000
    // sets.
    ASSERT_GT(result.count(), 20000u);
    const std::vector<finder::FoundSet> sets = firstSets(result, 20000);
    // One pager serves all the moves, so each starts from wherever the last one and its next call
    // left it. A fresh pager each time would miss faults in the state carried over.
    RankPager pager(result);
    std::atomic<bool> stop { false };
    // Ahead by a walk, far ahead by counts, behind, and the same rank again.
    for (const std::uint64_t rank : { 5ull, 900ull, 15000ull, 14000ull, 12ull, 12ull, 19999ull }) {
        SCOPED_TRACE(rank);
        bool atEnd = false;
        // Moving to a rank leaves the pager in front of it, so the next set drawn is the one at
        // that rank.
        ASSERT_TRUE(pager.moveTo(rank, atEnd, stop));
        EXPECT_EQ(pager.position(), rank);
        finder::FoundSet set;
        ASSERT_TRUE(pager.next(set));
        expectSameSets({ set }, { sets[rank] });
    }
    bool atEnd = false;
    // A rank past the end is answered with false, not by stopping at the last set.
    EXPECT_FALSE(pager.moveTo(result.count() + 5, atEnd, stop));
    const std::int64_t defence = sets[12345].defence;
    // Defence falls with rank, so the right answer is pinned by its two neighbours: the set found
    // has at most the given defence and the one before it has more. As rank 12345 has that defence
    // itself, the result cannot lie beyond it.
    const std::optional<std::uint64_t> first = pager.firstRankAtMost(defence, stop);
    ASSERT_TRUE(first);
    EXPECT_LE(sets[*first].defence, defence);
    // Checked before 1 is taken away, as the rank is unsigned and 0 - 1 would wrap round to a huge
    // index.
    ASSERT_GT(*first, 0u);
    EXPECT_GT(sets[*first - 1].defence, defence);
    stop = true;
    // A stop also gives false, but with atEnd false, so a caller can tell an interrupted move from
    // one that ran off the end.
    EXPECT_FALSE(pager.moveTo(17000, atEnd, stop));
    EXPECT_FALSE(atEnd);
}

// At most two jobs are held, one running and one waiting. A new post raises the running job's stop
// flag and takes the waiting job's place, so of three quick posts the middle one must not run.
TEST(LatestJobWorker, ANewerJobStopsTheRunningOneAndReplacesTheWaitingOne)
{
    // Declared outside the worker's block, because the jobs use them by reference from another
    // thread and they have to outlive the worker.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> ran;
    bool firstStarted = false;
    bool firstStopped = false;
    bool released = false;
    {
        LatestJobWorker worker;
        EXPECT_EQ(worker.jobsUnderWay(), 0);
        worker.post([&](const std::atomic<bool>& stop) {
            std::unique_lock lock(mutex);
            firstStarted = true;
            changed.notify_all();
            // The wait gives up the mutex, which the test thread needs in order to set released.
            // Nothing signals when stop changes, so the flag must already be up when released is
            // announced; the posts below see to that.
            changed.wait(lock, [&] { return released && stop; });
            firstStopped = true;
            ran.push_back("first");
        });
        {
            std::unique_lock lock(mutex);
            // Waits until the first job is really running. Were it still in the queue, the second
            // post would replace it instead of stopping it.
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return firstStarted; }));
        }
        // The second waits while the first runs, and the third takes its place; the first sees
        // its stop only once both are posted.
        worker.post([&](const std::atomic<bool>&) { ran.push_back("second"); });
        // One running and one waiting; a job that has been told to stop still counts until it
        // returns.
        EXPECT_EQ(worker.jobsUnderWay(), 2);
        worker.post([&](const std::atomic<bool>& stop) {
            const std::lock_guard lock(mutex);
            // Shows that the stop raised for the first job does not carry over to a later one,
            // which would record "third stopped".
            ran.push_back(stop ? "third stopped" : "third");
        });
        // Still two, as the replaced job is no longer counted.
        EXPECT_EQ(worker.jobsUnderWay(), 2);
        {
            // The flag is set under the mutex so that the job cannot test it, find it false and
            // miss the signal before it goes to sleep.
            std::lock_guard lock(mutex);
            released = true;
            changed.notify_all();
        }
        // Polls for about ten seconds at most, so a worker that gets stuck fails the check below
        // and does not loop here for good.
        for (int wait = 0; worker.jobsUnderWay() > 0 && wait < 1000; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(worker.jobsUnderWay(), 0);
    }
    // Read without the mutex, as the worker and its thread are gone by now.
    EXPECT_TRUE(firstStopped);
    EXPECT_EQ(ran, (std::vector<std::string> { "first", "third" }));
}

TEST(LatestJobWorker, GoingAwayStopsTheRunningJobWaitsForItAndDropsTheWaitingOne)
{
    // The job below takes over this pointer and becomes its only owner. The weak pointer then
    // tells whether the job, with all it captured, has been destroyed.
    auto held = std::make_shared<int>(0);
    const std::weak_ptr<int> heldByJob = held;
    std::atomic<bool> started { false };
    bool waitingRan = false;
    bool cancelledRan = false;
    {
        LatestJobWorker worker;
        worker.post([&cancelledRan](const std::atomic<bool>&) { cancelledRan = true; });
        // Besides ending what was posted, a cancel must leave the worker usable: the next post has
        // to run.
        worker.cancel();
        worker.post([&started, held = std::move(held)](const std::atomic<bool>& stop) {
            started = true;
            // The job has no other way out than its stop flag.
            while (!stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        // The job must be running before the next post, because a job still waiting would be
        // dropped without ever having started.
        while (!started)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        worker.post([&waitingRan](const std::atomic<bool>&) { waitingRan = true; });
        EXPECT_EQ(worker.jobsUnderWay(), 2);
    }
    // Expired means that the job had returned and its captures were released before the worker's
    // destructor finished. Jobs may therefore refer to things that live only a little longer than
    // the worker.
    EXPECT_TRUE(heldByJob.expired());
    EXPECT_FALSE(waitingRan);
    (void)cancelledRan; // it may have started before the cancel; what matters is the rest
}

// The runner's events as a window sees them, collected across the search threads.
struct Seen {
    // Guards the members below: the callbacks write them on search threads while the test reads
    // them on its own.
    std::mutex mutex;
    std::condition_variable changed;
    // Serials in the order the answers came in, so a test can check both how many there were and
    // their order.
    std::vector<std::uint64_t> done;
    // Only the latest answer; each one that arrives replaces the one before.
    std::shared_ptr<const SearchOutcome> outcome;
    // Stays null when no early page was told.
    std::shared_ptr<const finder::SearchResult> first;
    std::uint64_t firstSerial = 0;
    std::vector<double> counted;

    // The callbacks hold a plain pointer to this object, so it has to outlive the runner. The
    // tests declare it before the runner, which makes it the later of the two to be destroyed.
    SearchEvents events()
    {
        SearchEvents events;
        // Does not wake anyone, since the tests wait for answers and not for progress.
        events.counted = [this](std::uint64_t, double fraction) {
            const std::lock_guard lock(mutex);
            counted.push_back(fraction);
        };
        events.firstPage = [this](std::uint64_t serial, std::shared_ptr<const finder::SearchResult> page) {
            const std::lock_guard lock(mutex);
            first = std::move(page);
            firstSerial = serial;
            changed.notify_all();
        };
        events.done = [this](std::uint64_t serial, std::shared_ptr<const SearchOutcome> answer) {
            const std::lock_guard lock(mutex);
            done.push_back(serial);
            outcome = std::move(answer);
            changed.notify_all();
        };
        return events;
    }
    // Counts the answers since the object was made, not since this call. Gives up after 60 seconds
    // and returns false, so a lost answer fails the test and does not hang it.
    bool waitDone(size_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [&] { return done.size() >= count; });
    }
};

// Follows one search from start to finish and compares its answer with a direct call of the finder
// under the same options.
TEST(FinderSearchRunner, ASearchTellsItsFirstPageItsProgressAndItsAnswer)
{
    Seen seen;
    FinderSearchRunner runner(seen.events());
    const finder::SearchOptions options = optionsFor({ { Attack, 15 }, { Insight, 10 } }, true);
    // The search runs on other threads after start has returned, so the catalogue is handed over
    // as a shared pointer, here to a copy of the sample.
    auto catalogue = std::make_shared<const GameCatalogue>(sample());
    const std::uint64_t serial = runner.start(catalogue, options, 30);
    ASSERT_TRUE(seen.waitDone(1));
    // The answer can arrive while its search still counts as under way, so the number has to be
    // waited for and not checked at once.
    for (int wait = 0; runner.searchesUnderWay() > 0 && wait < 1000; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(runner.searchesUnderWay(), 0);
    const std::lock_guard lock(seen.mutex);
    EXPECT_EQ(seen.done, std::vector<std::uint64_t> { serial });
    ASSERT_TRUE(seen.outcome->error.empty()) << seen.outcome->error;
    const finder::SearchResult whole = finder::findSets(sample(), options);
    EXPECT_EQ(seen.outcome->result.count(), whole.count());
    ASSERT_FALSE(seen.counted.empty());
    // The last fraction must be exactly 1, or the bar would stop short of the count's full share.
    EXPECT_EQ(seen.counted.back(), 1.0);
    // An early page may lose the race with the whole answer; when it comes it is the answer's top.
    if (seen.first) {
        EXPECT_EQ(seen.firstSerial, serial);
        const size_t shown = static_cast<size_t>(seen.first->count());
        expectSameSets(firstSets(*seen.first, shown), firstSets(whole, shown));
    }
}

// Holds one search inside its count, starts a second on top of it and then lets go. Both must
// report that they are done, the replaced one included, so that whoever waits for a serial is not
// left waiting.
TEST(FinderSearchRunner, ANewSearchOrAStopEndsTheOneUnderWayAndAFailureIsTold)
{
    Seen seen;
    FinderSearchRunner runner(seen.events());
    auto catalogue = std::make_shared<const GameCatalogue>(sample());
    // Held at the start of its count until stopped.
    finder::SearchControl held;
    // A single counting thread, so the hook below is entered by one thread and holds up the whole
    // count.
    held.threads = 1;
    std::atomic<bool> holding { true };
    std::atomic<bool> entered { false };
    // Looks only at holding and not at the stop, so the first search cannot end before the test
    // lets it, whatever the second start does.
    held.threadStarted = [&](int) {
        entered = true;
        while (holding)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    runner.setCounting(held);
    const std::uint64_t first = runner.start(catalogue, optionsFor({ { Attack, 10 } }));
    // The hook must have been entered before the control is changed, so that the first search is
    // certain to be the held one.
    while (!entered)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(runner.searchesUnderWay(), 1);
    finder::SearchControl failing;
    failing.threads = 1;
    // Stands in for memory running out during the count. The exception is thrown on a search
    // thread, so it has to be caught there and turned into an error text.
    failing.threadStarted = [](int) { throw std::bad_alloc(); };
    runner.setCounting(failing);
    // Returns although the first search is still held, which shows that start does not wait for
    // the one it replaces. A window calling it would not freeze.
    const std::uint64_t second = runner.start(catalogue, optionsFor({ { Attack, 10 } }));
    EXPECT_GT(second, first);
    // The replaced search counts until it has wound down, so two are under way here.
    EXPECT_EQ(runner.searchesUnderWay(), 2);
    holding = false;
    ASSERT_TRUE(seen.waitDone(2));
    {
        const std::lock_guard lock(seen.mutex);
        // The second search waits its turn behind the first, so the answers come in the order of
        // the starts.
        EXPECT_EQ(seen.done, (std::vector<std::uint64_t> { first, second }));
        // The outcome kept is the last to arrive, that of the second search, and its error opens
        // with the words for lack of memory.
        EXPECT_EQ(seen.outcome->error.rfind("メモリが足りず", 0), 0u) << seen.outcome->error;
    }
    runner.setCounting({});
    runner.stop();
    // Each winds down just after it told its answer.
    for (int wait = 0; runner.searchesUnderWay() > 0 && wait < 1000; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(runner.searchesUnderWay(), 0);
}

// Extra skills use the same done event as an ordinary search and fill the extra part of the
// outcome. No early page belongs to them, so first must stay null.
TEST(FinderSearchRunner, ExtraSkillsAreAskedAndToldAsTheFinderAnswers)
{
    Seen seen;
    FinderSearchRunner runner(seen.events());
    const finder::SearchOptions options = optionsFor({ { Attack, 25 } });
    runner.startExtra(std::make_shared<const GameCatalogue>(sample()), options);
    ASSERT_TRUE(seen.waitDone(1));
    const std::lock_guard lock(seen.mutex);
    ASSERT_TRUE(seen.outcome->extra);
    EXPECT_EQ(seen.outcome->extra->most, finder::findExtraSkills(sample(), options).most);
    EXPECT_FALSE(seen.first);
}

// Each case plays events in order on one SearchProgress and checks bar and status after each. The
// bar must not reach 100 before finish, or the player would take an unfinished list for a complete
// one.
TEST(SearchProgress, TheBarAndTheStatusTellEachPhaseAndNeverFullWhileWorkRemains)
{
    struct Step {
        // Feeds one event to the progress object; the two values after it are what must then be
        // shown.
        std::function<void(SearchProgress&)> event;
        int percent;
        const char* status; // at 1.25 seconds
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // Makes the event for a report of the count's fraction, which is by far the most frequent one
    // in the table.
    const auto counted = [](double f) { return [f](SearchProgress& p) { p.counted(f); }; };
    // Without an order the count fills 0 to 90, rounded down: 0.5 gives 45 and 0.999 gives 89. The
    // reach goes from 90 to 98, so 1 of 2 gives 94, and listing stands at 98. With an order the
    // count has only 0 to 20 and the ordering 20 to 90, so half of it gives 20 + 35 = 55. A finish
    // without a listing before it is a stopped search, and the bar drops to 0.
    const Case cases[] = {
        { "found",
            { { [](SearchProgress& p) { p.start(); }, 0, "検索中… 数え上げ 0% (1.2 秒)" },
                { counted(0.5), 45, "検索中… 数え上げ 45% (1.2 秒)" },
                // The count's own fraction reaches 1 before its answer is in.
                { counted(1.0), 90, "検索中… 数え上げ 90% (1.2 秒)" },
                { [](SearchProgress& p) { p.listing(1234, 0); }, 98,
                    "該当 1234 件 — 一覧を作成中… (1.2 秒)" },
                { [](SearchProgress& p) { p.finish(); }, 100, "該当 1234 件" } } },
        { "an early page first",
            { { [](SearchProgress& p) { p.start(); }, 0, "検索中… 数え上げ 0% (1.2 秒)" },
                { [](SearchProgress& p) { p.earlyPage(1000); }, 0,
                    "該当 1000 件以上 (数えています… 0%、1.2 秒)" },
                { counted(0.999), 89, "該当 1000 件以上 (数えています… 89%、1.2 秒)" },
                { [](SearchProgress& p) { p.listing(5000, 0); }, 98,
                    "該当 5000 件 — 一覧を作成中… (1.2 秒)" },
                { [](SearchProgress& p) { p.finish(); }, 100, "該当 5000 件" } } },
        { "none met: the closest sets and how far each target gets",
            { { [](SearchProgress& p) { p.start(); }, 0, "検索中… 数え上げ 0% (1.2 秒)" },
                { counted(1.0), 90, "検索中… 数え上げ 90% (1.2 秒)" },
                { [](SearchProgress& p) { p.reaching(0, 3); }, 90,
                    "検索中… 条件を満たすセットがないため、各目標の届く最大ポイントを調べています 0/3 (1.2 "
                    "秒)" },
                { [](SearchProgress& p) { p.reaching(3, 3); }, 98,
                    "検索中… 条件を満たすセットがないため、各目標の届く最大ポイントを調べています 3/3 (1.2 "
                    "秒)" },
                { [](SearchProgress& p) { p.listing(7, 4); }, 98, "該当 7 件 — 一覧を作成中… (1.2 秒)" },
                { [](SearchProgress& p) { p.finish(); }, 100,
                    "該当 0 件 — 最も近いセット 7 件（不足 合計 4）" } } },
        { "found, then the searches of the order by free slots",
            { { [](SearchProgress& p) { p.start("空きスロット順"); }, 0, "検索中… 数え上げ 0% (1.2 秒)" },
                // The count is the smaller part of the work.
                { counted(1.0), 20, "検索中… 数え上げ 20% (1.2 秒)" },
                { [](SearchProgress& p) { p.ordering(1234, 0.0); }, 20,
                    "該当 1234 件 — 空きスロット順に並べています… 20% (1.2 秒)" },
                { [](SearchProgress& p) { p.ordering(1234, 0.5); }, 55,
                    "該当 1234 件 — 空きスロット順に並べています… 55% (1.2 秒)" },
                // A late report of a lower fraction takes nothing back, nor one of the count.
                { [](SearchProgress& p) { p.ordering(1234, 0.25); }, 55,
                    "該当 1234 件 — 空きスロット順に並べています… 55% (1.2 秒)" },
                { counted(0.5), 55, "該当 1234 件 — 空きスロット順に並べています… 55% (1.2 秒)" },
                { [](SearchProgress& p) { p.ordering(1234, 1.0); }, 90,
                    "該当 1234 件 — 空きスロット順に並べています… 90% (1.2 秒)" },
                { [](SearchProgress& p) { p.listing(1234, 0); }, 98,
                    "該当 1234 件 — 一覧を作成中… (1.2 秒)" },
                { [](SearchProgress& p) { p.finish(); }, 100, "該当 1234 件" } } },
        { "an order asked, but none met: the reach takes the order's share",
            { { [](SearchProgress& p) { p.start("空きスロット順"); }, 0, "検索中… 数え上げ 0% (1.2 秒)" },
                { counted(1.0), 20, "検索中… 数え上げ 20% (1.2 秒)" },
                { [](SearchProgress& p) { p.reaching(1, 2); }, 94,
                    "検索中… 条件を満たすセットがないため、各目標の届く最大ポイントを調べています 1/2 (1.2 "
                    "秒)" } } },
        { "stopped while counting",
            { { [](SearchProgress& p) { p.start(); }, 0, "検索中… 数え上げ 0% (1.2 秒)" },
                { counted(0.7), 63, "検索中… 数え上げ 63% (1.2 秒)" },
                { [](SearchProgress& p) { p.finish(); }, 0, "該当 0 件" },
                // A late report of the stopped count changes nothing.
                { counted(0.9), 0, "該当 0 件" } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh for each case but kept through its steps, because what an event shows depends on
        // those before it: a late, lower fraction must leave the bar where it is.
        SearchProgress progress;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            c.steps[i].event(progress);
            EXPECT_EQ(progress.percent(), c.steps[i].percent);
            // Exactly halfway between two tenths, 1.25 seconds is shown as 1.2, so a change in the
            // way seconds are rounded shows up in each status.
            EXPECT_EQ(progress.status(1.25), c.steps[i].status);
            if (progress.busy()) {
                EXPECT_LT(progress.percent(), 100);
            }
        }
    }
}

// No fraction yet means the sets are still being counted. After that the fraction is turned back
// into a number of systems: 0.5 of 70 is 35.
TEST(SearchProgress, ExtraSkillsTellTheSystemsDoneOfAll)
{
    EXPECT_EQ(
        extraSkillsStatus("追加", std::nullopt, 70, 0.04), "追加を検索中… セットを数えています (0.0 秒)");
    // A fraction of 0 is not the same as none: the count is over and the first system is being
    // looked at.
    EXPECT_EQ(extraSkillsStatus("追加", 0.0, 70, 2.0), "追加を検索中… スキル系統 0/70 (2.0 秒)");
    EXPECT_EQ(extraSkillsStatus("追加", 0.5, 70, 12.34), "追加を検索中… スキル系統 35/70 (12.3 秒)");
    EXPECT_EQ(extraSkillsStatus("追加", 1.0, 70, 3.0), "追加を検索中… スキル系統 70/70 (3.0 秒)");
}

} // namespace
} // namespace varn
