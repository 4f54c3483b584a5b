// The finder as its callers use it: options checked, a search stopped from outside, a result that
// outlives its catalogue, the most points a target can reach, and a found set described and taken
// into the window as a loaded set file would be.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "bench/finder_catalogue.h"
#include "catalogue/catalogue_reader.h"
#include "catalogue/skill_effects.h"
#include "finder/count/dense_count.h"
#include "finder/count/set_count.h"
#include "finder/finder.h"
#include "finder/space/search_space.h"
#include "finder_checks.h"
#include "storage/set_file.h"
#include "support/dialog_harness.h"

namespace varn {
namespace {

using finder::FoundSet;
using finder::SearchOptions;
using finder::Target;
using testing::CatalogueRow;
using testing::piece;
using testing::searchFor;

// Every bound is tried from both sides: the cases step just past it and must be refused, and the
// search at the end sits on the limits and must be accepted. When a limit moves, both halves have
// to move with it.
TEST(FinderOptions, RefusesWhatCannotBeSearched)
{
    const auto catalogue = testing::loadedCatalogue({ piece(BodyPart::Head, "h", 1) });
    struct Case {
        const char* what;
        SearchOptions options;
    };
    std::vector<Case> cases;
    // Each case copies the same one-target search and applies a single change, so a refusal can be
    // put down to that change alone. The options are returned by value, so no case sees another's
    // change.
    auto with = [](const char* what, auto change) {
        SearchOptions options = searchFor({ { 31, 10 } });
        change(options);
        return Case { what, options };
    };
    cases.push_back(with("no target", [](SearchOptions& o) { o.targets.clear(); }));
    // Systems 0 to 8 at 10 points are distinct and in range, which leaves the number of targets as
    // the one thing to refuse.
    cases.push_back(with("nine targets", [](SearchOptions& o) {
        o.targets.clear();
        for (int s = 0; s < 9; ++s)
            o.targets.push_back({ s, 10 });
    }));
    // The base search already asks for system 31 at 10 points. The second entry asks for 5, so a
    // repeated system is refused even when the two entries differ in points.
    cases.push_back(with("a system twice", [](SearchOptions& o) { o.targets.push_back({ 31, 5 }); }));
    cases.push_back(with("system 72", [](SearchOptions& o) { o.targets[0].system = 72; }));
    cases.push_back(with("system -1", [](SearchOptions& o) { o.targets[0].system = -1; }));
    cases.push_back(with("0 points", [](SearchOptions& o) { o.targets[0].points = 0; }));
    cases.push_back(with("100 points", [](SearchOptions& o) { o.targets[0].points = 100; }));
    cases.push_back(with("level 0", [](SearchOptions& o) { o.level = 0; }));
    cases.push_back(with("level 8", [](SearchOptions& o) { o.level = 8; }));
    cases.push_back(with("weapon slots 4", [](SearchOptions& o) { o.weaponSlots = 4; }));
    // The cast puts a bare number into the enum option. The type does not stop such a value, so
    // the check at run time has to.
    cases.push_back(with("gender 3", [](SearchOptions& o) { o.gender = static_cast<GenderFilter>(3); }));
    cases.push_back(
        with("class -1", [](SearchOptions& o) { o.fightingClass = static_cast<ClassFilter>(-1); }));
    cases.push_back(with("least defence -1", [](SearchOptions& o) { o.minDefence = -1; }));
    cases.push_back(with("least defence 100001", [](SearchOptions& o) { o.minDefence = 100001; }));
    cases.push_back(with("least fire 1000", [](SearchOptions& o) { o.minResistance[0] = 1000; }));
    cases.push_back(with("least ice -1000", [](SearchOptions& o) { o.minResistance[4] = -1000; }));
    // Both ends again: -1 is refused here, 19 on the next line, while 18 passes below. Five pieces
    // and a weapon with three slots each come to 6 x 3 = 18.
    cases.push_back(with("free slots -1", [](SearchOptions& o) { o.minFreeSlots = -1; }));
    cases.push_back(with("free slots 19", [](SearchOptions& o) { o.minFreeSlots = 19; }));
    // The three entry points have to agree: checkOptions answers with a message, while both
    // searches throw before giving any answer. A caller may therefore check first or simply catch.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(finder::checkOptions(c.options).empty());
        EXPECT_THROW(finder::findSets(*catalogue, c.options), std::invalid_argument);
        EXPECT_THROW(finder::maxReachablePoints(*catalogue, c.options, 0), std::invalid_argument);
    }
    // The loop gives systems 0, 9, 18 up to 63, with 99 points for even s and 1 for odd s, so both
    // ends of the points range occur. The empty resistance entry stands for no bound. The single
    // piece with 1 defence cannot meet a least defence of 100000; what matters is that the search
    // is accepted, not that it finds a set.
    const SearchOptions eight = with("eight targets, every bound", [](SearchOptions& o) {
        o.targets.clear();
        for (int s = 0; s < 8; ++s)
            o.targets.push_back({ s * 9, s % 2 ? 1 : 99 });
        o.level = 7;
        o.weaponSlots = 3;
        o.gender = Female;
        o.fightingClass = Gunner;
        o.minDefence = 100000;
        o.minResistance = { -999, 999, std::nullopt, -999, 999 };
        o.minFreeSlots = 18;
    }).options;
    EXPECT_EQ(finder::checkOptions(eight), "");
    EXPECT_NO_THROW(finder::findSets(*catalogue, eight));
    // Eight targets have indexes 0 to 7, so 8 is the first one past the end. The options
    // themselves were accepted just above, which leaves the index as the reason for the exception.
    EXPECT_THROW(finder::maxReachablePoints(*catalogue, eight, 8), std::invalid_argument);
}

// The size of a piece's points matters only if they enter a sum the search makes. The same
// catalogue is therefore refused for one target and searched for another.
TEST(FinderOptions, RefusesPointsBeyondItsBoundOnlyWhereTheyCount)
{
    const auto catalogue = testing::loadedCatalogue({
        piece(BodyPart::Arms, "huge", 1).skill(5, 5000).skill(31, 2),
        piece(BodyPart::Waist, "huge but marked", 1).skill(31, -5000).bodyRepeat(),
    });
    // A plain try block stands here instead of EXPECT_THROW because the message is checked too: it
    // has to name the part and the row, so that a user can find the piece in the catalogue.
    try {
        finder::findSets(*catalogue, searchFor({ { 5, 10 } }));
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find("arms piece at row 1"), std::string::npos) << error.what();
    }
    // System 5 is no target here, and a marked waist piece counts nothing.
    EXPECT_EQ(finder::findSets(*catalogue, searchFor({ { 31, 2 } })).count(), 2u);
}

