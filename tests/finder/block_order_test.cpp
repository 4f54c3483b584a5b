// The sets ordered by blocks of a key (the free slots their shown placement leaves, the decorations
// it holds), against the brute-force reference on random catalogues: the count, the whole order
// with placements, the counts by key, and streams from a key, from a rank and after a skip. Each
// search runs with small tuned numbers as well, so that the blocks searched one by one and the
// jumps inside them are judged, not only the answers small enough to be taken whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalogue/decorations.h"
#include "finder/finder.h"
#include "finder/listing/orders.h"
#include "finder_checks.h"
#include "reference_finder.h"
#include "support/catalogue_builder.h"
#include "support/dice.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::Dice;

constexpr int TargetSystems[] = { 31, 2, 7, 36, 39 };

// Pieces of every slot count, a few skills, now and then a marked one (whose slots do not count).
std::vector<CatalogueRow> slottedCatalogue(Dice& dice)
{
    std::vector<CatalogueRow> rows;
    for (BodyPart part : AllParts)
        for (int pieces = dice.between(0, 4); pieces > 0; --pieces) {
            CatalogueRow row = CatalogueRow::piece(partNameUtf8(part), "p");
            for (int level = 0; level < LevelCount; ++level) {
                // Few distinct defences, so that sets of one defence run long.
                row.defence(level, 5 * dice.between(0, 3) + level);
                row.slots(level, dice.between(0, 3));
            }
            if (dice.chance(50))
                row.resistance(dice.between(0, ResistanceCount - 1), dice.between(-4, 4));
            for (int k = dice.between(0, 2); k > 0; --k)
                row.skill(dice.pick(TargetSystems), dice.between(-1, 6));
            if (dice.chance(12))
                row.bodyRepeat();
            rows.push_back(row);
        }
    return rows;
}

finder::BlockOrderTuning tuningFor(Dice& dice)
{
    if (dice.chance(25))
        return finder::BlockOrderTuning::chosen();
    constexpr std::uint64_t HeadSets[] = { 0, 0, 2, 40 };
    constexpr std::size_t SampleSets[] = { 0, 1, 6 };
    constexpr std::uint64_t WalkAtMost[] = { 0, 2 };
    constexpr std::uint64_t PageSets[] = { 0, 4, 200 };
    return { dice.pick(HeadSets), dice.pick(SampleSets), dice.pick(WalkAtMost), dice.pick(PageSets),
        static_cast<std::size_t>(dice.between(1, 3)) };
}

enum class Key { FreeSlots, Decorations };

int keyOf(Key key, const testing::ReferenceSet& set)
{
    return key == Key::FreeSlots ? set.freeSlots : finder::decorationKey(set.decorations);
}

struct Expected {
    std::vector<testing::ReferenceSet> sets; // in the order
    Key key = Key::FreeSlots;
    // How many have a key of at least f.
    std::uint64_t atLeast(int f) const
    {
        return static_cast<std::uint64_t>(std::count_if(sets.begin(), sets.end(),
            [&](const testing::ReferenceSet& set) { return keyOf(key, set) >= f; }));
    }
};

// The ranks worth a jump: each block's first and last.
std::set<std::uint64_t> edgeRanks(const Expected& expected)
{
    std::set<std::uint64_t> ranks;
    const std::int64_t count = static_cast<std::int64_t>(expected.sets.size());
    for (int f = -1; f <= finder::MostBlockKey + 1; ++f)
        for (std::int64_t near = -1; near <= 0; ++near)
            if (const std::int64_t rank = static_cast<std::int64_t>(expected.atLeast(f)) + near;
                rank >= 0 && rank < count)
                ranks.insert(static_cast<std::uint64_t>(rank));
    return ranks;
}