// A catalogue large enough that a search takes a while.
std::unique_ptr<GameCatalogue> largeCatalogue()
{
    // The rows are loaded as bytes through the catalogue reader, not built piece by piece as in
    // the smaller tests.
    auto catalogue = std::make_unique<GameCatalogue>();
    catalogue->resetAll();
    loadCatalogueBytes(bench::finderCatalogue(), *catalogue);
    return catalogue;
}

// A search that heeds the stop reports no work after it: on one thread progress is reported after
// every share of the work, and a stopped search has counted nothing past the stop.
TEST(FinderControl, AStopRaisedBeforehandOrWhileSearchingEndsTheSearch)
{
    const auto catalogue = largeCatalogue();
    const SearchOptions options = searchFor({ { 31, 15 }, { 11, 10 }, { 7, 10 } }, 3);
    // The control holds only a pointer to this flag, so the flag must outlive each search. It is
    // shared by all the runs below, and each run sets it to the state it needs before it starts.
    std::atomic<bool> stop { false };
    std::vector<double> reports;
    // Both counts: by prefixes, and over every sum at once.
    for (const auto way :
        { finder::SearchControl::CountWay::ByPrefixes, finder::SearchControl::CountWay::OverSums }) {
        SCOPED_TRACE(way == finder::SearchControl::CountWay::OverSums ? "over sums" : "by prefixes");
        // Runs one search with a fresh control and an empty report list, so that the lists
        // compared below belong to a single run. One thread makes the number of reports
        // predictable; with more, shares finished by other threads could add to it.
        auto search = [&](std::function<void(double)> onReport) {
            reports.clear();
            finder::SearchControl control;
            control.stop = &stop;
            control.threads = 1;
            control.countWay = way;
            control.progress = [&, onReport](double fraction) {
                // The report is stored before onReport runs, so the report that raises the stop is
                // itself in the list. That is why the expected lists below include it.
                reports.push_back(fraction);
                onReport(fraction);
            };
            return finder::findSets(*catalogue, options, control);
        };

        // Even with the flag up before the call, the opening report of 0.0 is still made. The
        // result is marked as stopped, counts nothing, and its stream ends at the first request.
        stop = true;
        const finder::SearchResult before = search([](double) {});
        EXPECT_TRUE(before.stopped());
        EXPECT_EQ(before.count(), 0u);
        EXPECT_EQ(reports, std::vector<double> { 0.0 });
        FoundSet set;
        EXPECT_FALSE(before.stream().next(set));

        // The first report comes before any work: a stop raised there ends the search at once.
        stop = false;
        const finder::SearchResult atOnce = search([&](double) { stop = true; });
        EXPECT_TRUE(atOnce.stopped());
        EXPECT_EQ(atOnce.count(), 0u);
        EXPECT_EQ(reports, std::vector<double> { 0.0 });

        // Raised after the first share of the work: nothing more is done.
        stop = false;
        // The opening report of 0.0 leaves the flag down, and the first one above 0 raises it.
        // Keeping the old value in the expression means that no later report could lower it again.
        const finder::SearchResult midway = search([&](double fraction) { stop = stop || fraction > 0; });
        EXPECT_TRUE(midway.stopped());
        // Exactly two reports: the opening 0.0 and the one that raised the stop. A third would
        // mean that another share was worked through after it. The assertion also guards the
        // indexing below.
        ASSERT_EQ(reports.size(), 2u);
        // Strictly between 0 and 1 shows that work had been done and that some was left, so the
        // stop really cut the search short.
        EXPECT_GT(reports[1], 0.0);
        EXPECT_LT(reports[1], 1.0);
        stop = false;
    }
}

// Told to give way at once, the count by prefixes hands a loose search to the count over sums
// (which alone leaves bounds for the listing), and the count is the same as when it may not.
TEST(FinderControl, TheCountByPrefixesGivesWayToTheCountOverSumsWhenItWouldTakeLong)
{
    using namespace std::chrono_literals;
    const auto catalogue = largeCatalogue();
    const auto space
        = finder::detail::buildSearchSpace(*catalogue, searchFor({ { 31, 10 }, { 11, 10 }, { 7, 10 } }, 3));
    // Giving way needs a search that the count over sums can take. If this one could not be, the
    // two runs below would use the same count and their agreement would prove nothing.
    ASSERT_TRUE(finder::detail::countsOverSums(*space));
    finder::SearchControl control;
    control.threads = 2;
    // The two calls differ in nothing but the last two durations, which are swapped: with 0s and
    // 1h the count stays by prefixes, with 1h and 0s it gives way.
    const finder::detail::CountResult kept
        = finder::detail::countSets(*space, control, false, finder::detail::GiveWay { 0s, 0s, 1h });
    // The type of the bounds tells which count finished the job. A dynamic_cast of a null pointer
    // is null as well, so a result without bounds also passes as one by prefixes.
    EXPECT_FALSE(dynamic_cast<const finder::detail::SumBounds*>(kept.bounds.get()));
    const finder::detail::CountResult given
        = finder::detail::countSets(*space, control, false, finder::detail::GiveWay { 0s, 1h, 0s });
    EXPECT_TRUE(dynamic_cast<const finder::detail::SumBounds*>(given.bounds.get()));
    EXPECT_FALSE(given.stopped);
    EXPECT_GT(kept.count, 0u);
    // Equal totals could hide errors that cancel out, so the counts are compared pair by pair too.
    // The loop is limited by both sizes, since a difference in size is reported without ending the
    // test.
    EXPECT_EQ(given.count, kept.count);
    EXPECT_EQ(given.pairs.size(), kept.pairs.size());
    for (size_t pair = 0; pair < kept.pairs.size() && pair < given.pairs.size(); ++pair)
        EXPECT_EQ(given.pairs[pair].count, kept.pairs[pair].count) << "pair " << pair;
}