void expectAgreement(Key key)
{
    int withSets = 0;
    int empty = 0;
    int reordered = 0; // answers whose order differs from the order by defence
    int searchedBlocks = 0; // answers not taken whole at the first search
    for (std::uint64_t seed = 1; seed <= 120; ++seed) {
        Dice dice(seed);
        const auto catalogue = testing::loadedCatalogue(slottedCatalogue(dice));
        finder::SearchOptions options;
        options.targets = { { dice.pick(TargetSystems), dice.between(1, 8) } };
        if (dice.chance(30))
            options.targets.push_back({ 36, dice.between(1, 4) });
        if (options.targets.size() > 1 && options.targets[0].system == 36)
            options.targets.pop_back();
        options.level = dice.between(1, 7);
        options.weaponSlots = dice.between(0, 3);
        options.noNegativeSkills = dice.chance(30);
        if (dice.chance(20))
            options.minFreeSlots = dice.between(1, 6);
        if (dice.chance(20))
            options.minDefence = dice.between(10, 40);
        if (dice.chance(15))
            options.minResistance[static_cast<size_t>(dice.between(0, 4))] = dice.between(-4, 2);
        // The order by decorations shows the placement with the fewest: the reference and the
        // plain search are asked for it, and now and then for a most of decorations too.
        finder::SearchOptions shown = options;
        if (key == Key::Decorations) {
            shown.placementShown = finder::SearchOptions::Shown::FewestDecorations;
            if (dice.chance(20))
                shown.mostDecorations = options.mostDecorations = dice.between(0, 4);
        }
        const finder::BlockOrderTuning tuning = tuningFor(dice);
        SCOPED_TRACE("seed " + std::to_string(seed) + " head " + std::to_string(tuning.headSets) + " sample "
            + std::to_string(tuning.sampleSets) + " walk " + std::to_string(tuning.walkAtMost));

        testing::ReferenceFinder reference(*catalogue, shown);
        const Expected expected {
            key == Key::FreeSlots ? reference.findByFreeSlots() : reference.findByDecorations(), key
        };
        const std::vector<testing::ReferenceSet> byDefence = reference.find();
        reordered += std::equal(expected.sets.begin(), expected.sets.end(), byDefence.begin(),
                         [](const auto& x, const auto& y) { return x.rows == y.rows; })
            ? 0
            : 1;
        // The placement of each set as the plain search shows it.
        std::map<std::array<int, PartCount>, finder::FoundSet> plain;
        for (const finder::FoundSet& set : testing::listAll(finder::findSets(*catalogue, shown)))
            plain[set.rows] = set;

        // One thread: the many small searches would spend more on starting helpers than on counting.
        finder::SearchControl oneThread;
        oneThread.threads = 1;
        // The order by decorations is asked with the caller's options: it shows its placement itself.
        if (key == Key::Decorations && options.mostDecorations < finder::MaxDecorations)
            options.placementShown = finder::SearchOptions::Shown::FewestDecorations;
        const finder::BlockOrderedSets ordered = key == Key::FreeSlots
            ? finder::findSetsByFreeSlots(*catalogue, options, oneThread, tuning)
            : finder::findSetsByDecorations(*catalogue, options, oneThread, tuning);
        ASSERT_FALSE(ordered.stopped());
        EXPECT_EQ(ordered.count(), expected.sets.size());
        EXPECT_EQ(ordered.firstKey(), expected.sets.empty() ? 0 : keyOf(key, expected.sets.front()));
        searchedBlocks += ordered.count() > tuning.headSets ? 1 : 0;

        std::vector<finder::FoundSet> found;
        finder::BlockOrderedSets::Stream stream = ordered.stream();
        for (finder::FoundSet set; stream.next(set);)
            found.push_back(set);
        ASSERT_EQ(found.size(), expected.sets.size());
        for (size_t i = 0; i < found.size(); ++i) {
            SCOPED_TRACE("set " + std::to_string(i));
            const testing::ReferenceSet& want = expected.sets[i];
            ASSERT_EQ(found[i].rows, want.rows);
            EXPECT_EQ(found[i].defence, want.defence);
            EXPECT_EQ(ordered.keyOf(found[i]), keyOf(key, want));
            EXPECT_EQ(found[i].decorations, plain.at(found[i].rows).decorations);
            const testing::PlacementCost cost
                = testing::expectBuildable(reference.working(), shown, found[i]);
            EXPECT_EQ(cost.slots, want.slots);
            EXPECT_EQ(cost.decorations, want.decorations);
        }

        for (int f = -1; f <= finder::MostBlockKey + 1; ++f) {
            SCOPED_TRACE("key " + std::to_string(f));
            EXPECT_EQ(ordered.countAtLeast(f), expected.atLeast(f));
            finder::BlockOrderedSets::Stream from = ordered.streamFrom(f);
            finder::FoundSet set;
            const std::uint64_t first = expected.atLeast(f + 1);
            ASSERT_EQ(from.next(set), first < found.size());
            if (first < found.size()) {
                EXPECT_EQ(set.rows, found[first].rows);
            }
        }

        // From a rank: the set there and the two after it, as the whole listing has them.
        for (std::uint64_t rank : edgeRanks(expected)) {
            SCOPED_TRACE("rank " + std::to_string(rank));
            finder::BlockOrderedSets::Stream at = ordered.streamAt(rank);
            for (std::uint64_t r = rank; r < std::min<std::uint64_t>(rank + 3, found.size()); ++r) {
                finder::FoundSet set;
                ASSERT_TRUE(at.next(set)) << r;
                EXPECT_EQ(set.rows, found[r].rows) << r;
                EXPECT_EQ(set.decorations, found[r].decorations) << r;
            }
        }
        finder::FoundSet past;
        EXPECT_FALSE(ordered.streamAt(found.size()).next(past));

        // Skips from a random start, short and long, and past the end.
        if (!found.empty()) {
            const std::uint64_t start
                = static_cast<std::uint64_t>(dice.between(0, static_cast<int>(found.size()) - 1));
            finder::BlockOrderedSets::Stream skipping = ordered.streamAt(start);
            std::uint64_t at = start;
            for (std::uint64_t step : { std::uint64_t { 1 }, std::uint64_t { 5 }, std::uint64_t { 40 } }) {
                const std::uint64_t passed = skipping.skip(step);
                EXPECT_EQ(passed, std::min<std::uint64_t>(step, found.size() - at));
                at += passed;
                finder::FoundSet set;
                ASSERT_EQ(skipping.next(set), at < found.size()) << at;
                if (at < found.size()) {
                    EXPECT_EQ(set.rows, found[at].rows) << at;
                    ++at;
                }
            }
            EXPECT_EQ(skipping.skip(UINT64_MAX), found.size() - at);
        }
        withSets += expected.sets.empty() ? 0 : 1;
        empty += expected.sets.empty() ? 1 : 0;
        if (::testing::Test::HasFailure())
            return;
    }
    EXPECT_GT(withSets, 100);
    EXPECT_GT(empty, 3);
    EXPECT_GT(reordered, key == Key::FreeSlots ? 90 : 60);
    EXPECT_GT(searchedBlocks, 60);
}