// The count over sums keeps a cell's best defence in 16 bits and its boxes for at most four
// systems met in full; any other search is counted by prefixes, and counted right.
TEST(FinderControl, TheCountOverSumsTakesOnlySearchesItsCellsHold)
{
    struct Case {
        const char* what;
        // Becomes the defence of the last of the five pieces in each part; the other four have 0
        // to 3. A single piece out of range is enough to rule out the count over sums.
        int defence;
        int targets;
        bool resistance;
        int freeSlots;
        bool overSums;
    };
    // The cases vary one property at a time around three targets and a defence of 20. The limits
    // are met from both sides: four targets against five, and 8000 against 8001.
    const Case cases[] = {
        { "four targets", 20, 4, false, 0, true },
        { "five targets", 20, 5, false, 0, false },
        { "a defence of 8000", 8000, 3, false, 0, true },
        { "a defence past 8000", 8001, 3, false, 0, false },
        { "a defence below zero", -1, 3, false, 0, false },
        { "a least resistance", 20, 3, true, 0, false },
        { "free slots", 20, 3, false, 1, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Piece i gives 2 points to system 31 + i % 5 and 1 to the next, wrapping round: the last
        // gives 2 to 35 and 1 to 31. Systems 31 to 35 thus all get points, enough for the
        // five-target case. Resistance runs from -2 to 2, so a least total of -3 refuses some
        // sets, such as five pieces at -2, and leaves others.
        std::vector<CatalogueRow> rows;
        for (BodyPart part : AllParts)
            for (int i = 0; i < 5; ++i)
                rows.push_back(piece(part, "p", i == 4 ? c.defence : i, i % 4)
                                   .skill(31 + i % 5, 2)
                                   .skill(31 + (i + 1) % 5, 1)
                                   .resistance(0, i - 2));
        const auto catalogue = testing::loadedCatalogue(rows);
        std::vector<Target> targets;
        for (int t = 0; t < c.targets; ++t)
            targets.push_back({ 31 + t, 2 });
        SearchOptions options = searchFor(targets, 2);
        if (c.resistance)
            options.minResistance[0] = -3;
        options.minFreeSlots = c.freeSlots;
        EXPECT_EQ(finder::detail::countsOverSums(*finder::detail::buildSearchSpace(*catalogue, options)),
            c.overSums);
        // Both ways are asked for by name, even where the search does not suit the count over
        // sums. Such a request must fall back and still give the right number, not fail or count
        // wrongly.
        finder::SearchControl byPrefixes;
        byPrefixes.countWay = finder::SearchControl::CountWay::ByPrefixes;
        finder::SearchControl overSums;
        overSums.countWay = finder::SearchControl::CountWay::OverSums;
        const std::uint64_t expected = finder::findSets(*catalogue, options, byPrefixes).count();
        // Without this, two counts of 0 would agree and the case would show nothing.
        EXPECT_GT(expected, 0u);
        EXPECT_EQ(finder::findSets(*catalogue, options, overSums).count(), expected);
    }
}

TEST(FinderControl, ProgressRisesToOneOnAFinishedSearch)
{
    std::vector<CatalogueRow> rows;
    for (BodyPart part : AllParts)
        for (int i = 0; i < 6; ++i)
            rows.push_back(piece(part, "p", i, i % 4).skill(31 + i % 2, i - 1));
    const auto catalogue = testing::loadedCatalogue(rows);
    std::vector<double> reported;
    // The braces fill the control's first two members, the stop pointer and the progress callback,
    // and leave the rest at their defaults. A null pointer means that nothing can stop the search.
    // The callback appends without a lock, so the test relies on reports not overlapping.
    const finder::SearchResult result = finder::findSets(*catalogue, searchFor({ { 31, 4 }, { 32, 3 } }, 2),
        { nullptr, [&](double f) { reported.push_back(f); } });
    EXPECT_FALSE(result.stopped());
    ASSERT_FALSE(reported.empty());
    // Sorted allows equal neighbours, so a repeated fraction is accepted but a step back is not.
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_GE(reported.front(), 0.0);
    // Compared exactly: the last report has to be 1.0 itself, not a sum of shares that comes close
    // to it.
    EXPECT_EQ(reported.back(), 1.0);
}

// Threads that cannot be created, or that fail before they count, leave their share to those that
// run: the answer is the same, down to one thread. Memory running out in the caller's own count
// ends the search with SearchFailed once every thread is joined, never the program; the next
// search runs as usual.
TEST(FinderFailure, TooFewThreadsCountTheSameAndOnlyTheCallersFailureEndsTheSearch)
{
    std::vector<CatalogueRow> rows;
    for (BodyPart part : AllParts)
        for (int i = 0; i < 8; ++i)
            rows.push_back(piece(part, "p", i, i % 4).skill(31 + i % 3, i - 2));
    const auto catalogue = testing::loadedCatalogue(rows);
    const SearchOptions options = searchFor({ { 31, 6 }, { 32, 3 } }, 1);
    // The count, the reach and the full listing are taken first with a default control and no
    // failing threads. Each case below is held against these three.
    const std::uint64_t expected = finder::findSets(*catalogue, options).count();
    ASSERT_GT(expected, 0u);
    const int expectedReach = finder::maxReachablePoints(*catalogue, options, 1);
    const std::vector<FoundSet> expectedSets = testing::listAll(finder::findSets(*catalogue, options));
    // Compares defence, rows and decorations set by set. The form of std::equal with four
    // iterators also compares the lengths, so a listing cut short does not pass as a match.
    auto sameSets = [](const std::vector<FoundSet>& a, const std::vector<FoundSet>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const FoundSet& x, const FoundSet& y) {
            return x.defence == y.defence && x.rows == y.rows && x.decorations == y.decorations;
        });
    };

    struct Case {
        const char* what;
        int threads;
        // Thread 0 is the caller's own and the helpers count from 1. The range includes both ends:
        // 1 to 3 of four threads leaves the caller alone with the work.
        int failingFrom; // every thread from this one on fails (up to failingTo)
        int failingTo;
        bool atCreation;
        bool fails; // with OutOfMemory; else the answer is the same
    };
    const Case cases[] = {
        { "the only thread runs out of memory", 1, 0, 0, false, true },
        { "the caller's thread of three runs out of memory", 3, 0, 0, false, true },
        { "the last of four runs out of memory before it counts", 4, 3, 3, false, false },
        { "the second of two cannot be created", 2, 1, 1, true, false },
        { "the third of four cannot be created", 4, 2, 2, true, false },
        { "no helper of sixteen can be created", 16, 1, 15, true, false },
        { "no helper of four starts", 4, 1, 3, false, false },
    };
    for (const Case& c : cases)
        for (const auto way :
            { finder::SearchControl::CountWay::ByPrefixes, finder::SearchControl::CountWay::OverSums }) {
            SCOPED_TRACE(std::string(c.what)
                + (way == finder::SearchControl::CountWay::OverSums ? ", over sums" : ""));
            finder::SearchControl control;
            control.threads = c.threads;
            control.countWay = way;
            // Stands in for the failing thread. For creation it throws the system_error that
            // std::thread itself gives when the system has no thread to spare; otherwise it throws
            // bad_alloc from a thread that has already started. The case decides which of the two
            // hooks receives it, and the other stays empty.
            auto fail = [c](int thread) {
                if (thread < c.failingFrom || thread > c.failingTo)
                    return;
                if (c.atCreation)
                    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
                throw std::bad_alloc();
            };
            (c.atCreation ? control.beforeThread : control.threadStarted) = fail;
            // The listing search and the reach search both run under the same failing hook. Each
            // has its own try block, so a failure of the first does not skip the second.
            for (size_t call = 0; call < 2; ++call) {
                try {
                    if (call == 0) {
                        const finder::SearchResult result = finder::findSets(*catalogue, options, control);
                        EXPECT_EQ(result.count(), expected);
                        EXPECT_TRUE(sameSets(testing::listAll(result), expectedSets));
                    } else {
                        EXPECT_EQ(finder::maxReachablePoints(*catalogue, options, 1, control), expectedReach);
                    }
                    // Reached only when the call returned, so a case that was meant to fail is
                    // caught here. The handler below checks the opposite: a failure where the
                    // threads left should have sufficed.
                    EXPECT_FALSE(c.fails) << "no failure reported, call " << call;
                } catch (const finder::SearchFailed& failure) {
                    EXPECT_TRUE(c.fails) << "call " << call << ": " << failure.what();
                    EXPECT_EQ(failure.cause(), finder::SearchFailed::Cause::OutOfMemory);
                    EXPECT_STRNE(failure.what(), "");
                }
            }
            // With both hooks emptied, the same control with the same thread count and way of
            // counting is used again. A right count shows that the failures left nothing behind
            // that disturbs a later search.
            control.beforeThread = control.threadStarted = {};
            EXPECT_EQ(finder::findSets(*catalogue, options, control).count(), expected);
        }
}

TEST(FinderResult, OutlivesItsCatalogueAndStreamsAnywhereFromTheStart)
{
    // The defences by row are 0, 2, 4, 1 and 3, so the order of the listing differs from the order
    // of the rows.
    std::vector<CatalogueRow> rows;
    for (BodyPart part : AllParts)
        for (int i = 0; i < 5; ++i)
            rows.push_back(piece(part, "p", (i * 7) % 5, i % 4).skill(31, i % 3));
    auto catalogue = testing::loadedCatalogue(rows);
    const finder::SearchResult result = finder::findSets(*catalogue, searchFor({ { 31, 5 } }, 1));
    // The catalogue is destroyed before anything is listed. From here on the result has to live on
    // what it holds itself, pieces and decorations included.
    catalogue.reset();

    const std::vector<FoundSet> here = testing::listAll(result);
    ASSERT_EQ(here.size(), result.count());
    // Asks for more than a handful of sets, so that comparing the two listings means something.
    ASSERT_GT(here.size(), 10u);
    std::vector<FoundSet> there;
    // The second listing starts again from the first set, on another thread. The join finishes
    // before the statement ends, so the vector is complete and no longer shared when it is read
    // below.
    std::thread([&] { there = testing::listAll(result); }).join();
    ASSERT_EQ(there.size(), here.size());
    for (size_t i = 0; i < here.size(); ++i) {
        EXPECT_EQ(there[i].rows, here[i].rows);
        EXPECT_EQ(there[i].decorations, here[i].decorations);
    }
}