TEST(FreeSlotOrderAgainstReference, CountOrderPlacementsCountsAndJumpsAgree)
{
    expectAgreement(Key::FreeSlots);
}

TEST(DecorationOrderAgainstReference, CountOrderPlacementsCountsAndJumpsAgree)
{
    expectAgreement(Key::Decorations);
}

TEST(FreeSlotOrder, AStoppedSearchListsNothingAndProgressStaysBelowTheEnd)
{
    Dice dice(7);
    const auto catalogue = testing::loadedCatalogue(slottedCatalogue(dice));
    finder::SearchOptions options;
    options.targets = { { 31, 1 } };
    std::atomic<bool> stop { true };
    finder::SearchControl stopped;
    stopped.stop = &stop;
    const finder::BlockOrderedSets none = finder::findSetsByFreeSlots(*catalogue, options, stopped);
    EXPECT_TRUE(none.stopped());
    finder::FoundSet set;
    EXPECT_FALSE(none.stream().next(set));
    EXPECT_FALSE(none.streamAt(0).next(set));

    // Every search by blocks: progress only rises, and reaches the end only when it is done.
    std::vector<double> seen;
    finder::SearchControl watched;
    watched.progress = [&](double part) { seen.push_back(part); };
    const finder::BlockOrderedSets ordered
        = finder::findSetsByFreeSlots(*catalogue, options, watched, { 0, 0, 0, 0, 1 });
    ASSERT_FALSE(ordered.stopped());
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GE(seen.front(), 0.0);
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end() - 1, [](double part) { return part < 1.0; }));
    EXPECT_EQ(seen.back(), 1.0);
}

// A call that would run a search of its own, stopped before it or by the search as it starts
// counting: it ends with the answer a stopped call gives, keeps nothing of that search, and the
// same call unstopped is exact. Each order is made anew, with nothing taken whole and one search
// kept, so that every count and block below the first is searched when first asked.
TEST(FreeSlotOrder, AStoppedLaterSearchEndsTheCallAndKeepsNothingOfIt)
{
    Dice dice(7);
    const auto catalogue = testing::loadedCatalogue(slottedCatalogue(dice));
    finder::SearchOptions options;
    options.targets = { { 31, 1 } };
    testing::ReferenceFinder reference(*catalogue, options);
    const Expected expected { reference.findByFreeSlots() };
    const finder::BlockOrderTuning lazy { 0, 0, 0, 0, 1 };
    ASSERT_FALSE(expected.sets.empty());
    const int most = expected.sets.front().freeSlots;
    // Three blocks with sets under the first, so each call below has a block yet unsearched.
    ASSERT_GE(most, 3);
    for (int f = most - 2; f <= most; ++f)
        ASSERT_GT(expected.atLeast(f - 1), expected.atLeast(f)) << f;

    enum class Call { CountAtLeast, StreamFrom, NextIntoABlock };
    struct Case {
        const char* what;
        Call call;
        bool during; // raised by the search as it starts counting, else before the call
    };
    const Case cases[] = {
        { "count, stop before", Call::CountAtLeast, false },
        { "count, stop during", Call::CountAtLeast, true },
        { "stream from a number, stop before", Call::StreamFrom, false },
        { "stream from a number, stop during", Call::StreamFrom, true },
        { "next into an unsearched block, stop before", Call::NextIntoABlock, false },
        { "next into an unsearched block, stop during", Call::NextIntoABlock, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        finder::SearchControl oneThread;
        oneThread.threads = 1;
        const finder::BlockOrderedSets ordered
            = finder::findSetsByFreeSlots(*catalogue, options, oneThread, lazy);
        ASSERT_FALSE(ordered.stopped());
        ASSERT_EQ(ordered.firstKey(), most);

        std::atomic<bool> stop { false };
        int searchesStarted = 0;
        finder::SearchControl control = oneThread;
        control.stop = &stop;
        control.threadStarted = [&](int) {
            if (c.during && searchesStarted == 0)
                stop = true;
            ++searchesStarted;
        };
        const auto raiseBefore = [&] {
            if (!c.during)
                stop = true;
        };
        // The sets a stream hands out from its start to the end.
        const auto rest = [](finder::BlockOrderedSets::Stream& stream) {
            std::vector<std::array<int, PartCount>> rows;
            for (finder::FoundSet set; stream.next(set);)
                rows.push_back(set.rows);
            return rows;
        };
        const auto expectedFrom = [&](std::uint64_t rank) {
            std::vector<std::array<int, PartCount>> rows;
            for (std::uint64_t r = rank; r < expected.sets.size(); ++r)
                rows.push_back(expected.sets[r].rows);
            return rows;
        };
        finder::FoundSet set;
        switch (c.call) {
        case Call::CountAtLeast: {
            const int f = most - 1;
            raiseBefore();
            EXPECT_EQ(ordered.countAtLeast(f, control), 0u);
            stop = false;
            EXPECT_EQ(ordered.countAtLeast(f, control), expected.atLeast(f));
            break;
        }
        case Call::StreamFrom: {
            const int f = most - 2; // starts after the sets leaving most - 1 or more, yet uncounted
            raiseBefore();
            finder::BlockOrderedSets::Stream stopped = ordered.streamFrom(f, control);
            EXPECT_FALSE(stopped.next(set));
            stop = false;
            EXPECT_FALSE(stopped.next(set)) << "a stopped stream from a number stays empty";
            finder::BlockOrderedSets::Stream from = ordered.streamFrom(f, control);
            EXPECT_EQ(rest(from), expectedFrom(expected.atLeast(f + 1)));
            break;
        }
        case Call::NextIntoABlock: {
            // Through the first block, kept from the making; the next set opens the block below.
            finder::BlockOrderedSets::Stream stream = ordered.streamFrom(most, control);
            const std::uint64_t first = expected.atLeast(most);
            for (std::uint64_t r = 0; r < first; ++r) {
                ASSERT_TRUE(stream.next(set)) << r;
                ASSERT_EQ(set.rows, expected.sets[r].rows) << r;
            }
            ASSERT_EQ(searchesStarted, 0);
            raiseBefore();
            EXPECT_FALSE(stream.next(set));
            EXPECT_FALSE(stream.next(set)) << "still stopped";
            stop = false;
            // The stream goes on where it stood, and a count of its own agrees.
            EXPECT_EQ(rest(stream), expectedFrom(first));
            EXPECT_EQ(ordered.countAtLeast(most - 1), expected.atLeast(most - 1));
            break;
        }
        }
        if (c.during) {
            EXPECT_GT(searchesStarted, 0) << "the stop came from a search that ran";
        }
        // Whatever was kept while stopped, the whole order and its counts stay exact.
        finder::BlockOrderedSets::Stream whole = ordered.stream();
        EXPECT_EQ(rest(whole), expectedFrom(0));
        for (int f = 0; f <= most + 1; ++f)
            EXPECT_EQ(ordered.countAtLeast(f), expected.atLeast(f)) << f;
    }
}

// A long skip is a jump by rank: stopped, it passes over nothing and the stream stays where it
// was, rather than passing for the end.
TEST(FreeSlotOrder, AStoppedLongSkipPassesNothing)
{
    Dice dice(7);
    const auto catalogue = testing::loadedCatalogue(slottedCatalogue(dice));
    finder::SearchOptions options;
    options.targets = { { 31, 1 } };
    testing::ReferenceFinder reference(*catalogue, options);
    const Expected expected { reference.findByFreeSlots() };
    ASSERT_GT(expected.sets.size(), 40u);
    const finder::BlockOrderedSets ordered
        = finder::findSetsByFreeSlots(*catalogue, options, {}, { 0, 0, 2, 0, 1 });
    std::atomic<bool> stop { false };
    finder::SearchControl control;
    control.stop = &stop;
    finder::BlockOrderedSets::Stream stream = ordered.streamAt(1, control);
    stop = true;
    EXPECT_EQ(stream.skip(30), 0u);
    stop = false;
    finder::FoundSet set;
    ASSERT_TRUE(stream.next(set));
    EXPECT_EQ(set.rows, expected.sets[1].rows);
    EXPECT_EQ(stream.skip(30), 30u);
    ASSERT_TRUE(stream.next(set));
    EXPECT_EQ(set.rows, expected.sets[32].rows);
}

} // namespace
} // namespace varn