TEST(FinderReach, TheMostATargetReachesWhileTheOthersStayAsAsked)
{
    // Head: 31 +3 and one slot; body: 31 +2, 32 +4. The one slot takes 31 +1 at the cost of 32 -1,
    // or 32 +1.
    const auto catalogue = testing::loadedCatalogue({
        piece(BodyPart::Head, "h", 1, 1).skill(31, 3),
        piece(BodyPart::Body, "b", 1).skill(31, 2).skill(32, 4),
    });
    struct Case {
        std::vector<Target> targets;
        size_t index;
        // The points reached by the target at index with the others met as asked, or -1 if the
        // others cannot be met at all. A result of 0 is different: the others are met, but nothing
        // gives this target a point.
        int most;
    };
    // Without decorations 31 has 3 + 2 = 5 and 32 has 4. Asking 1 of 32 leaves room for the
    // decoration that makes 31 6 and 32 3; asking 4 does not, so 31 stays at 5. In the other
    // direction, 6 in 31 needs that decoration and leaves 3 for 32, while 7 is out of reach. The
    // points asked of the target itself, 20 or 50, do not matter to the answer.
    const Case cases[] = {
        { { { 31, 20 }, { 32, 1 } }, 0, 6 }, { { { 31, 20 }, { 32, 4 } }, 0, 5 },
        { { { 31, 20 }, { 32, 5 } }, 0, 5 }, { { { 31, 20 }, { 32, 6 } }, 0, -1 }, // 32 cannot reach 6 at all
        { { { 31, 6 }, { 32, 50 } }, 1, 3 }, { { { 31, 7 }, { 32, 50 } }, 1, -1 }, { { { 32, 50 } }, 0, 5 },
        { { { 31, 1 }, { 17, 10 } }, 1, 0 }, // nothing gives 17 a point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
            << c.targets[0].system << ":" << c.targets[0].points << " index " << c.index);
        EXPECT_EQ(finder::maxReachablePoints(*catalogue, searchFor(c.targets), c.index), c.most);
    }
}