namespace varn {
namespace {

// Six points of a system whose two-slot decoration gives three and whose one-slot one gives two:
// two decorations in four slots, or three in three. The placement holding the fewest decorations
// is shown only where it leaves the free slots asked; the plain search shows the fewest slots.
TEST(DecorationOrder, TheFewestDecorationsKeepToTheFreeSlotsAsked)
{
    const DecorationTable& table = decorationTable();
    int twoPoints = 0, threePoints = 0;
    for (int row = 1; row < DecorationCount; ++row) {
        const Decoration& decoration = table[static_cast<size_t>(row)];
        if (decoration.system1 == 7 && decoration.points1 == 2 && decoration.slotSize == 1)
            twoPoints = row;
        if (decoration.system1 == 7 && decoration.points1 == 3 && decoration.slotSize == 2)
            threePoints = row;
    }
    ASSERT_NE(twoPoints, 0);
    ASSERT_NE(threePoints, 0);
    const auto catalogue = testing::loadedCatalogue({ testing::piece(BodyPart::Head, "h", 10, 2),
        testing::piece(BodyPart::Body, "b", 10, 2), testing::piece(BodyPart::Arms, "a", 10),
        testing::piece(BodyPart::Waist, "w", 10), testing::piece(BodyPart::Legs, "l", 10) });
    using Pools = std::array<std::vector<int>, PartCount + 1>;
    struct Case {
        int minFreeSlots;
        int mostDecorations;
        std::optional<Pools> shown; // by the order, for every set, or no set
    };
    const Pools twoDecorations { { { threePoints }, { threePoints }, {}, {}, {}, {} } };
    const Pools threeDecorations { { { twoPoints, twoPoints }, { twoPoints }, {}, {}, {}, {} } };
    const Case cases[] = {
        { 0, finder::MaxDecorations, twoDecorations },
        { 1, finder::MaxDecorations, threeDecorations },
        { 2, finder::MaxDecorations, std::nullopt },
        { 0, 2, twoDecorations },
        { 1, 2, std::nullopt },
        { 0, 1, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            "free " + std::to_string(c.minFreeSlots) + ", most " + std::to_string(c.mostDecorations));
        finder::SearchOptions options = testing::searchFor({ { 7, 6 } });
        options.minFreeSlots = c.minFreeSlots;
        options.mostDecorations = c.mostDecorations;
        options.placementShown = finder::SearchOptions::Shown::FewestDecorations;
        const finder::BlockOrderedSets ordered = finder::findSetsByDecorations(*catalogue, options);
        // Arms, waist and legs each with their piece or none: eight sets, or none.
        const std::uint64_t sets = c.shown ? 8 : 0;
        EXPECT_EQ(ordered.count(), sets);
        finder::BlockOrderedSets::Stream stream = ordered.stream();
        for (finder::FoundSet set; stream.next(set);)
            EXPECT_EQ(set.decorations, *c.shown);
        if (c.mostDecorations == finder::MaxDecorations) {
            // Shown by the fewest slots, the same sets hold three decorations.
            options.placementShown = finder::SearchOptions::Shown::FewestSlots;
            const std::vector<finder::FoundSet> plain
                = testing::listAll(finder::findSets(*catalogue, options));
            ASSERT_EQ(plain.size(), sets);
            for (const finder::FoundSet& set : plain)
                EXPECT_EQ(set.decorations, threeDecorations);
        }
    }
}

// A most of decorations belongs to the placement with the fewest of them, and stays in range.
TEST(DecorationOrder, OptionsOutOfReachAreRefused)
{
    const auto catalogue = testing::loadedCatalogue({ testing::piece(BodyPart::Head, "h", 10, 2) });
    finder::SearchOptions options = testing::searchFor({ { 7, 1 } });
    options.mostDecorations = 2;
    EXPECT_THROW(finder::findSets(*catalogue, options), std::invalid_argument);
    options.placementShown = finder::SearchOptions::Shown::FewestDecorations;
    EXPECT_NO_THROW(finder::findSets(*catalogue, options));
    for (const int most : { -1, finder::MaxDecorations + 1 }) {
        options.mostDecorations = most;
        EXPECT_THROW(finder::findSets(*catalogue, options), std::invalid_argument) << most;
    }
}

} // namespace
} // namespace varn