// On the sample catalogue a search that keeps negative effects out watches many systems besides
// its targets, more than the narrow build has room for and sometimes more than the wide one: the
// result passed on from the wider builds must list, jump and count as any other, and every set it
// shows meets the targets without an activated negative skill.
TEST(FinderNoNegativeSkills, WiderBuildsAnswerThroughTheSameResultOnTheSampleCatalogue)
{
    // Opened in binary so that the reader gets the bytes as they are in the file, with no line
    // ends translated.
    std::ifstream file(std::string(VARN_DATA_DIR) + "/varn_all_s.csv", std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    auto catalogue = std::make_unique<GameCatalogue>();
    loadCatalogueBytes(bytes.str(), *catalogue);

    struct Case {
        std::vector<Target> targets;
        int leastTracked; // what the case is here for
    };
    const Case cases[] = {
        { { { 0, 10 }, { 7, 10 } }, 9 }, // the wide build
        { { { 20, 10 }, { 27, 10 } }, 17 }, // the widest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "targets " << c.targets[0].system << " " << c.targets[1].system);
        SearchOptions options;
        options.targets = c.targets;
        options.noNegativeSkills = true;
        // Ties the case to its purpose: if the catalogue or the effects changed so that fewer
        // systems were tracked, the test would stop here instead of passing on a narrower build.
        ASSERT_GE(finder::detail::trackedSystems(*catalogue, options), c.leastTracked);
        SearchOptions plain = options;
        plain.noNegativeSkills = false;

        const finder::SearchResult kept = finder::findSets(*catalogue, options);
        const finder::SearchResult all = finder::findSets(*catalogue, plain);
        // Strictly between 0 and the plain count: the filter has to refuse some sets and keep
        // others, or the checks below would say nothing about it.
        EXPECT_GT(kept.count(), 0u);
        EXPECT_LT(kept.count(), all.count());

        std::vector<FoundSet> first;
        finder::SearchResult::Stream stream = kept.stream();
        // The size is tested before next, so the loop stops at 60 sets without drawing one more
        // from the stream.
        for (FoundSet set; first.size() < 60 && stream.next(set);)
            first.push_back(set);
        ASSERT_EQ(first.size(), 60u);
        finder::SetDescriber describer(*catalogue, options);
        for (const FoundSet& set : first) {
            const finder::SetDescription description = describer.describe(set);
            for (int shortfall : description.shortfall)
                EXPECT_EQ(shortfall, 0);
            for (int system = 0; system < SkillSystemCount; ++system) {
                // A total below zero is allowed as long as it activates nothing. What is refused
                // is a negative total for which the effect table has an entry.
                const int total = description.skillTotals[static_cast<size_t>(system)];
                EXPECT_FALSE(total < 0 && lookUpEffect(system, total))
                    << "system " << system << " at " << total << ", rows " << set.rows[0] << " "
                    << set.rows[1] << " " << set.rows[2] << " " << set.rows[3] << " " << set.rows[4];
            }
        }

        // A jump to a defence lands where the listing has it, and the count by defence agrees.
        const std::int64_t defence = first[40].defence;
        // The listing runs from the highest defence down, and several sets may share one. The rank
        // is the first place with the defence of entry 40: if entries 38 to 42 were equal, it
        // would be 38. The loop ends at 40 at the latest.
        size_t rank = 0;
        while (first[rank].defence > defence)
            ++rank;
        FoundSet landed;
        ASSERT_TRUE(kept.streamFrom(defence).next(landed));
        EXPECT_EQ(landed.rows, first[rank].rows);
        // Counting from one point above that defence gives the sets listed before it, which is the
        // rank itself when places start at 0.
        EXPECT_EQ(kept.countAtLeast(first[rank].defence + 1), rank);
        // The third way to the same place: skipping as many sets as the rank must leave the stream
        // just before the set on which the jump landed.
        finder::SearchResult::Stream skipping = kept.stream();
        EXPECT_EQ(skipping.skip(rank), rank);
        FoundSet after;
        ASSERT_TRUE(skipping.next(after));
        EXPECT_EQ(after.rows, first[rank].rows);
    }
}

TEST(FinderDescription, AgreesWithTheWindowLoadingTheSetAsASetFile)
{
    // The marked waist doubles the body, so without decorations 31 has 4 + 2 x 3 = 10, 32 has 2 x
    // 6 = 12 and 7 has 5. The search below asks for 15, 10 and 10, so decorations have to supply
    // the missing points, and names and free slots are tested on slots that are really used.
    const std::vector<CatalogueRow> rows {
        piece(BodyPart::Head, "兜", 5, 2).skill(31, 4).resistance(0, 2),
        piece(BodyPart::Body, "鎧", 8, 1).skill(31, 3).skill(32, 6).resistance(1, -1),
        piece(BodyPart::Arms, "籠手", 4, 3).skill(7, 5),
        piece(BodyPart::Waist, "帯", 2, 1).bodyRepeat(),
        piece(BodyPart::Legs, "具足", 6, 2).skill(38, 4),
    };
    const auto catalogue = testing::loadedCatalogue(rows);
    SearchOptions options = searchFor({ { 31, 15 }, { 32, 10 }, { 7, 10 } }, 3);
    // The result is a temporary that is gone after this statement, so the stream must keep alive
    // whatever it reads from.
    finder::SearchResult::Stream stream = finder::findSets(*catalogue, options).stream();
    FoundSet set;
    ASSERT_TRUE(stream.next(set));
    // All five pieces together have the highest defence, 5 + 8 + 4 + 2 + 6 = 25, and the listing
    // starts with the highest.
    EXPECT_EQ(set.rows, (std::array<int, PartCount> { 1, 1, 1, 1, 1 }));

    const finder::SetDescription description = finder::describeSet(*catalogue, options, set);
    EXPECT_EQ(description.pieceNames[0], text::cp932("兜"));
    EXPECT_EQ(description.pieceNames[3], text::cp932("帯"));
    // There is one pool more than there are parts: the last, at index PartCount, holds the
    // weapon's decorations.
    for (size_t pool = 0; pool <= PartCount; ++pool) {
        ASSERT_EQ(description.decorationNames[pool].size(), set.decorations[pool].size());
        for (size_t i = 0; i < set.decorations[pool].size(); ++i)
            EXPECT_EQ(description.decorationNames[pool][i],
                decorationTable()[static_cast<size_t>(set.decorations[pool][i])].name);
    }
    // The marked waist gives its slot nothing, so it has none to leave.
    const std::array<int, PartCount + 1> slots { 2, 1, 3, 0, 2, 3 };
    for (size_t pool = 0; pool <= PartCount; ++pool) {
        // Decorations take up slots by their size, not by their number: one three-slot decoration
        // in the arms leaves 0 free, as three of one slot would.
        int used = 0;
        for (int row : set.decorations[pool])
            used += decorationTable()[static_cast<size_t>(row)].slotSize;
        EXPECT_EQ(description.freeSlots[pool], slots[pool] - used) << pool;
    }

    // The same set loaded into the window as a set file.
    testing::DialogHarness h(rows);
    // The set goes through the stored form and the file encoding, and the window then works out
    // its own totals from the same rows. The description is thus checked against a second
    // calculation instead of its own.
    const std::string path = h.folder.write("found.dat", encodeSetFile(finder::toStoredSet(options, set)));
    ASSERT_TRUE(h.dialog.loadSetFrom(path).ok);
    EXPECT_EQ(h.items(ids::ActiveSkillList), description.activatedSkills);
    EXPECT_EQ(h.grid(DefenceRow, TotalColumn), description.defence);
    // Relies on the window's resistance rows following one another from FireRow, in the same order
    // as the description's array.
    for (int k = 0; k < ResistanceCount; ++k)
        EXPECT_EQ(h.grid(FireRow + k, TotalColumn), description.resistance[static_cast<size_t>(k)]) << k;
    for (const Target& target : options.targets)
        EXPECT_GE(
            h.dialog.build().points(PointRow::Total)[static_cast<size_t>(target.system)], target.points);
    // Names three effects that must be active, so the comparison with the window's list above
    // cannot pass on two empty lists.
    for (const char* effect : { "攻撃力UP【中】", "防御+20", "体力+10" })
        EXPECT_NE(std::find(description.activatedSkills.begin(), description.activatedSkills.end(),
                      text::cp932(effect)),
            description.activatedSkills.end())
            << effect;
}

} // namespace
} // namespace varn
